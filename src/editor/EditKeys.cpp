// Edit mode's actions as rows of the key bindings.
#include "editor/EditKeys.h"

#include "platform/VirtualKeys.h"

namespace {
// In EditAction order.
constexpr Action Bound[EditActionCount] = {
    Action::EditMoveForward,
    Action::EditMoveBack,
    Action::EditMoveRight,
    Action::EditMoveLeft,
    Action::EditMoveUp,
    Action::EditMoveDown,
    Action::EditGrid,
    Action::EditDuplicate,
    Action::EditDelete,
    Action::EditPaletteNext,
    Action::EditPalettePrevious,
    Action::EditPlace,
    Action::EditStartPoint,
    Action::EditUndo,
    Action::EditRedo,
    Action::EditRedoShifted,
    Action::EditSave,
    Action::EditRecover,
};
} // namespace

Action BoundAction(EditAction action) {
    return Bound[static_cast<int>(action)];
}

bool EditModifierHeld(const bool* held) {
    return held[Platform::VkControl];
}

int PressedEditActions(const KeyBindings& bindings, const bool* pressed, const std::uint8_t* pressModifiers,
                       EditAction* out, int capacity) {
    int n = 0;
    for (int a = 0; a < EditActionCount && n < capacity; ++a)
        if (bindings.Pressed(pressed, pressModifiers, Bound[a])) out[n++] = static_cast<EditAction>(a);
    return n;
}

std::string BoundKeyName(const KeyBindings& bindings, Action action) {
    return bindings[action].empty() ? std::string("no key") : ChordName(bindings[action].front());
}
