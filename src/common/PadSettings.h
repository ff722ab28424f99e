// The player's gamepad settings: the settings file fills them, the game's controls read them.
#pragma once

struct PadSettings {
    double LookSpeed = 120.0;    // degrees per second with the right stick at full tilt
    bool InvertY = false;        // pushing the right stick up looks down
    double LeftDeadZone = 0.25;  // tilts of the left stick up to this fraction count as rest
    double RightDeadZone = 0.25; // ... and of the right stick
};
