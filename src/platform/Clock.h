// The engine's clock: milliseconds, 32-bit, wrapping, real or fixed per frame for automation.
#pragma once

#include <cstdint>

namespace Platform {

std::uint32_t GetTickCount();
// Tests shift the clock to cross the wrap.
void SetClockOffset(std::uint32_t offset);

} // namespace Platform
