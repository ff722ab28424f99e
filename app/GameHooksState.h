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
