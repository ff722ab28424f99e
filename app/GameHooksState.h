// What the executable keeps around the game's hooks for automation: the trace file and the
// timedemo clock.
#pragma once

#include "FrameTrace.h"

#include <chrono>

struct AutomationState {
    FrameTrace Trace;
    bool Started = false; // the first frame has begun
    std::chrono::steady_clock::time_point FirstFrame;
};
AutomationState& Automation();

// The player's mouse settings, put on the camera once start-up has made it.
struct LookSettings {
    double Sensitivity = 1.0;
    bool InvertY = false;
};
LookSettings& Look();
