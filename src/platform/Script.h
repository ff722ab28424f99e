// The automation script and the recording format: timed input events as text, read and written
// without a window (the library drask_platform_script), so a fuzz target can feed it anything.
#pragma once

#include "platform/Messages.h"
#include "platform/Pads.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// Script pads: the script connects up to this many pads of its own, numbered from 0.
constexpr int MaxScriptPads = 4;

// What a script does with one of its pads. The pad is a real (virtual) device of the window
// system, so its input takes the same road through the controller layer as a player's pad.
enum class ScriptPadAction : std::uint8_t { None, Connect, Disconnect, Button, Axis };
struct ScriptPadEvent {
    ScriptPadAction Action = ScriptPadAction::None;
    int Pad = 0;     // 0 .. MaxScriptPads - 1; a pad used before it was connected is connected then
    int Control = 0; // PadButton or PadAxis (platform/Pads.h)
    int Value = 0;   // a button: 1 down, 0 up; an axis: -32768..32767
};
// What a recording adds to a frame besides input: the time the frame used, where mouse look
// found the pointer, and the viewer it ended with, for the replay to compare.
enum class ScriptRecord : std::uint8_t { None, FrameTime, Look, Check };
struct ScriptEvent {
    std::uint32_t Frame = 0;
    WindowMessage Message; // the window handle is filled in when it is queued; MsgNone for a pad
    bool MovesPointer = false;
    int X = 0, Y = 0;
    ScriptPadEvent Pad; // Action None unless this is a pad event
    // Record None unless this is a recording's event (Message is then MsgNone, Pad None):
    // FrameTime: FrameTimeMs is the frame's time as measured, before the game frame's cap.
    // Look: mouse look's travel this frame, screen pixels from the centre (right and down positive).
    // Check: the viewer after the frame (x, y, z, yaw, pitch), compared exactly.
    ScriptRecord Record = ScriptRecord::None;
    std::uint32_t FrameTimeMs = 0;
    double LookX = 0, LookY = 0;
    float Viewer[5] = {};
};
// The longest frame time a script gives: an hour (the window system held the engine that long).
constexpr std::uint32_t MaxScriptFrameTime = 3600000;

// Parses a script text (lines "<frame> <event> [args]", '#' starts a comment). On a malformed
// line returns false and names the line in `error`.
bool ParseScript(const std::string& text, const std::string& fileName, std::vector<ScriptEvent>& events,
                 std::string& error);
// The line ParseScript reads back as `event` (without the line end). Keys are written as numbers,
// pad tilts and recorded numbers in the shortest text that reads back exactly.
std::string FormatScriptEvent(const ScriptEvent& event);

} // namespace Platform
