// The state of the window-system layer, one struct for the whole unit, and the calls its files
// make on each other. Private to src/platform/: everything outside speaks through its public
// headers.
#pragma once

#include "common/Screen.h"
#include "platform/Faults.h"
#include "platform/Messages.h"
#include "platform/Options.h"
#include "platform/Pads.h"
#include "platform/Screenshot.h"
#include "platform/Script.h"
#include "platform/Window.h"

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Platform {

// The one window and context; handles given out are these fixed tokens, never pointers.
constexpr Handle WindowToken = 0x57;
constexpr Handle DeviceContextToken = 0xDC;
constexpr Handle ContextToken = 0x6C;
constexpr int FormatIndex = 1;

// Where the 800 x 600 screen lies in the window.
struct ScreenMapping {
    // The GL viewport, in drawable pixels from the bottom left.
    int ViewX = 0, ViewY = 0, ViewWidth = ScreenWidth, ViewHeight = ScreenHeight;
    // Window-pixel position of the screen's top-left corner and window pixels per screen pixel.
    double Left = 0, Top = 0, Scale = 1;
    int DrawableWidth = ScreenWidth, DrawableHeight = ScreenHeight;
};

struct Timer {
    Handle Window;
    std::uintptr_t Id;
    std::uint32_t Interval;
    std::uint32_t Due;
};

// One connected gamepad as the controller layer reports it, and what it holds now.
struct PadDevice {
    SDL_GameController* Controller = nullptr;
    SDL_JoystickID Id = -1;
    bool Script = false; // one of the script's virtual pads
    bool Buttons[PadButtonCount] = {};
    int Axes[PadAxisCount] = {};
};

struct PlatformState {
    Options Settings;
    bool Faults[static_cast<int>(Step::Count)] = {};
    bool DialogsSuppressed = false;

    std::string ClassName;
    WindowProc Proc = nullptr;
    bool VideoStarted = false;
    SDL_Window* Window = nullptr;
    SDL_GLContext Context = nullptr;
    bool HaveDeviceContext = false;
    bool FormatSet = false;
    Handle CurrentDC = 0;

    std::deque<WindowMessage> Queue;
    std::deque<Timer> Timers;
    std::uint32_t ClockOffset = 0;
    std::uint32_t Presented = 0;
    std::uint32_t FailedScreenshots = 0;
    std::size_t NextScriptEvent = 0;
    std::uint32_t ScriptQueuedFor = 0; // frame whose script events are already queued
    int PointerX = 0, PointerY = 0;    // the virtual pointer while a script runs, in window pixels

    ScreenMapping Mapping;
    int WindowedWidth = 0, WindowedHeight = 0; // the size to go back to from full screen

    // The window as the window system sees it (Focus.cpp); real input only, a script ignores it.
    bool Focused = true;          // has the keyboard: mouse look may read and move the pointer
    bool Minimised = false;       // minimised or hidden: no frames, the queue waits for events
    bool DiscardLook = false;     // the window's size, position, mode or focus changed since the last frame
    bool LookRead = false;        // mouse look read the pointer in the frame being drawn
    bool LookReadBefore = false;  // ... and in the frame presented before it
    int WarpedX = 0, WarpedY = 0; // where mouse look's last warp put the pointer on the desktop
    bool PointerHeld = false;     // relative mode on, where warping is refused
    double RelativeX = 0, RelativeY = 0; // relative motion in window pixels since mouse look took it
    // What real input holds down, so that losing the focus can let go of it: keys by physical key
    // (both Shift keys are one virtual key), buttons as SDL's button mask.
    bool RealKeysHeld[SDL_NUM_SCANCODES] = {};
    std::uint32_t RealButtonsHeld = 0;
    int LastX = 0, LastY = 0;                // the last position real pointer input carried, window pixels
    bool ScriptKeysHeld[256] = {};           // a script's keys, by virtual key
    bool ScriptLookDue = false;              // the frame being queued has a recorded look travel ...
    double ScriptLookX = 0, ScriptLookY = 0; // ... this one
    // What mouse look returned since the recorder last asked.
    bool LookRecorded = false;
    double RecordedLookX = 0, RecordedLookY = 0;
    void (*MessageObserver)(const WindowMessage&) = nullptr;

    // Gamepads (Pads.cpp): the connected ones, the script's virtual pads by number, and what the
    // queue has told the engine so far of all of them together.
    bool PadsStarted = false;
    std::vector<PadDevice> Pads;
    SDL_JoystickID ScriptPads[MaxScriptPads] = {-1, -1, -1, -1};
    bool PadButtonsSent[PadButtonCount] = {};
    int PadAxesSent[PadAxisCount] = {};

    bool CaptureRequested = false; // a picture of the next presented frame is wanted
    bool HaveCapture = false;      // ... and was taken, waiting for TakeFrameCapture
    FramePicture Capture;
};

PlatformState& State();

inline bool ScriptRunning() {
    return State().Settings.HasScript;
}

// Screen mapping (ScreenMapping.cpp): recomputes where the screen lies after the window's size or
// mode changed, and rasterises the fonts again when the screen's scale changed.
void UpdateScreenMapping();
// Window pixels to screen space, unrounded.
double ScreenX(double windowX);
double ScreenY(double windowY);
// Unsigned 16-bit fields, as a mouse message's long parameter carries a position.
std::intptr_t PackPosition(int x, int y);
// A window-pixel position as a mouse message carries it: in screen space, whole pixels.
std::intptr_t PackWindowPosition(int x, int y);

// Gives the X window the geometry SDL reports, where no window manager did (X11Geometry.cpp).
void MatchWindowSystemGeometry();
// The pointer as the X server has it now: on the desktop and against the window. False when the
// window is not an X window.
bool QueryX11Pointer(int& desktopX, int& desktopY, int& windowX, int& windowY);
// Where the server would leave a pointer warped to this desktop position.
void ClampToX11Desktop(int& desktopX, int& desktopY);
// Moves the pointer by (dx, dy) from wherever the server has it when the request arrives, so a
// move the player makes meanwhile is kept. False when the window is not an X window.
bool WarpX11PointerBy(int dx, int dy);

// Translates every waiting SDL event into queued messages (Events.cpp).
void PumpEvents();

// SIGTERM, SIGHUP and SIGINT only note themselves (EndSignals.cpp): installed before the video
// starts, and turned into one MsgEndSession by the next pump.
void WatchEndSignals();
void QueueEndOfSession();

// Puts a message for the one window at the end of the queue (Queue.cpp).
void QueueMessage(std::uint32_t id, std::uintptr_t wordParam = 0, std::intptr_t longParam = 0);

// Focus and visibility (Focus.cpp), from the window events of real input: losing the focus lets go
// of the pointer and of every key and button real input holds (as releases through the queue).
void FocusLost();
void FocusGained();
void VisibilityChanged(bool visible);
// The window's size, position or mode changed: the next frame's mouse look reads no travel.
void WindowChanged();

// Pointer (Pointer.cpp): lets go of the capture and of relative mode; called on focus loss and
// after a frame that did not read mouse look.
void ReleasePointerHold();
// Called at every presented frame: the frame after a change has been drawn, and a frame that did
// not read mouse look lets the pointer go.
void PointerFrameEnded();

// Gamepads (Pads.cpp): started and stopped with the window; their events translated; released
// when the focus goes (real pads only); a script's pad events applied to its virtual pads.
void StartPads();
void StopPads();
void TranslatePadEvent(const SDL_Event& event);
void ReleaseRealPads();
void ApplyScriptPadEvent(const ScriptPadEvent& event);

// Reads the pictures asked of frame `frame` from the back buffer, before it is presented
// (Screenshot.cpp).
void CaptureAtSwap(std::uint32_t frame);

} // namespace Platform
