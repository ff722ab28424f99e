// Recordings are scripts: every line the recorder writes is one the script reader takes, written
// by the reader's own formatter, so a recording replays through the same road as any script.
#include "Recording.h"

#include "platform/Window.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {
constexpr const char* VersionPrefix = "# version ";
constexpr const char* ScenePrefix = "# scene ";
constexpr const char* SetPrefix = "# set ";

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// A packed message coordinate: unsigned 16 bits, where a captured pointer left of or above the
// window arrives near 65535.
int Signed16(std::uint32_t field) {
    return field >= 0x8000u ? static_cast<int>(field) - 0x10000 : static_cast<int>(field);
}

// The script's pointer range.
int ClampPosition(int value) {
    return std::clamp(value, -32768, 65535);
}
} // namespace

std::string RecordingHeaderText(const std::string& version, const std::string& scene,
                                const std::vector<std::string>& settings) {
    std::string text = std::string(RecordingFirstLine) + ": replay it with drask --script FILE\n";
    text += VersionPrefix + version + "\n";
    text += ScenePrefix + (scene.empty() ? std::string("unknown") : scene) + "\n";
    for (const std::string& setting : settings)
        text += SetPrefix + setting + "\n";
    return text;
}

RecordingHeader ReadRecordingHeader(const std::string& text) {
    RecordingHeader header;
    std::istringstream lines(text);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] != '#') break;
        if (first) header.IsRecording = StartsWith(line, RecordingFirstLine);
        first = false;
        if (!header.IsRecording) break;
        if (StartsWith(line, VersionPrefix))
            header.Version = line.substr(std::strlen(VersionPrefix));
        else if (StartsWith(line, ScenePrefix))
            header.Scene = line.substr(std::strlen(ScenePrefix));
        else if (StartsWith(line, SetPrefix))
            header.Settings.push_back(line.substr(std::strlen(SetPrefix)));
    }
    if (header.Scene == "unknown") header.Scene.clear();
    return header;
}

Recorder::~Recorder() {
    Close();
}

bool Recorder::Open(const std::string& file, const std::string& header, std::string& error) {
    Close();
    File = file;
    Failure.clear();
    Pending.clear();
    PendingNotes.clear();
    InputX = InputY = 0;
    MovePending = false;
    PadsConnected = 0;
    LastFrame = LastCheck = 0;
    Lines.clear();
    int reason = 0;
    if (!Out.Open(file, reason)) {
        error = "cannot write the recording \"" + file + "\" (" + std::strerror(reason) + ")";
        return false;
    }
    // A frame at a time, like the trace: a run that ends badly still leaves every frame it played.
    if (!Out.Write(header)) NoteFailure(Out.Error());
    return true;
}

void Recorder::PointerAt(std::intptr_t longParam, int& x, int& y) const {
    const auto packed = static_cast<std::uint32_t>(longParam);
    Platform::WindowPixelOf(Signed16(packed & 0xFFFFu), Signed16((packed >> 16) & 0xFFFFu), x, y);
    x = ClampPosition(x);
    y = ClampPosition(y);
}

