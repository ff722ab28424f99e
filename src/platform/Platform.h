// Window-system layer: the one window with its OpenGL context, the message queue, timers, the
// millisecond clock, the pointer, the title, message boxes and the working-set trim.
// The only unit that knows SDL; everything above speaks in virtual-key codes, messages with
// word and long parameters, timer identifiers and window pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

using Handle = std::uintptr_t; // 0 means "none" or "failed", as the shell expects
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

// The buttons and axes of a gamepad, named by where they sit on the usual layout: A is the
// bottom face button whatever its label says.
enum PadButton : std::uint8_t {
    PadA,
    PadB,
    PadX,
    PadY,
    PadBack,
    PadGuide,
    PadStart,
    PadLeftStick, // the stick pressed in
    PadRightStick,
    PadLeftShoulder,
    PadRightShoulder,
    PadDpadUp,
    PadDpadDown,
    PadDpadLeft,
    PadDpadRight,
    PadButtonCount
};
enum PadAxis : std::uint8_t {
    PadLeftX, // right positive
    PadLeftY, // down (towards the player) positive
    PadRightX,
    PadRightY,
    PadLeftTrigger, // 0 released .. 32767 fully pulled
    PadRightTrigger,
    PadAxisCount
};
constexpr int PadAxisMax = 32767;
// Script pads: the script connects up to this many pads of its own, numbered from 0.
constexpr int MaxScriptPads = 4;

struct WindowMessage {
    Handle Window = 0;
    std::uint32_t Id = MsgNone;
    std::uintptr_t WordParam = 0;
    std::intptr_t LongParam = 0;
};

// Virtual-key codes the engine reads; the rest of the keyboard maps by the same scheme
// (letters and digits are their upper-case ASCII codes, F1 is 112 ...).
enum VirtualKey : std::uint8_t {
    VkBack = 8,
    VkTab = 9,
    VkReturn = 13,
    VkShift = 16,
    VkControl = 17,
    VkMenu = 18, // Alt
    VkPause = 19,
    VkCapital = 20,
    VkEscape = 27,
    VkSpace = 32,
    VkPrior = 33,
    VkNext = 34,
    VkEnd = 35,
    VkHome = 36,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkInsert = 45,
    VkSnapshot = 44, // Print Screen
    VkDelete = 46,
    VkLeftWin = 91,
    VkRightWin = 92,
    VkApps = 93,
    VkNumpad0 = 96, // numpad 1..9 follow
    VkMultiply = 106,
    VkAdd = 107,
    VkSubtract = 109,
    VkDecimal = 110,
    VkDivide = 111,
    VkF1 = 112, // F2..F24 follow
    VkF10 = 121,
    VkF12 = 123,
    VkNumLock = 144,
    VkScroll = 145,
    // Punctuation, named by the US-layout key.
    VkSemicolon = 186,
    VkEquals = 187,
    VkComma = 188,
    VkMinus = 189,
    VkPeriod = 190,
    VkSlash = 191,
    VkGrave = 192,
    VkLeftBracket = 219,
    VkBackslash = 220,
    VkRightBracket = 221,
    VkApostrophe = 222,
    VkNonUsBackslash = 226, // the extra key left of Z on ISO keyboards
};

// Steps that a test can make fail, to reach every failure path of the shell.
enum class Step {
    RegisterClass,
    CreateWindow,
    GetDC,
    ChoosePixelFormat,
    SetPixelFormat,
    CreateContext,
    MakeCurrent,
    ReleaseCurrent,
    DeleteContext,
    ReleaseDC,
    DestroyWindow,
    UnregisterClass,
    Count
};
void SetFault(Step step, bool fail);
void ClearFaults();

