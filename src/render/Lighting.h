// Two positional lights, the front material and fog. Lighting and fog stay disabled; the state
// is kept so a later renderer can switch them on without setting anything up.
#pragma once

#include "common/Color.h"

#include <cstdint>

struct LightingState {
    float Light0Position[4] = {0, 100, 0, 1};
    float Light1Position[4] = {0, 100, 0, 1};
};
LightingState& Lights();

void SetupLights();
// Mode and hint index 0..2: exponential/linear-squared/linear and don't care/nicest/fastest.
// An index above 2 is clamped to 2. A density of 0 becomes 0.01. Does not enable fog.
void SetFog(std::uint8_t modeIndex, std::uint8_t hintIndex, TColor4 color, float density, float start,
            float end);
