// Clicks of both screens and the fire slots with their timers.
#include "game/Clicks.h"

#include "platform/Messages.h"
#include "shell/Shell.h"

namespace {
FireSlotState FireSlotData;

constexpr double SlotTimerFactor = 10; // the slot timer runs ten times the shot delay

bool ValidSlot(std::uint8_t slot) {
    return slot >= 1 && slot <= SlotCount;
}

std::uint32_t TimerInterval(double ms) {
    return ms > 0 ? static_cast<std::uint32_t>(ms) : 0;
}
} // namespace

FireSlotState& FireSlots() {
    return FireSlotData;
}
void ResetFireSlots() {
    FireSlotData = FireSlotState{};
}

MenuButton ProcessClick(bool inMenu, bool continueShown) {
    const InputState& input = Input();
    MenuButton hit = MenuButton::None;
    switch (input.MouseButton) {
    case ButtonLeft:
        if (!inMenu) {
            FireFromSlot();
            return hit;
        }
        // Outside the column the press stays pending: moving into a button while holding it
        // still works that button.
        if (!InButtonColumn(input.MouseX)) return hit;
        hit = ButtonAt(input.MouseY, continueShown);
        ConsumeMouseButton();
        return hit;
    case ButtonRight:
        if (inMenu && InButtonColumn(input.MouseX)) hit = ButtonAt(input.MouseY, continueShown);
        ConsumeMouseButton();
        return hit;
    case ButtonMiddle:
        ConsumeMouseButton();
        return hit;
    default:
        return hit;
    }
}

bool TakeRound() {
    FireSlotState& slots = FireSlots();
    // No slot chosen is the same as an empty one.
    if (!ValidSlot(slots.CurrentSlot)) return false;
    std::int32_t& ammo = slots.SlotAmmo[slots.CurrentSlot];
    if (ammo == 0) return false;
    --ammo;
    return true;
}

void FireFromSlot() {
    FireSlotState& slots = FireSlots();
    // Either way the press stays pending until the button is released.
    if (slots.SlotState != 1) return;
    if (!TakeRound()) return;
    const std::uint8_t slot = slots.CurrentSlot;
    if (!slots.SlotAuto[slot]) ConsumeMouseButton();
    slots.SlotState = 2;
    const Platform::Handle window = Shell().EngineWindow;
    Platform::SetTimer(window, slot, TimerInterval(slots.SlotDelay[slot] * SlotTimerFactor));
    Platform::SetTimer(window, static_cast<std::uintptr_t>(slots.ShotTimerId),
                       TimerInterval(slots.SlotDelay[slot]));
}