// What the process's command line asks of the window system (automation).
struct Screenshot {
    std::uint32_t Frame = 0;
    std::string File;
};
// What a script does with one of its pads. The pad is a real (virtual) device of the window
// system, so its input takes the same road through the controller layer as a player's pad.
enum class ScriptPadAction : std::uint8_t { None, Connect, Disconnect, Button, Axis };
struct ScriptPadEvent {
    ScriptPadAction Action = ScriptPadAction::None;
    int Pad = 0;     // 0 .. MaxScriptPads - 1; a pad used before it was connected is connected then
    int Control = 0; // PadButton or PadAxis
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
// The window's size, mode and display. The engine always draws an 800 x 600 screen; a window of
// any other size shows it scaled and letterboxed.
constexpr int OriginDisplay = -1; // the window opens at the desktop's (0, 0)
struct VideoOptions {
    int Scale = 1;               // whole multiple of the screen size; 0: the largest that fits the display
    bool Fullscreen = false;     // the desktop's full-screen mode, never a video mode change
    bool Vsync = false;          // false leaves the driver's own choice, as without settings
    int Display = OriginDisplay; // or the number of the display whose top-left the window opens at
};

// A display as the window system reports it, in desktop pixels: its whole area and the part
// windows may use (without panels and docks).
struct Rect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};
struct DisplayArea {
    Rect Bounds, Usable;
};
struct WindowPlacement {
    int X = 0, Y = 0;
    int Scale = 1;       // the window opens at Scale times the screen's size
    int Display = -1;    // the display it opens on; -1 when none is known
    std::string Warning; // empty, or why the settings were not followed
};
// Where the window opens and at what size: at (originX, originY) unless `video.Display` names a
// display, then at that display's top-left; a display that does not exist is a warning and the
// origin is used. Scale 0 takes the largest multiple of the screen that fits the usable area of
// the display the window opens on; a scale that does not fit it is lowered to the largest that
// does (never below 1), with a warning. Pure: the window layer hands it what SDL reports.
WindowPlacement PlaceWindow(const std::vector<DisplayArea>& displays, const VideoOptions& video, int originX,
                            int originY);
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

// Parses a script text (lines "<frame> <event> [args]", '#' starts a comment). On a malformed
// line returns false and names the line in `error`.
bool ParseScript(const std::string& text, const std::string& fileName, std::vector<ScriptEvent>& events,
                 std::string& error);
// The line ParseScript reads back as `event` (without the line end). Keys are written as numbers,
// pad tilts and recorded numbers in the shortest text that reads back exactly.
std::string FormatScriptEvent(const ScriptEvent& event);
// The time a script's `frametime` gives the frame that is presented as `frame`; false when it
// gives none.
bool ScriptFrameTime(std::uint32_t frame, std::uint32_t& ms);

// Window and context. The class registration records the procedure; window creation starts the
// video system and refuses an invisible (offscreen) driver unless it was asked for explicitly.
bool RegisterWindowClass(const char* className, WindowProc proc);
bool UnregisterWindowClass(const char* className);
void ShowSystemCursor(bool show);
Handle CreateEngineWindow(const char* className, const char* title, int x, int y, int width, int height);
bool DestroyEngineWindow(Handle window);
Handle GetDeviceContext(Handle window);
bool ReleaseDeviceContext(Handle window, Handle dc);
int ChoosePixelFormat(Handle dc, int colourBits, int depthBits, bool doubleBuffer);
bool SetPixelFormat(Handle dc, int format);
Handle CreateGLContext(Handle dc);
bool MakeCurrent(Handle dc, Handle context); // context 0: none current
bool DeleteGLContext(Handle context);
Handle CurrentDeviceContext();
void ShowEngineWindow(Handle window);
void SwapBuffers(Handle dc);
// Shows the back buffer like SwapBuffers, but as no frame: no frame is counted, no screenshot or
// quit-after applies, the clock does not move. For the pictures a long load shows while it runs.
void PresentLoadPicture();
void* GetGLProcAddress(const char* name);
// Is `name` a whole word of a GL_EXTENSIONS string? A plain substring search would take
// "GL_EXT_foo" for "GL_EXT_foo_bar". A null string names nothing.
bool HasGLExtension(const char* extensions, const char* name);

