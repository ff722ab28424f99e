// Edit mode's click, wheel and keys of one frame, from the picture of the input the flow hands over.
#include "editor/EditInput.h"

namespace {
// Each operation's notice replaces the one before, as each replaces the notice line; a silent
// one leaves it.
void Keep(EditInputOutcome& out, EditResult result) {
    if (!result.Text.empty()) out.Notice = std::move(result);
}
} // namespace

EditInputOutcome HandleEditInput(const EditInput& input) {
    EditInputOutcome out;
    if (input.LeftClick) {
        const bool add = (HeldModifiers(input.Keys) & ShiftModifier) != 0;
        Keep(out, EditClick(input.View, add));
        out.ClickTaken = true;
    }
    for (std::int32_t n = input.WheelNotches; n != 0; n += n > 0 ? -1 : 1)
        Keep(out, EditAct(n > 0 ? EditAction::PaletteNext : EditAction::PalettePrev, input.View));
    out.WheelTaken = input.WheelNotches != 0;
    EditAction actions[EditActionCount];
    const int count =
        PressedEditActions(*input.Bindings, input.Keys, input.PressModifiers, actions, EditActionCount);
    for (int i = 0; i < count; ++i) {
        Keep(out, EditAct(actions[i], input.View));
        for (const KeyChord& chord : (*input.Bindings)[BoundAction(actions[i])])
            out.KeysTaken.push_back(chord.Key);
        if (actions[i] == EditAction::Save && !EditUnsaved()) out.MapWritten = true;
        if (actions[i] == EditAction::Bake) out.BakeAsked = true;
    }
    return out;
}
