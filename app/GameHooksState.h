// What the executable keeps around the game's hooks for automation: the trace file, the
// timedemo clock, the recording being written and the checks of the one being replayed.
#pragma once

#include "FrameTrace.h"
#include "Recording.h"

#include <chrono>

struct AutomationState {
    FrameTrace Trace;
    Recorder Recording;
    ReplayChecks Checks;
    std::string Divergence; // the first difference from the replayed recording, once reported
    bool RecordingFailureShown = false;
    bool Started = false; // the first frame has begun
    std::chrono::steady_clock::time_point FirstFrame;
    // When the last frame that presented a picture ended: the timedemo clock stops there, not
    // at exit, so closing the window and freeing a big world is not counted as frame time.
    std::chrono::steady_clock::time_point LastPresented;
};
AutomationState& Automation();
// Hands a message to the recording; main gives it to the platform while recording.
void RecordMessage(const Platform::WindowMessage& message);
