// The mouse-click step both screens run once a frame: in the menu the press works a button, in
// the game it fires from the chosen slot. The fire slots' state lives here.
#pragma once

#include "game/Menu.h"

#include <array>
#include <cstdint>

constexpr int SlotCount = 9; // fire slots 1..9

struct FireSlotState {
    std::uint8_t CurrentSlot = 0; // 0: no slot chosen (nothing chooses one yet)
    std::int8_t SlotState = 1;    // 1 ready to fire, 2 fired
    std::int8_t ShotTimerId = 11;
    // Indexed by slot 1..9; entry 0 is never a slot.
    std::array<std::int32_t, SlotCount + 1> SlotAmmo{};
    std::array<std::int32_t, SlotCount + 1> SlotDelay{}; // ms for the shot timer, x10 for the slot's
    std::array<bool, SlotCount + 1> SlotAuto{};          // a held button keeps firing
};
FireSlotState& FireSlots();
void ResetFireSlots();

// Acts on the input's mouse-button code, consuming the press as each screen does, and returns
// the menu button the press worked (None in the game, or when it hit no button). `inMenu` says
// which screen's rules apply; `continueShown` whether the Continue button is there.
MenuButton ProcessClick(bool inMenu, bool continueShown);

bool TakeRound();
void FireFromSlot();
