// Edit mode's keys: which action of the player's key bindings is which change to the map. The
// keys themselves, Ctrl chords included, are rows of the bindings' table, so the settings file
// binds them like every other key.
#pragma once

#include "controls/KeyBindings.h"

#include <cstdint>
#include <string>

enum class EditAction : std::uint8_t {
    MoveForward, // one grid step along the world axis nearest the view's forward
    MoveBack,
    MoveRight, // along the axis nearest the view's right
    MoveLeft,
    MoveUp,
    MoveDown,
    CycleGrid, // 1, 2, 4, 8, 16 units
    Duplicate, // one grid step aside
    Delete,
    PaletteNext, // the wheel too
    PalettePrev,
    Place,    // the palette model at the ghost
    SetStart, // the next New game starts where the viewer stands
    Undo,
    Redo,
    RedoShifted,
    Save,
    Recover, // the edits a session that ended unsaved kept for recovery
    Bake,    // the light, in the background: the game's to start (EditInputOutcome::BakeAsked)
    Count
};
constexpr int EditActionCount = static_cast<int>(EditAction::Count);

// The binding that works `action`.
Action BoundAction(EditAction action);

// The actions whose key went down with exactly their chord's modifiers held at its press:
// `pressed` is the key-downs not yet acted on, `pressModifiers` per key the modifiers held when
// it went down. At most `capacity` are written, in table order; returns how many.
int PressedEditActions(const KeyBindings& bindings, const bool* pressed, const std::uint8_t* pressModifiers,
                       EditAction* out, int capacity);

// Movement keys mean nothing while Ctrl is held in edit mode: Ctrl+S must not also fly backwards.
bool EditModifierHeld(const bool* held);

// How a notice names the keys of `action`: its first key ("Ctrl+S"), or "no key" when the player
// bound none.
std::string BoundKeyName(const KeyBindings& bindings, Action action);
