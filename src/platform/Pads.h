// Gamepads as the engine sees them: every connected one together as one pad, its buttons and
// axes named by where they sit on the usual layout.
#pragma once

#include <cstdint>

namespace Platform {

// A is the bottom face button whatever its label says.
enum PadButton : std::uint8_t {
    PadA,
    PadB,
    PadX,
    PadY,
    PadBack,
    PadGuide,
    PadStart,
    PadLeftStick, // the stick pressed in
    PadRightStick,
    PadLeftShoulder,
    PadRightShoulder,
    PadDpadUp,
    PadDpadDown,
    PadDpadLeft,
    PadDpadRight,
    PadButtonCount
};
enum PadAxis : std::uint8_t {
    PadLeftX, // right positive
    PadLeftY, // down (towards the player) positive
    PadRightX,
    PadRightY,
    PadLeftTrigger, // 0 released .. 32767 fully pulled
    PadRightTrigger,
    PadAxisCount
};
constexpr int PadAxisMax = 32767;

// Started with the window. The number connected now (script pads while a script runs).
int ConnectedPads();

} // namespace Platform
