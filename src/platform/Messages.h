// The messages the engine's window procedure receives and the queue that delivers them, with the
// timers that post into it: real input, a script's input and the window system's news alike.
#pragma once

#include "platform/Handle.h"

#include <cstdint>

namespace Platform {

using WindowProc = std::int32_t (*)(Handle window, std::uint32_t message, std::uintptr_t wordParam,
                                    std::intptr_t longParam);

// Messages the engine's window procedure receives. The long parameter of a mouse message packs
// the client x in its low 16 bits and y in the next 16, both unsigned.
enum Message : std::uint32_t {
    MsgNone = 0,
    MsgCreate,
    MsgSize,
    MsgClose,
    MsgQuit,
    MsgKeyDown, // word parameter: virtual-key code
    MsgKeyUp,
    MsgSysKeyDown, // Alt and F10: never reach the key table
    MsgSysKeyUp,
    MsgMouseMove, // long parameter: packed client position
    MsgLButtonDown,
    MsgLButtonUp,
    MsgRButtonDown,
    MsgRButtonUp,
    MsgMButtonDown,
    MsgMButtonUp,
    MsgTimer, // word parameter: timer identifier
    // Word parameter: the wheel's notches, away from the user positive, as a signed 32-bit value.
    MsgMouseWheel,
    // Gamepads, every connected one together as one pad: a button is down while any pad holds
    // it, an axis is the value of the pad that tilts it furthest.
    MsgPadButtonDown, // word parameter: PadButton
    MsgPadButtonUp,
    MsgPadAxis,     // word parameter: PadAxis; long parameter: -32768..32767, 0 at rest
    MsgPadsChanged, // a pad was connected or removed; word parameter: how many are connected now
    // The session ends from outside (SIGTERM, SIGHUP, SIGINT): no question to the player, unlike
    // MsgClose; the engine keeps what it must and quits.
    MsgEndSession,
};

struct WindowMessage {
    Handle Window = 0;
    std::uint32_t Id = MsgNone;
    std::uintptr_t WordParam = 0;
    std::intptr_t LongParam = 0;
};

// While the window is minimised (or hidden) and no script runs, PeekMessage waits for the window
// system instead of reporting an empty queue, so no frame is drawn and no core is kept busy; due
// timers still arrive.
bool PeekMessage(WindowMessage& message); // removes the next waiting message; false if none
void DispatchMessage(const WindowMessage& message);
void PostQuitMessage(int exitCode);
std::int32_t DefWindowProc(Handle window, std::uint32_t message, std::uintptr_t wordParam,
                           std::intptr_t longParam);
void SetTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs);

// For a recording: every message handed to the window procedure is shown to `observer` first;
// null stops it.
void SetMessageObserver(void (*observer)(const WindowMessage& message));

// The queue plays the script the command line gave (platform/Options.h), so it also knows the
// time a script's `frametime` gives the frame that is presented as `frame`; false when it gives
// none.
bool ScriptFrameTime(std::uint32_t frame, std::uint32_t& ms);

} // namespace Platform
