// The options screen: the pages of the program's OptionsModel drawn over the dimmed menu picture,
// and the keys, clicks and pad buttons that move through them. The settings are the model's; the
// screen only shows them and asks the model to change them.
#pragma once

#include "game/Menu.h"
#include "game/OptionsModel.h"

#include <cstdint>
#include <string>

// What the screen waits for before the ordinary moves work again.
enum class OptionsAsk : std::uint8_t {
    Nothing,
    Key,       // "press a key" for the chosen Keys row
    Reset,     // "Reset <page> to defaults?"
    Collision, // which row keeps a key two rows now want
};

struct OptionsScreenState {
    OptionsModel* Model = nullptr; // the program's; none: the screen never opens
    int Page = 0;
    int Row = 0;   // the chosen row; -1 is the line of page names, where Left and Right turn pages
    int First = 0; // the first row drawn: a long page scrolls so the chosen row stays in sight
    OptionsAsk Asking = OptionsAsk::Nothing;
    int AskingRow = -1;   // the row a key capture or a collision is for
    std::string Question; // the collision as the model put it (UTF-8)
};
OptionsScreenState& OptionsScreen();
void ResetOptionsScreen();

// The program hands its model before the loop starts; null takes the screen away.
void SetOptionsModel(OptionsModel* model);
// A visit starts on the page last shown, at its first row, with nothing asked. False (and nothing
// changed) without a model.
bool OpenOptionsScreen();
// One frame of the screen in place of the menu's or the game's: its input, then its picture over
// the menu's (`continueShown` as the menu has it). False once the screen has closed in this frame,
// the model's changes saved and a failure to save shown as a notice.
bool OptionsFrame(bool continueShown);

// Where the pieces lie, in screen pixels; click areas are strict like the menu's. The page names
// share the line across the top in equal slots; rows follow one under another.
constexpr float OptionsLeft = 40, OptionsWidth = 720;
constexpr float OptionsPagesTop = 30, OptionsPagesHeight = 40;
constexpr float OptionsRowsTop = 90, OptionsRowHeight = 28;
constexpr int OptionsRowsShown = 13;
constexpr float OptionsValueX = 300, OptionsNoteX = 540;
constexpr float OptionsBarWidth = 150, OptionsBarHeight = 12;
// The slot of page `page` of `pages`, the line of the `shown`th row drawn, and its slider's bar.
MenuRect OptionsPageRect(int page, int pages);
MenuRect OptionsRowRect(int shown);
MenuRect OptionsBarRect(int shown);
