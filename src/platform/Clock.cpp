// The engine's millisecond clock: SDL's count truncated to 32 bits, so it wraps like the original
// counter, or, with a fixed frame time, presented frames times that time.
#include "platform/Clock.h"

#include "platform/PlatformState.h"

namespace Platform {

std::uint32_t GetTickCount() {
    const PlatformState& s = State();
    if (s.Settings.FixedFrameTime != 0) return s.ClockOffset + s.Presented * s.Settings.FixedFrameTime;
    return s.ClockOffset + static_cast<std::uint32_t>(SDL_GetTicks64());
}

void SetClockOffset(std::uint32_t offset) {
    State().ClockOffset = offset;
}

} // namespace Platform