void Recorder::NoteMessage(const Platform::WindowMessage& message) {
    using namespace Platform;
    if (!Out.IsOpen()) return;
    ScriptEvent event;
    event.Message.Id = message.Id;
    switch (message.Id) {
    case MsgKeyDown:
    case MsgKeyUp:
        event.Message.WordParam = message.WordParam & 0xFF;
        Pending.push_back(event);
        return;
    case MsgMouseMove:
        // Only where the frame's motions end up matters to the input state.
        MovePending = true;
        PendingMove = message.LongParam;
        return;
    case MsgLButtonDown:
    case MsgLButtonUp:
    case MsgRButtonDown:
    case MsgRButtonUp:
    case MsgMButtonDown:
    case MsgMButtonUp: {
        // A script's button acts where its pointer is: put it there first, always, since the
        // replay's pointer also follows mouse look's recentring.
        ScriptEvent move;
        move.Message.Id = MsgMouseMove;
        move.MovesPointer = true;
        PointerAt(message.LongParam, move.X, move.Y);
        Pending.push_back(move);
        Pending.push_back(event);
        MovePending = false;
        const auto packed = static_cast<std::uint32_t>(message.LongParam);
        InputX = static_cast<int>(packed & 0xFFFFu);
        InputY = static_cast<int>((packed >> 16) & 0xFFFFu);
        return;
    }
    case MsgMouseWheel: {
        // A script's wheel line holds at most 100 notches; more become several lines.
        auto notches = static_cast<std::int32_t>(static_cast<std::uint32_t>(message.WordParam));
        while (notches != 0) {
            const std::int32_t part = std::clamp(notches, -100, 100);
            event.Message.WordParam = static_cast<std::uintptr_t>(static_cast<std::uint32_t>(part));
            Pending.push_back(event);
            notches -= part;
        }
        return;
    }
    case MsgClose:
        Pending.push_back(event);
        return;
    case MsgPadsChanged: {
        // The engine sees all pads as one; the recording connects as many script pads and
        // drives pad 0 with what they did together.
        const int connected = std::min(static_cast<int>(message.WordParam), MaxScriptPads);
        event.Message.Id = MsgNone;
        for (; PadsConnected < connected; ++PadsConnected) {
            event.Pad = ScriptPadEvent{ScriptPadAction::Connect, PadsConnected, 0, 0};
            Pending.push_back(event);
        }
        for (; PadsConnected > connected; --PadsConnected) {
            event.Pad = ScriptPadEvent{ScriptPadAction::Disconnect, PadsConnected - 1, 0, 0};
            Pending.push_back(event);
        }
        return;
    }
    case MsgPadButtonDown:
    case MsgPadButtonUp:
        if (message.WordParam >= PadButtonCount) return;
        event.Message.Id = MsgNone;
        event.Pad = ScriptPadEvent{ScriptPadAction::Button, 0, static_cast<int>(message.WordParam),
                                   message.Id == MsgPadButtonDown ? 1 : 0};
        Pending.push_back(event);
        return;
    case MsgPadAxis:
        if (message.WordParam >= PadAxisCount) return;
        event.Message.Id = MsgNone;
        // A script tilts from -1 to 1: the stick's one extra step at -32768 is written as -1.
        event.Pad = ScriptPadEvent{ScriptPadAction::Axis, 0, static_cast<int>(message.WordParam),
                                   std::clamp(static_cast<int>(message.LongParam), -PadAxisMax, PadAxisMax)};
        Pending.push_back(event);
        return;
    case MsgSize: {
        // The replay's window keeps its own size: positions are written in the pixels of the
        // window as it is at each message, and mouse look's travel in screen pixels.
        const auto packed = static_cast<std::uint32_t>(message.LongParam);
        PendingNotes.push_back("window now " + std::to_string(packed & 0xFFFFu) + " x " +
                               std::to_string((packed >> 16) & 0xFFFFu));
        return;
    }
    default:
        return; // timers and the window system's own keys change nothing a frame reads
    }
}

void Recorder::EndFrame(std::uint32_t frame, std::uint32_t frameTimeMs, bool looked, double lookX,
                        double lookY, const RecordedViewer& viewer) {
    using namespace Platform;
    if (!Out.IsOpen()) return;
    for (const std::string& note : PendingNotes)
        WriteLine("# " + std::to_string(frame) + " " + note);
    PendingNotes.clear();
    for (ScriptEvent& event : Pending) {
        event.Frame = frame;
        Write(event);
    }
    Pending.clear();
    if (MovePending) {
        const auto packed = static_cast<std::uint32_t>(PendingMove);
        const int x = static_cast<int>(packed & 0xFFFFu), y = static_cast<int>((packed >> 16) & 0xFFFFu);
        if (x != InputX || y != InputY) {
            ScriptEvent move;
            move.Frame = frame;
            move.Message.Id = MsgMouseMove;
            move.MovesPointer = true;
            PointerAt(PendingMove, move.X, move.Y);
            Write(move);
            InputX = x;
            InputY = y;
        }
        MovePending = false;
    }
    ScriptEvent time;
    time.Frame = frame;
    time.Record = ScriptRecord::FrameTime;
    time.FrameTimeMs = std::min(frameTimeMs, MaxScriptFrameTime);
    Write(time);
    if (looked) {
        ScriptEvent look;
        look.Frame = frame;
        look.Record = ScriptRecord::Look;
        look.LookX = lookX;
        look.LookY = lookY;
        Write(look);
    }
    LastFrame = frame;
    LastViewer = viewer;
    if (frame % RecordingCheckInterval == 0) WriteCheck(frame, viewer);
    Flush();
}

