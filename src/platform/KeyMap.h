// Scancode to virtual-key translation, separate so tests can check the table without a window.
#pragma once

#include "platform/Platform.h"

#include <cstdint>

namespace Platform {

// 0 for a key the engine has no code for.
std::uint8_t VirtualKeyFromScancode(int scancode);

// Alt and F10 arrive as system keys, which the engine's window procedure leaves alone.
bool IsSystemKey(std::uint8_t virtualKey);

} // namespace Platform
