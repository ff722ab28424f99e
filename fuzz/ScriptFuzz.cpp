// The --script reader on arbitrary text: events sorted by frame, each one the reader can make
// (a known message, a key code that fits a byte, a pointer position in the range it takes, a pad
// control with a value it can have, a recording's frame time, look travel or check whose line as
// the writer makes it reads back bit for bit); or
// one message naming the file and a line it has. A failure leaves the events handed in alone.
#include "platform/Script.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
const char* const FileName = "fuzz.script";

// The writer's line for an event reads back as the same event.
bool RoundTrips(const Platform::ScriptEvent& e) {
    std::vector<Platform::ScriptEvent> again;
    std::string error;
    if (!Platform::ParseScript(Platform::FormatScriptEvent(e), FileName, again, error) || again.size() != 1)
        return false;
    const Platform::ScriptEvent& a = again[0];
    return a.Frame == e.Frame && a.Record == e.Record && a.FrameTimeMs == e.FrameTimeMs &&
           std::memcmp(&a.LookX, &e.LookX, sizeof a.LookX) == 0 &&
           std::memcmp(&a.LookY, &e.LookY, sizeof a.LookY) == 0 &&
           std::memcmp(a.Viewer, e.Viewer, sizeof a.Viewer) == 0;
}

bool Valid(const Platform::ScriptEvent& e) {
    using namespace Platform;
    if (e.Frame < 1 || e.Frame > 0x7FFFFFFF) return false;
    if (e.Message.Window != 0 || e.Message.LongParam != 0) return false; // filled in when queued
    if (e.Record != ScriptRecord::None) {
        // A recording's events carry no message or pad, and each number read back exactly.
        if (e.Message.Id != MsgNone || e.Pad.Action != ScriptPadAction::None || e.MovesPointer) return false;
        if (!RoundTrips(e)) return false;
        switch (e.Record) {
        case ScriptRecord::FrameTime:
            return e.FrameTimeMs <= MaxScriptFrameTime;
        case ScriptRecord::Look:
            return std::isfinite(e.LookX) && std::isfinite(e.LookY);
        case ScriptRecord::Check:
            for (float value : e.Viewer)
                if (!std::isfinite(value)) return false;
            return true;
        default:
            return false;
        }
    }
    if (e.Pad.Action != ScriptPadAction::None) {
        if (e.Message.Id != MsgNone || e.MovesPointer || e.X != 0 || e.Y != 0) return false;
        if (e.Pad.Pad < 0 || e.Pad.Pad >= MaxScriptPads) return false;
        switch (e.Pad.Action) {
        case ScriptPadAction::Connect:
        case ScriptPadAction::Disconnect:
            return e.Pad.Control == 0 && e.Pad.Value == 0;
        case ScriptPadAction::Button:
            return e.Pad.Control >= 0 && e.Pad.Control < PadButtonCount &&
                   (e.Pad.Value == 0 || e.Pad.Value == 1);
        case ScriptPadAction::Axis: {
            const bool trigger = e.Pad.Control == PadLeftTrigger || e.Pad.Control == PadRightTrigger;
            return e.Pad.Control >= 0 && e.Pad.Control < PadAxisCount &&
                   e.Pad.Value >= (trigger ? 0 : -PadAxisMax) && e.Pad.Value <= PadAxisMax;
        }
        default:
            return false;
        }
    }
    const bool moves = e.Message.Id == MsgMouseMove;
    if (e.MovesPointer != moves) return false;
    if (moves)
        return e.X >= -32768 && e.X <= 65535 && e.Y >= -32768 && e.Y <= 65535 && e.Message.WordParam == 0;
    if (e.X != 0 || e.Y != 0) return false;
    switch (e.Message.Id) {
    case MsgKeyDown:
    case MsgKeyUp:
        return e.Message.WordParam <= 255;
    case MsgLButtonDown:
    case MsgLButtonUp:
    case MsgRButtonDown:
    case MsgRButtonUp:
    case MsgMButtonDown:
    case MsgMButtonUp:
    case MsgClose:
        return e.Message.WordParam == 0;
    case MsgMouseWheel: {
        const auto notches = static_cast<std::int32_t>(static_cast<std::uint32_t>(e.Message.WordParam));
        return notches != 0 && notches >= -100 && notches <= 100 && e.Message.WordParam <= 0xffffffffu;
    }
    default:
        return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Lines as the reader counts them: each ends at '\n', and text after the last one is a line.
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;

    std::vector<Platform::ScriptEvent> events(1);
    events[0].Frame = 12345; // a marker a failed parse must leave
    std::string error;
    if (Platform::ParseScript(text, FileName, events, error)) {
        if (events.size() > lines) std::abort();
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (!Valid(events[i])) std::abort();
            if (i > 0 && events[i - 1].Frame > events[i].Frame) std::abort();
        }
        return 0;
    }
    if (events.size() != 1 || events[0].Frame != 12345) std::abort();
    // "fuzz.script:<line>: <what> in "<the line>"", one visible line.
    const std::string prefix = std::string(FileName) + ":";
    if (error.compare(0, prefix.size(), prefix) != 0) std::abort();
    const char* rest = error.c_str() + prefix.size();
    char* end = nullptr;
    const long line = std::strtol(rest, &end, 10);
    if (end == rest || line < 1 || static_cast<std::size_t>(line) > lines || std::strncmp(end, ": ", 2) != 0)
        std::abort();
    for (unsigned char c : error)
        if (c < 0x20 || c == 0x7F) std::abort();
    return 0;
}
