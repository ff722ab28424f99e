// The options screen's view of the player's settings: pages of rows, each row one key of the
// settings table, and what the player may do to it. The program supplies it (the settings and
// their file are the program's, above the game); the screen only draws it and moves through it.
#pragma once

#include "controls/KeyBindings.h"

#include <cstdint>
#include <string>
#include <vector>

enum class OptionKind : std::uint8_t {
    Toggle, // on or off: Return, Left, Right or a click flips it
    Choice, // one of a list (a scale, a display, a mode): Left and Right step through it
    Slider, // a number in a range: Left and Right step it, a click or a drag on the bar sets it
    Keys,   // an action's keys: Return then a key binds one, Delete clears them
    Reset,  // the page's "Reset to defaults", asked to be confirmed first
};

struct OptionRow {
    std::string Label; // as the settings file names the key: "fov", "jump"
    std::string Value; // as drawn: "60", "on", "W, Up", "Ctrl+S"
    OptionKind Kind = OptionKind::Toggle;
    double Share = 0; // a slider's position: 0 at its least, 1 at its most
    // What the player should know beside the value: "from the next start", "from --set", or
    // where a key of the row collides with another row's. "" for nothing.
    std::string Note;
    bool Collides = false; // a key of this row is another row's too, in a place both act
    // A Keys row of edit mode's own actions takes a chord (Ctrl+S), the others a plain key.
    bool TakesChords = false;
};

// What binding a key to a Keys row came to.
struct BindOutcome {
    enum class Result : std::uint8_t {
        Bound,    // the key is the row's now (and applied)
        Refused,  // nothing changed; Text says why (a key no action may take)
        Collides, // nothing changed yet: the key is OtherRow's too; ResolveCollision decides
    };
    Result Outcome = Result::Bound;
    std::string Text; // why refused, or the collision as the player reads it
    int OtherPage = -1, OtherRow = -1;
};

class OptionsModel {
  public:
    virtual ~OptionsModel();
    virtual int PageCount() const = 0;
    // "Video", "Mouse", "Gamepad", "Sound", "Keys", "Editor".
    virtual std::string PageName(int page) const = 0;
    virtual std::vector<OptionRow> Rows(int page) const = 0;
    // Left (-1) or Right (+1) on a row: a slider a step, a choice the next value, a toggle
    // flipped. Every change is applied to the running engine at once.
    virtual void Step(int page, int row, int direction) = 0;
    // A click or drag on a slider's bar, as a share of its range (0..1).
    virtual void SetShare(int page, int row, double share) = 0;
    virtual BindOutcome Bind(int page, int row, KeyChord key) = 0;
    // After Collides: true gives the key to the row that asked for it (the other row loses it),
    // false leaves both rows as they were.
    virtual void ResolveCollision(bool toAskingRow) = 0;
    // Delete on a Keys row: its keys cleared. "" when done, else why not (the last key of the
    // menu and of the options screen stays, so both screens can always be left and reached).
    virtual std::string Clear(int page, int row) = 0;
    // Every row of the page back to its default, applied at once.
    virtual void ResetPage(int page) = 0;
    // When the screen closes: what the player changed, written to the settings file. "" when
    // written or nothing changed; otherwise why not, and the settings stay applied for the run.
    virtual std::string Save() = 0;
};