// Messages and timers. While the window is minimised (or hidden) and no script runs, PeekMessage
// waits for the window system instead of reporting an empty queue, so no frame is drawn and no
// core is kept busy; due timers still arrive.
bool PeekMessage(WindowMessage& message); // removes the next waiting message; false if none
void DispatchMessage(const WindowMessage& message);
void PostQuitMessage(int exitCode);
std::int32_t DefWindowProc(Handle window, std::uint32_t message, std::uintptr_t wordParam,
                           std::intptr_t longParam);
void SetTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs);

// Clock: milliseconds, 32-bit, wrapping. Tests may shift it to cross the wrap.
std::uint32_t GetTickCount();
void SetClockOffset(std::uint32_t offset);

// Pointer, in the 800 x 600 screen space (the window sits at screen (0, 0)). On a scaled or
// full-screen window, window pixels are mapped into it: a point on a letterbox bar lies outside
// 0..800 x 0..600.
void SetCapture(Handle window);
void ReleaseCapture();
void GetCursorPos(int& x, int& y);
// The same position without rounding: on a scaled window a window pixel is a fraction of a
// screen pixel, and mouse look must not lose slow motion.
void GetCursorPosExact(double& x, double& y);
void SetCursorPos(int x, int y);
// False where the window system refuses to move the pointer (Wayland sessions); mouse look then
// turns by the pointer's relative motion instead of recentring it.
bool CanWarpPointer();
// Mouse look's one source: the pointer's travel in screen pixels since the previous call (right
// and down positive, fractions kept), with the pointer put back at (centerX, centerY). Where
// warping is refused the travel is the relative motion, and the pointer is held in the window
// (relative mode) from this call until a frame is presented without one, or the focus is lost.
// Zero, and the pointer left alone, while another window has the focus. Zero in the first frame
// after the focus came back or the window's size, position or mode changed, and in the first
// frame that holds the pointer: each of those moves the pointer against the window without the
// player moving the mouse.
// While a script runs, a frame with a `look` event reads that travel instead, exactly.
void TakeLookMotion(int centerX, int centerY, double& dx, double& dy);
// For a recording: whether mouse look read the pointer since the last call, and the travel it
// returned (the last one, should it have read twice).
bool TakeRecordedLook(double& dx, double& dy);
// For a recording: every message handed to the window procedure is shown to `observer` first;
// null stops it.
void SetMessageObserver(void (*observer)(const WindowMessage& message));
// The window pixel a position of the 800 x 600 screen lies on now: what a script's positions
// are written in.
void WindowPixelOf(int screenX, int screenY, int& windowX, int& windowY);

// The viewport that shows the 800 x 600 screen: (0, 0, 800, 600) on a default window, otherwise
// the largest centred 4:3 rectangle of the window (sides in steps of 8 x 6 pixels, so the
// screen's centre falls on a whole pixel and recentring the pointer never drifts).
void GetScreenViewport(int& x, int& y, int& width, int& height);
// Switches between a window and the desktop's full screen (Alt+Enter does it too).
void ToggleFullscreen();
bool IsFullscreen();

// Window title.
void SetWindowText(Handle window, const std::string& text);
std::string GetWindowText(Handle window);

// Message boxes: always written to standard error; the modal box only in interactive runs.
enum class Icon { Error, Information };
void MessageBox(const std::string& text, const std::string& caption, Icon icon);
void SetDialogsSuppressed(bool suppressed);
bool DialogsSuppressed();

// Gamepads: started with the window. The number connected now (script pads while a script runs).
int ConnectedPads();

// Returns freed heap pages to the system.
void TrimWorkingSet();

// Frames presented since the window opened (the screenshot and quit-after counters use it).
// Pictures of a presented frame are taken through platform/Screenshot.h.
std::uint32_t PresentedFrames();
// Screenshots of the command line that could not be written; each was reported on standard error.
std::uint32_t FailedScreenshots();

} // namespace Platform
