// The key table of edit mode.
#include "editor/EditKeys.h"

#include "platform/Platform.h"

namespace {
using namespace Platform;
const EditKey Table[] = {
    {EditAction::MoveForward, "edit_move_forward", VkUp, ModCtrl},
    {EditAction::MoveBack, "edit_move_back", VkDown, ModCtrl},
    {EditAction::MoveRight, "edit_move_right", VkRight, ModCtrl},
    {EditAction::MoveLeft, "edit_move_left", VkLeft, ModCtrl},
    {EditAction::MoveUp, "edit_move_up", VkPrior, ModCtrl},
    {EditAction::MoveDown, "edit_move_down", VkNext, ModCtrl},
    {EditAction::CycleGrid, "edit_grid", 'G', ModCtrl},
    {EditAction::Duplicate, "edit_duplicate", 'D', ModCtrl},
    {EditAction::Delete, "edit_delete", VkDelete, ModNone},
    {EditAction::PaletteNext, "edit_palette_next", VkRightBracket, ModCtrl},
    {EditAction::PalettePrev, "edit_palette_previous", VkLeftBracket, ModCtrl},
    {EditAction::Place, "edit_place", VkInsert, ModNone},
    {EditAction::SetStart, "edit_start_point", 'P', ModCtrl},
    {EditAction::Undo, "edit_undo", 'Z', ModCtrl},
    {EditAction::Redo, "edit_redo", 'Y', ModCtrl},
    {EditAction::RedoShifted, "edit_redo_shifted", 'Z', ModCtrl | ModShift},
    {EditAction::Save, "edit_save", 'S', ModCtrl},
};
constexpr int TableSize = sizeof Table / sizeof Table[0];
} // namespace

const EditKey* EditKeys(int& count) {
    count = TableSize;
    return Table;
}

std::uint8_t EditToggleKey() {
    return 'E';
}

bool EditModifierHeld(const bool* held) {
    return held[VkControl];
}

int PressedEditActions(const bool* pressed, const bool* held, EditAction* out, int capacity) {
    const std::uint8_t mods = (held[VkControl] ? ModCtrl : 0) | (held[VkShift] ? ModShift : 0);
    int n = 0;
    for (const EditKey& k : Table)
        if (n < capacity && pressed[k.Key] && k.Modifiers == mods) out[n++] = k.Action;
    return n;
}
