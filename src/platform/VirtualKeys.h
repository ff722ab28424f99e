// The engine's virtual-key codes, which every key message carries, and the modifiers a key can be
// pressed with.
#pragma once

#include <cstdint>

namespace Platform {

// Virtual-key codes the engine reads; the rest of the keyboard maps by the same scheme
// (letters and digits are their upper-case ASCII codes, F1 is 112 ...).
enum VirtualKey : std::uint8_t {
    VkBack = 8,
    VkTab = 9,
    VkReturn = 13,
    VkShift = 16,
    VkControl = 17,
    VkMenu = 18, // Alt
    VkPause = 19,
    VkCapital = 20,
    VkEscape = 27,
    VkSpace = 32,
    VkPrior = 33,
    VkNext = 34,
    VkEnd = 35,
    VkHome = 36,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkInsert = 45,
    VkSnapshot = 44, // Print Screen
    VkDelete = 46,
    VkLeftWin = 91,
    VkRightWin = 92,
    VkApps = 93,
    VkNumpad0 = 96, // numpad 1..9 follow
    VkMultiply = 106,
    VkAdd = 107,
    VkSubtract = 109,
    VkDecimal = 110,
    VkDivide = 111,
    VkF1 = 112, // F2..F24 follow
    VkF10 = 121,
    VkF12 = 123,
    VkNumLock = 144,
    VkScroll = 145,
    // Punctuation, named by the US-layout key.
    VkSemicolon = 186,
    VkEquals = 187,
    VkComma = 188,
    VkMinus = 189,
    VkPeriod = 190,
    VkSlash = 191,
    VkGrave = 192,
    VkLeftBracket = 219,
    VkBackslash = 220,
    VkRightBracket = 221,
    VkApostrophe = 222,
    VkNonUsBackslash = 226, // the extra key left of Z on ISO keyboards
};

} // namespace Platform

// Modifiers held with a key when it went down, as bits. The shell records them with each press,
// so a chord ("Ctrl+Z") is one key only with exactly its modifiers (controls/KeyBindings.h).
enum KeyModifier : std::uint8_t { NoModifier = 0, CtrlModifier = 1, ShiftModifier = 2 };
