// The message queue the window procedure is fed from: translated events first, then the
// automation script's events of the next frame, then due timers, as the window system's own
// low-priority timer messages come last.
#include "platform/Messages.h"

#include "platform/Clock.h"
#include "platform/PlatformState.h"

#include <algorithm>

namespace Platform {
namespace {

// Script events of the next frame go into the queue once, before the idle iteration that
// renders that frame.
void QueueScriptEvents() {
    PlatformState& s = State();
    if (!ScriptRunning() || !s.Window) return;
    const std::uint32_t frame = s.Presented + 1;
    if (s.ScriptQueuedFor >= frame) return;
    s.ScriptQueuedFor = frame;
    const auto& script = s.Settings.Script;
    bool padsMoved = false;
    while (s.NextScriptEvent < script.size() && script[s.NextScriptEvent].Frame <= frame) {
        const ScriptEvent& event = script[s.NextScriptEvent++];
        // A recording's frame time is the shell's to take and its checks the replay's; only
        // the look travel waits here for the frame's mouse look.
        if (event.Record == ScriptRecord::Look) {
            s.ScriptLookDue = true;
            s.ScriptLookX = event.LookX;
            s.ScriptLookY = event.LookY;
        }
        if (event.Record != ScriptRecord::None) continue;
        if (event.Pad.Action != ScriptPadAction::None) {
            ApplyScriptPadEvent(event.Pad);
            padsMoved = true;
            continue;
        }
        WindowMessage message = event.Message;
        message.Window = WindowToken;
        if (event.MovesPointer) {
            s.PointerX = event.X;
            s.PointerY = event.Y;
        }
        if (message.Id == MsgMouseMove || message.Id == MsgLButtonDown || message.Id == MsgLButtonUp ||
            message.Id == MsgRButtonDown || message.Id == MsgRButtonUp || message.Id == MsgMButtonDown ||
            message.Id == MsgMButtonUp)
            message.LongParam = PackWindowPosition(s.PointerX, s.PointerY);
        // A script has no auto-repeat; a key-down of a key it holds already is no new press, as
        // with real keys.
        const bool keyDown = message.Id == MsgKeyDown || message.Id == MsgSysKeyDown;
        const bool keyUp = message.Id == MsgKeyUp || message.Id == MsgSysKeyUp;
        bool& held = s.ScriptKeysHeld[message.WordParam & 0xFF];
        if (keyDown && held) continue;
        if (keyDown || keyUp) held = keyDown;
        s.Queue.push_back(message);
    }
    // The pads' new states travel through the controller layer now, so this frame sees them.
    if (padsMoved) PumpEvents();
}

// Like the window system's own timers: a due timer yields one message however late it is.
void QueueDueTimers() {
    const std::uint32_t now = GetTickCount();
    for (Timer& timer : State().Timers) {
        if (static_cast<std::int32_t>(now - timer.Due) >= 0) {
            timer.Due = now + timer.Interval;
            QueueMessage(MsgTimer, timer.Id);
        }
    }
}

// A minimised window draws nothing: sleep until the window system has an event or the next
// timer is due, instead of spinning through empty frames.
void WaitWhileMinimised() {
    constexpr std::uint32_t LongestWaitMs = 1000;
    std::uint32_t wait = LongestWaitMs;
    const std::uint32_t now = GetTickCount();
    for (const Timer& timer : State().Timers) {
        const std::int32_t left = static_cast<std::int32_t>(timer.Due - now);
        wait = std::min(wait, static_cast<std::uint32_t>(std::max(left, 0)));
    }
    SDL_WaitEventTimeout(nullptr, static_cast<int>(wait));
}

} // namespace

void QueueMessage(std::uint32_t id, std::uintptr_t wordParam, std::intptr_t longParam) {
    State().Queue.push_back(WindowMessage{WindowToken, id, wordParam, longParam});
}

bool PeekMessage(WindowMessage& message) {
    PlatformState& s = State();
    for (;;) {
        PumpEvents();
        if (s.Queue.empty()) QueueScriptEvents();
        if (s.Queue.empty()) QueueDueTimers();
        if (!s.Queue.empty()) break;
        if (!s.Minimised || ScriptRunning() || !s.Window) return false;
        WaitWhileMinimised();
    }
    message = s.Queue.front();
    s.Queue.pop_front();
    return true;
}

void DispatchMessage(const WindowMessage& message) {
    const PlatformState& s = State();
    if (message.Window == WindowToken && s.MessageObserver) s.MessageObserver(message);
    if (message.Window == WindowToken && s.Proc)
        s.Proc(message.Window, message.Id, message.WordParam, message.LongParam);
}

void PostQuitMessage(int exitCode) {
    State().Queue.push_back(WindowMessage{0, MsgQuit, static_cast<std::uintptr_t>(exitCode), 0});
}

std::int32_t DefWindowProc(Handle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
}

void SetTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs) {
    if (window != WindowToken) return;
    const std::uint32_t due = GetTickCount() + intervalMs;
    for (Timer& timer : State().Timers)
        if (timer.Id == id) { // setting an identifier again restarts it
            timer.Interval = intervalMs;
            timer.Due = due;
            return;
        }
    State().Timers.push_back(Timer{window, id, intervalMs, due});
}

void SetMessageObserver(void (*observer)(const WindowMessage& message)) {
    State().MessageObserver = observer;
}

bool ScriptFrameTime(std::uint32_t frame, std::uint32_t& ms) {
    const PlatformState& s = State();
    if (!ScriptRunning()) return false;
    const auto& script = s.Settings.Script;
    // The events are sorted by frame; the last frametime of the frame counts.
    auto at = std::lower_bound(script.begin(), script.end(), frame,
                               [](const ScriptEvent& e, std::uint32_t f) { return e.Frame < f; });
    bool found = false;
    for (; at != script.end() && at->Frame == frame; ++at)
        if (at->Record == ScriptRecord::FrameTime) {
            ms = at->FrameTimeMs;
            found = true;
        }
    return found;
}

} // namespace Platform
