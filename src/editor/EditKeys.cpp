// Edit mode's actions as rows of the key bindings.
#include "editor/EditKeys.h"

#include "platform/VirtualKeys.h"

namespace {
// Each change to the map beside the binding that works it, one row each; the checks below keep
// the rows in EditAction order, so an action indexes its row.
struct EditBinding {
    EditAction Edit;
    Action Bound;
};
// A new edit action needs an entry in both enums and a row here at the matching position; the
// checks below stop the build when the three disagree.
constexpr EditBinding Table[] = {
    {EditAction::MoveForward, Action::EditMoveForward},
    {EditAction::MoveBack, Action::EditMoveBack},
    {EditAction::MoveRight, Action::EditMoveRight},
    {EditAction::MoveLeft, Action::EditMoveLeft},
    {EditAction::MoveUp, Action::EditMoveUp},
    {EditAction::MoveDown, Action::EditMoveDown},
    {EditAction::CycleGrid, Action::EditGrid},
    {EditAction::Duplicate, Action::EditDuplicate},
    {EditAction::Delete, Action::EditDelete},
    {EditAction::PaletteNext, Action::EditPaletteNext},
    {EditAction::PalettePrev, Action::EditPalettePrevious},
    {EditAction::Place, Action::EditPlace},
    {EditAction::SetStart, Action::EditStartPoint},
    {EditAction::Undo, Action::EditUndo},
    {EditAction::Redo, Action::EditRedo},
    {EditAction::RedoShifted, Action::EditRedoShifted},
    {EditAction::Save, Action::EditSave},
    {EditAction::Recover, Action::EditRecover},
    {EditAction::Bake, Action::EditBake},
};

// BoundAction relies on this order: it indexes the table directly instead of searching for the
// action.
constexpr bool RowsInEditActionOrder() {
    for (int i = 0; i < EditActionCount; ++i)
        if (static_cast<int>(Table[i].Edit) != i) return false;
    return true;
}
// Edit mode's bindings are the last rows of Action; each is bound here exactly once.
constexpr bool EachEditBindingOnce() {
    // Compares each row only with those before it, which is enough to meet every pair once.
    for (int i = 0; i < EditActionCount; ++i) {
        if (Table[i].Bound < Action::EditMoveForward || Table[i].Bound >= Action::Count) return false;
        for (int j = 0; j < i; ++j)
            if (Table[j].Bound == Table[i].Bound) return false;
    }
    return true;
}
static_assert(sizeof(Table) / sizeof(Table[0]) == EditActionCount, "one row per EditAction");
static_assert(RowsInEditActionOrder(), "the rows must follow EditAction's order");
// This count and the check below work together: as many different bindings as the range has
// values, all inside the range, must cover it completely.
static_assert(static_cast<int>(Action::Count) - static_cast<int>(Action::EditMoveForward) == EditActionCount,
              "every Edit action of the key bindings needs a row");
static_assert(EachEditBindingOnce(), "each Edit action of the key bindings is bound to one change");
} // namespace

// `action` must be one of the table's actions, since its number is used as the index.
Action BoundAction(EditAction action) {
    return Table[static_cast<int>(action)].Bound;
}

// Looks at Ctrl alone; Shift does not count here.
bool EditModifierHeld(const bool* held) {
    return held[Platform::VkControl];
}

// Reports in the table's order, not in the order the keys went down, and returns how many it
// wrote. It stops once `out` is full and leaves out later rows; a capacity of EditActionCount, as
// HandleEditInput passes, has room for every row.
int PressedEditActions(const KeyBindings& bindings, const bool* pressed, const std::uint8_t* pressModifiers,
                       EditAction* out, int capacity) {
    int n = 0;
    for (const EditBinding& row : Table) {
        if (n == capacity) break;
        if (bindings.Pressed(pressed, pressModifiers, row.Bound)) out[n++] = row.Edit;
    }
    return n;
}

// Names only the first chord of the list, so a player who binds "Ctrl+Y, F8" is shown "Ctrl+Y".
// The empty list is tested first because front() needs an element.
std::string BoundKeyName(const KeyBindings& bindings, Action action) {
    return bindings[action].empty() ? std::string("no key") : ChordName(bindings[action].front());
}
