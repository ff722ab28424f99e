// The window system's keys in the engine's terms: physical keys (scancodes) to virtual-key codes,
// and the names it gives keys, which the settings file speaks. Needs no window.
#pragma once

#include "platform/VirtualKeys.h"

#include <cstdint>
#include <string>

namespace Platform {

// 0 for a key the engine has no code for.
std::uint8_t VirtualKeyFromScancode(int scancode);

// Alt and F10 arrive as system keys, which the engine's window procedure leaves alone.
bool IsSystemKey(std::uint8_t virtualKey);

// The virtual key a name of the window system names ("W", "Up", "Left Shift", "Keypad 8", in any
// case), or "Shift", the engine's one Shift for both keys; 0 for a name that is no key the engine
// has a code for.
std::uint8_t VirtualKeyFromName(const std::string& name);
// The name a player would write for a virtual key ("Shift", "W", "Up"); "" for none.
std::string KeyName(std::uint8_t virtualKey);

} // namespace Platform