void Recorder::WriteCheck(std::uint32_t frame, const RecordedViewer& viewer) {
    Platform::ScriptEvent check;
    check.Frame = frame;
    check.Record = Platform::ScriptRecord::Check;
    std::copy(std::begin(viewer.Values), std::end(viewer.Values), std::begin(check.Viewer));
    Write(check);
    LastCheck = frame;
}

void Recorder::Write(const Platform::ScriptEvent& event) {
    WriteLine(Platform::FormatScriptEvent(event));
}

void Recorder::WriteLine(const std::string& line) {
    Lines += line;
    Lines += '\n';
}

void Recorder::Flush() {
    if (!Lines.empty() && !Out.Write(Lines)) NoteFailure(Out.Error());
    Lines.clear();
}

void Recorder::Close() {
    if (!Out.IsOpen()) return;
    if (LastFrame != 0 && LastCheck != LastFrame) WriteCheck(LastFrame, LastViewer);
    // What came after the last frame (the window's close) goes before the frame that never ran.
    for (Platform::ScriptEvent& event : Pending) {
        event.Frame = LastFrame + 1;
        Write(event);
    }
    Pending.clear();
    Flush();
    if (!Out.Close()) NoteFailure(Out.Error());
}

void Recorder::NoteFailure(int error) {
    if (Failure.empty())
        Failure = "cannot write the recording \"" + File + "\" (" + std::strerror(error) + ")";
}

void ReplayChecks::Start(const std::vector<Platform::ScriptEvent>& script) {
    Checks.clear();
    for (const Platform::ScriptEvent& event : script)
        if (event.Record == Platform::ScriptRecord::Check) Checks.push_back(event);
    Next = 0;
    LastFrame = 0;
    Differed = false;
}

std::string ReplayChecks::Unreached() const {
    if (Differed || Next >= Checks.size()) return {};
    return "the replay ended at frame " + std::to_string(LastFrame) +
           ", before the recording's check at frame " + std::to_string(Checks[Next].Frame);
}

bool ReplayChecks::Compare(std::uint32_t frame, const RecordedViewer& viewer, std::string& report) {
    bool same = true;
    LastFrame = std::max(LastFrame, frame);
    for (; Next < Checks.size() && Checks[Next].Frame <= frame; ++Next) {
        const Platform::ScriptEvent& check = Checks[Next];
        if (check.Frame != frame || Differed) continue; // a check of a frame never presented is skipped
        if (std::equal(std::begin(viewer.Values), std::end(viewer.Values), std::begin(check.Viewer)))
            continue;
        Platform::ScriptEvent now = check;
        std::copy(std::begin(viewer.Values), std::end(viewer.Values), std::begin(now.Viewer));
        // Both as check lines: the same shortest text the recording holds.
        auto numbers = [](const Platform::ScriptEvent& e) {
            const std::string line = Platform::FormatScriptEvent(e);
            return line.substr(line.find("check ") + 6);
        };
        report = "the replay differs from the recording at frame " + std::to_string(frame) +
                 ": the viewer (x y z yaw pitch) is " + numbers(now) + ", recorded " + numbers(check);
        Differed = true;
        same = false;
    }
    return same;
}
