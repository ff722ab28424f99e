// The menu screen: where its pieces lie, which button a point is on, and drawing it. What a
// button does is the game flow's business.
#pragma once

#include "common/Screen.h"

// Where the menu's pieces lie, in window pixels. Click areas are strict: a click on
// an edge hits nothing.
struct MenuRect {
    float Left, Top, Width, Height;
};
constexpr MenuRect BackgroundRect{0, 0, ScreenWidth, ScreenHeight};
constexpr MenuRect ContinueRect{300, 260, 200, 50};
constexpr MenuRect NewGameRect{300, 320, 200, 50};
constexpr MenuRect SaveRect{300, 380, 200, 50};
constexpr MenuRect LoadRect{300, 440, 200, 50};
constexpr MenuRect ExitRect{300, 500, 200, 50};
// Above the column, apart from the game's own buttons; only where the game folder has its picture.
constexpr MenuRect OptionsRect{300, 200, 200, 50};
constexpr float CursorSize = 32;
constexpr float BackgroundDepth = 11, ButtonDepth = 10, CursorDepth = 1, WatermarkDepth = 0;

enum class MenuButton { None, Continue, NewGame, Save, Load, Exit, Options };

// Strictly between the column's left and right edges, where every button lies.
bool InButtonColumn(float x);
// Whether the Options button is on the menu: only when start-up found its picture, so a game
// folder without one keeps the menu it always had.
bool OptionsButtonShown();
// The button whose rows hold `y` (the column is tested apart); Continue only while it is shown,
// Options only while OptionsButtonShown.
MenuButton ButtonAt(float y, bool continueShown);

// The start of a menu frame: cleared, the screen's viewport, the 2D projection, the model-view
// matrix pushed (the end of the frame in DrawMenu pops it).
void BeginMenuFrame();
// The rest of it: watermark, background, the buttons (Continue and Options while shown), a frame round the
// highlighted button (None: no frame), the cursor at the pointer, the notice line, and the
// frame's end with the present.
void DrawMenu(bool continueShown, MenuButton highlight = MenuButton::None);
// Where a button lies; the background's rectangle for None. Known at compile time, so tests of
// layers that do not link the game point at the same places.
constexpr const MenuRect& ButtonRect(MenuButton button) {
    switch (button) {
    case MenuButton::Continue:
        return ContinueRect;
    case MenuButton::NewGame:
        return NewGameRect;
    case MenuButton::Save:
        return SaveRect;
    case MenuButton::Load:
        return LoadRect;
    case MenuButton::Exit:
        return ExitRect;
    case MenuButton::Options:
        return OptionsRect;
    case MenuButton::None:
        break;
    }
    return BackgroundRect;
}
// The highlight's frame: this many pixels wide, round the button's edges, in this colour.
constexpr float HighlightWidth = 4;
// Only the watermark, background and buttons, presenting nothing: the picture a load started
// from the menu shows its progress over.
void DrawMenuPicture(bool continueShown);
