// Edit mode's input of one frame read as the editor's work: the left click, the wheel and the
// key-downs of the editor's key table. It reads a plain picture of the input that the flow hands
// it, so the editor needs neither the shell nor the game, and it says what it used, so the flow
// can have the shell consume exactly that.
#pragma once

#include "editor/EditKeys.h"
#include "editor/EditResult.h"
#include "editor/Editor.h"

#include <cstdint>
#include <vector>

struct EditInput {
    // The keys as they stand: held, with a key-down already acted on read as released. The
    // editor's key-downs and the Shift of a click are both read from it (256 entries).
    const bool* Keys = nullptr;
    // Per key, the modifiers (KeyModifier bits) held when it went down (256 entries).
    const std::uint8_t* PressModifiers = nullptr;
    std::int32_t WheelNotches = 0; // since the last frame, away from the player positive
    bool LeftClick = false;        // a left press no one has acted on yet
    const KeyBindings* Bindings = nullptr;
    EditView View; // where the camera stands as this frame begins
};

struct EditInputOutcome {
    // The notice of the last operation that had something to say; its text is "" for none.
    EditResult Notice;
    // A save left nothing unsaved: the map on disk is now the world in play.
    bool MapWritten = false;
    // The bake key went down: the game starts the bake, which draws with the context.
    bool BakeAsked = false;
    // What was used, to be consumed so that the frames after this one do not act on it again.
    bool ClickTaken = false;
    bool WheelTaken = false;
    std::vector<std::uint8_t> KeysTaken;
};

// The click first (on the picture of the last frame, seen from `input.View`; with Shift held it
// adds to the selection), then the wheel a notch at a time through the palette as Ctrl+] and
// Ctrl+[ do, then each action whose chord went down, in the key table's order.
EditInputOutcome HandleEditInput(const EditInput& input);
