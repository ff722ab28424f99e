// What the process's command line asks of the window system: the window's video options, no
// dialogs, the script to play, a fixed frame time, when to quit and which frames to picture.
#pragma once

#include "platform/Script.h"
#include "platform/WindowPlacement.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

struct Screenshot {
    std::uint32_t Frame = 0;
    std::string File;
};
struct Options {
    VideoOptions Video;
    bool NoDialogs = false;
    bool HasScript = false;
    std::vector<ScriptEvent> Script;
    std::uint32_t FixedFrameTime = 0; // 0: the real clock
    std::uint32_t QuitAfterFrame = 0; // 0: run until asked to quit
    std::vector<Screenshot> Screenshots;
    // The player's controller mappings, added to the window system's own; empty or a missing
    // file: none.
    std::string ControllerDatabase;
};
void Configure(const Options& options);
const Options& CurrentOptions();

} // namespace Platform
