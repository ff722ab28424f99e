// The player's mouse settings: the settings file fills them, mouse look reads them. Both
// defaults turn the view exactly as it turns without a settings file.
#pragma once

struct MouseSettings {
    double Sensitivity = 1.0; // a factor on the turn per pixel
    bool InvertY = false;     // moving the mouse down looks up
};
