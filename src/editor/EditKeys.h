// Edit mode's keys: one table of actions with their default key and modifiers, so that the key
// bindings of the settings file can take them over as rows of their own.
#pragma once

#include <cstdint>

enum class EditAction : std::uint8_t {
    MoveForward, // Ctrl+Up: one grid step along the world axis nearest the view's forward
    MoveBack,    // Ctrl+Down
    MoveRight,   // Ctrl+Right: along the axis nearest the view's right
    MoveLeft,    // Ctrl+Left
    MoveUp,      // Ctrl+PageUp
    MoveDown,    // Ctrl+PageDown
    CycleGrid,   // Ctrl+G: 1, 2, 4, 8, 16 units
    Duplicate,   // Ctrl+D: one grid step aside
    Delete,      // Delete
    PaletteNext, // Ctrl+] (and the wheel)
    PalettePrev, // Ctrl+[ (and the wheel)
    Place,       // Insert: the palette model at the ghost
    SetStart,    // Ctrl+P: the next New game starts where the viewer stands
    Undo,        // Ctrl+Z
    Redo,        // Ctrl+Y
    RedoShifted, // Ctrl+Shift+Z
    Save,        // Ctrl+S
};

enum EditModifier : std::uint8_t { ModNone = 0, ModCtrl = 1, ModShift = 2 };

struct EditKey {
    EditAction Action;
    const char* Name;       // as a binding would name it
    std::uint8_t Key;       // virtual key
    std::uint8_t Modifiers; // EditModifier bits that must be held; others must not be
};

// The table, in EditAction order.
const EditKey* EditKeys(int& count);

// The key that toggles edit mode in the game (E); not part of the table's Ctrl layer.
std::uint8_t EditToggleKey();

// The actions whose key went down this frame with exactly their modifiers held: `pressed` is
// the new key-downs of the frame, `held` every key held. At most `capacity` are written, in
// table order; returns how many.
int PressedEditActions(const bool* pressed, const bool* held, EditAction* out, int capacity);

// Movement keys mean nothing while Ctrl is held in edit mode: Ctrl+S must not also fly backwards.
bool EditModifierHeld(const bool* held);
