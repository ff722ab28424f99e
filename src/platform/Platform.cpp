// SDL2 backend of the window-system layer: one window, one GL context, a message queue fed by
// SDL events, timers and the automation script, and the clock that frame timing reads.
#include "platform/Platform.h"

#include "common/Screen.h"
#include "common/UserFolders.h"
#include "platform/BitmapFont.h"
#include "platform/KeyMap.h"
#include "platform/Screenshot.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <malloc.h> // malloc_trim
#include <string>

namespace Platform {
namespace {

// The one window and context; handles given out are these fixed tokens, never pointers.
constexpr Handle WindowToken = 0x57;
constexpr Handle DeviceContextToken = 0xDC;
constexpr Handle ContextToken = 0x6C;
constexpr int FormatIndex = 1;

// The letterboxed viewport grows in steps of this many 4:3 units (8 x 6 pixels): its centre,
// where mouse look puts the pointer back, then lies on a whole pixel.
constexpr int ViewportStep = 2;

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

    // Off on a default window: the viewport stays 800 x 600 whatever the window's size, as the
    // engine always did. On once a scale or full screen is asked for.
    bool FollowWindow = false;
    ScreenMapping Mapping;
    int WindowedWidth = 0, WindowedHeight = 0; // the size to go back to from full screen
    bool F12Down = false;
    bool ShotPending = false;
    bool HaveReport = false;
    ScreenshotReport Report;
};

PlatformState State;

bool Fails(Step step) {
    return State.Faults[static_cast<int>(step)];
}

bool ScriptRunning() {
    return State.Settings.HasScript;
}

// Window pixels to screen space, unrounded.
double ScreenX(double windowX) {
    return (windowX - State.Mapping.Left) / State.Mapping.Scale;
}
double ScreenY(double windowY) {
    return (windowY - State.Mapping.Top) / State.Mapping.Scale;
}

std::intptr_t PackPosition(int x, int y) {
    // Unsigned 16-bit fields: a captured pointer left of the window arrives near 65535.
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                                      ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}

// A window-pixel position as a mouse message carries it: in screen space, whole pixels.
std::intptr_t PackWindowPosition(int x, int y) {
    return PackPosition(static_cast<int>(std::floor(ScreenX(x))), static_cast<int>(std::floor(ScreenY(y))));
}

void Queue(std::uint32_t id, std::uintptr_t wordParam = 0, std::intptr_t longParam = 0) {
    State.Queue.push_back(WindowMessage{WindowToken, id, wordParam, longParam});
}

bool RealVideoDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    static const char* const Real[] = {"x11", "wayland", "kmsdrm"};
    for (const char* name : Real)
        if (std::strcmp(driver, name) == 0) return true;
    // An invisible window is only acceptable when someone asked for it by name.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked && std::strcmp(asked, driver) == 0 && std::strcmp(driver, "offscreen") == 0;
}

// Recomputes where the screen lies after the window's size or mode changed, and rasterises the
// fonts again when the screen's scale changed.
void UpdateScreenMapping() {
    if (!State.Window) return;
    ScreenMapping m;
    if (State.FollowWindow) {
        int windowWidth = 0, windowHeight = 0, width = 0, height = 0;
        SDL_GetWindowSize(State.Window, &windowWidth, &windowHeight);
        SDL_GL_GetDrawableSize(State.Window, &width, &height);
        if (width <= 0 || height <= 0 || windowWidth <= 0 || windowHeight <= 0) return;
        int units = std::min(width / 4, height / 3);
        units -= units % ViewportStep;
        units = std::max(units, ViewportStep);
        m.ViewWidth = 4 * units;
        m.ViewHeight = 3 * units;
        m.ViewX = (width - m.ViewWidth) / 2;
        m.ViewY = (height - m.ViewHeight) / 2;
        m.DrawableWidth = width;
        m.DrawableHeight = height;
        // The pointer comes in window units, which a high-density display may make coarser.
        const double perPixel = static_cast<double>(windowWidth) / width;
        m.Left = m.ViewX * perPixel;
        m.Top = (height - m.ViewY - m.ViewHeight) * perPixel;
        m.Scale = m.ViewWidth * perPixel / ScreenWidth;
        const double fontScale = static_cast<double>(m.ViewHeight) / ScreenHeight;
        SetFontScale(fontScale, State.Context != nullptr && State.CurrentDC != 0);
    }
    State.Mapping = m;
}

// Full screen on X is a request to the window manager; on a bare X server (no manager) nobody
// acts on it and the window keeps its old size while SDL reports the new one. Give the X window
// the geometry SDL reports, which a window manager would have given it anyway.
void MatchWindowSystemGeometry() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(State.Window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ::Display* display = info.info.x11.display;
    const ::Window window = info.info.x11.window;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return;
    int width = 0, height = 0, x = attributes.x, y = attributes.y;
    SDL_GetWindowSize(State.Window, &width, &height);
    SDL_Rect bounds{};
    if (IsFullscreen() && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(State.Window), &bounds) == 0) {
        x = bounds.x;
        y = bounds.y;
    }
    if (attributes.width == width && attributes.height == height && attributes.x == x && attributes.y == y)
        return;
    XMoveResizeWindow(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

// A whole multiple of the screen that fits the desktop's usable area, at least 1.
int AutoScale() {
    SDL_Rect bounds{};
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return 1;
    return std::max(1, std::min(bounds.w / ScreenWidth, bounds.h / ScreenHeight));
}

std::string ScreenshotName() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[64];
    std::snprintf(name, sizeof name, "drask-%04d%02d%02d-%02d%02d%02d-%03d.png", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return name;
}

// The picture a player asked for with F12: the whole window as drawn, bars included.
void TakePlayerScreenshot() {
    ScreenshotReport report;
    std::string reason;
    const std::string& folder = State.Settings.ScreenshotFolder;
    report.File = folder + "/" + ScreenshotName();
    if (!MakeFolders(folder, reason)) {
        report.Reason = reason;
    } else {
        const int width = State.FollowWindow ? State.Mapping.DrawableWidth : ScreenWidth;
        const int height = State.FollowWindow ? State.Mapping.DrawableHeight : ScreenHeight;
        report.Written = WriteScreenshot(report.File, width, height, reason);
        if (!report.Written) report.Reason = reason;
    }
    State.Report = report;
    State.HaveReport = true;
}

bool IsAltEnter(const SDL_Event& event) {
    const SDL_Scancode key = event.key.keysym.scancode;
    return event.type == SDL_KEYDOWN && (event.key.keysym.mod & KMOD_ALT) &&
           (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER);
}

void TranslateEvent(const SDL_Event& event) {
    const bool input = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP ||
                       event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
                       event.type == SDL_MOUSEBUTTONUP;
    if (input && ScriptRunning()) return; // the script is the only input while it runs
    switch (event.type) {
    case SDL_QUIT:
        Queue(MsgClose);
        break; // also what SIGTERM and SIGINT become
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            Queue(MsgClose);
        else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            if (State.FollowWindow) MatchWindowSystemGeometry();
            UpdateScreenMapping();
            Queue(MsgSize, 0, PackPosition(event.window.data1, event.window.data2));
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // The window system's own full-screen switch; the game never sees these keys.
        if (IsAltEnter(event)) {
            if (!event.key.repeat) ToggleFullscreen();
            break;
        }
        const std::uint8_t vk = VirtualKeyFromScancode(event.key.keysym.scancode);
        if (vk == 0) break;
        const bool down = event.type == SDL_KEYDOWN;
        if (IsSystemKey(vk))
            Queue(down ? MsgSysKeyDown : MsgSysKeyUp, vk);
        else
            Queue(down ? MsgKeyDown : MsgKeyUp, vk);
        break;
    }
    case SDL_MOUSEMOTION:
        Queue(MsgMouseMove, 0, PackWindowPosition(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        std::uint32_t id = MsgNone;
        if (event.button.button == SDL_BUTTON_LEFT)
            id = down ? MsgLButtonDown : MsgLButtonUp;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            id = down ? MsgRButtonDown : MsgRButtonUp;
        else if (event.button.button == SDL_BUTTON_MIDDLE)
            id = down ? MsgMButtonDown : MsgMButtonUp;
        if (id != MsgNone) Queue(id, 0, PackWindowPosition(event.button.x, event.button.y));
        break;
    }
    default:
        break;
    }
}

void PumpEvents() {
    if (!State.VideoStarted) return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        TranslateEvent(event);
}

// Script events of the next frame go into the queue once, before the idle iteration that
// renders that frame.
void QueueScriptEvents() {
    if (!ScriptRunning() || !State.Window) return;
    const std::uint32_t frame = State.Presented + 1;
    if (State.ScriptQueuedFor >= frame) return;
    State.ScriptQueuedFor = frame;
    const auto& script = State.Settings.Script;
    while (State.NextScriptEvent < script.size() && script[State.NextScriptEvent].Frame <= frame) {
        const ScriptEvent& event = script[State.NextScriptEvent++];
        WindowMessage message = event.Message;
        message.Window = WindowToken;
        if (event.MovesPointer) {
            State.PointerX = event.X;
            State.PointerY = event.Y;
        }
        if (message.Id == MsgMouseMove || message.Id == MsgLButtonDown || message.Id == MsgLButtonUp ||
            message.Id == MsgRButtonDown || message.Id == MsgRButtonUp || message.Id == MsgMButtonDown ||
            message.Id == MsgMButtonUp)
            message.LongParam = PackWindowPosition(State.PointerX, State.PointerY);
        State.Queue.push_back(message);
    }
}

// Like the window system's own timers: a due timer yields one message however late it is.
void QueueDueTimers() {
    const std::uint32_t now = GetTickCount();
    for (Timer& timer : State.Timers) {
        if (static_cast<std::int32_t>(now - timer.Due) >= 0) {
            timer.Due = now + timer.Interval;
            Queue(MsgTimer, timer.Id);
        }
    }
}

} // namespace

void SetFault(Step step, bool fail) {
    State.Faults[static_cast<int>(step)] = fail;
}
void ClearFaults() {
    for (bool& fault : State.Faults)
        fault = false;
}

void Configure(const Options& options) {
    State.Settings = options;
    State.NextScriptEvent = 0;
    State.ScriptQueuedFor = 0;
    if (options.NoDialogs) State.DialogsSuppressed = true;
}
const Options& CurrentOptions() {
    return State.Settings;
}

bool RegisterWindowClass(const char* className, WindowProc proc) {
    if (Fails(Step::RegisterClass) || !proc || !className || !*className) return false;
    State.ClassName = className;
    State.Proc = proc;
    return true;
}

bool UnregisterWindowClass(const char* className) {
    if (Fails(Step::UnregisterClass) || State.ClassName != className) return false;
    State.ClassName.clear();
    State.Proc = nullptr;
    return true;
}

void ShowSystemCursor(bool show) {
    if (State.VideoStarted) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

Handle CreateEngineWindow(const char* className, const char* title, int x, int y, int width, int height) {
    if (Fails(Step::CreateWindow) || State.ClassName != className || State.Window) return 0;
    if (!State.VideoStarted) {
        // SDL's own SIGINT and SIGTERM handlers turn those signals into its quit event, which
        // reaches the engine as a close request: the loop then ends and releases the window in
        // order instead of the process dying mid-frame.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
        State.VideoStarted = true;
        if (!RealVideoDriver()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            State.VideoStarted = false;
            return 0;
        }
    }
    // The context's format is chosen with the window on this system; 16-bit colour and depth
    // are a minimum, more is accepted.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    const VideoOptions& video = State.Settings.Video;
    const int scale = video.Scale > 0 ? video.Scale : AutoScale();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (video.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    State.Window = SDL_CreateWindow(title, x, y, width * scale, height * scale, flags);
    if (!State.Window) return 0;
    State.FollowWindow = scale != 1 || video.Fullscreen;
    State.WindowedWidth = width * scale;
    State.WindowedHeight = height * scale;
    UpdateScreenMapping();
    State.Queue.clear();
    State.Presented = 0;
    State.ScriptQueuedFor = 0;
    State.NextScriptEvent = 0;
    if (State.Proc) State.Proc(WindowToken, MsgCreate, 0, 0);
    return WindowToken;
}

bool DestroyEngineWindow(Handle window) {
    if (Fails(Step::DestroyWindow) || window != WindowToken || !State.Window) return false;
    SDL_DestroyWindow(State.Window);
    State.Window = nullptr;
    State.Timers.clear();
    State.Queue.clear();
    State.FollowWindow = false;
    State.Mapping = ScreenMapping{};
    SetFontScale(1.0, false);
    return true;
}

Handle GetDeviceContext(Handle window) {
    if (Fails(Step::GetDC) || window != WindowToken || !State.Window) return 0;
    State.HaveDeviceContext = true;
    return DeviceContextToken;
}

bool ReleaseDeviceContext(Handle window, Handle dc) {
    if (Fails(Step::ReleaseDC) || window != WindowToken || dc != DeviceContextToken ||
        !State.HaveDeviceContext)
        return false;
    State.HaveDeviceContext = false;
    State.FormatSet = false;
    return true;
}

int ChoosePixelFormat(Handle dc, int colourBits, int depthBits, bool doubleBuffer) {
    if (Fails(Step::ChoosePixelFormat) || dc != DeviceContextToken) return 0;
    // The window was created with a double-buffered RGBA format of at least 16-bit colour and
    // depth; that is the only format on offer.
    if (!doubleBuffer || colourBits > 24 || depthBits > 24) return 0;
    return FormatIndex;
}

bool SetPixelFormat(Handle dc, int format) {
    if (Fails(Step::SetPixelFormat) || dc != DeviceContextToken || format != FormatIndex) return false;
    State.FormatSet = true;
    return true;
}

Handle CreateGLContext(Handle dc) {
    if (Fails(Step::CreateContext) || dc != DeviceContextToken || !State.FormatSet || State.Context) return 0;
    State.Context = SDL_GL_CreateContext(State.Window);
    if (!State.Context) return 0;
    // Only when asked: without the setting the driver keeps its own choice, as it always did.
    if (State.Settings.Video.Vsync) SDL_GL_SetSwapInterval(1);
    SDL_GL_MakeCurrent(State.Window, nullptr); // current only once the caller asks
    return ContextToken;
}

bool MakeCurrent(Handle dc, Handle context) {
    if (context == 0) {
        if (Fails(Step::ReleaseCurrent) || !State.Window) return false;
        if (SDL_GL_MakeCurrent(State.Window, nullptr) != 0) return false;
        State.CurrentDC = 0;
        return true;
    }
    if (Fails(Step::MakeCurrent) || dc != DeviceContextToken || context != ContextToken || !State.Context)
        return false;
    if (SDL_GL_MakeCurrent(State.Window, State.Context) != 0) return false;
    State.CurrentDC = dc;
    return true;
}

bool DeleteGLContext(Handle context) {
    if (Fails(Step::DeleteContext) || context != ContextToken || !State.Context) return false;
    SDL_GL_DeleteContext(State.Context);
    State.Context = nullptr;
    return true;
}

Handle CurrentDeviceContext() {
    return State.CurrentDC;
}

void ShowEngineWindow(Handle window) {
    if (window != WindowToken || !State.Window) return;
    SDL_ShowWindow(State.Window);
    // Full screen takes effect when the window is shown.
    if (State.FollowWindow) {
        MatchWindowSystemGeometry();
        UpdateScreenMapping();
    }
    SDL_RaiseWindow(State.Window);
    SDL_SetWindowInputFocus(State.Window);
}

void SwapBuffers(Handle dc) {
    if (dc != DeviceContextToken || !State.Window) return;
    const std::uint32_t frame = State.Presented + 1;
    for (const Screenshot& shot : State.Settings.Screenshots) {
        if (shot.Frame != frame) continue;
        if (!State.FollowWindow) {
            if (!WriteScreenshot(shot.File)) ++State.FailedScreenshots;
            continue;
        }
        std::string reason;
        if (!WriteScreenshot(shot.File, State.Mapping.DrawableWidth, State.Mapping.DrawableHeight, reason)) {
            std::fprintf(stderr, "drask: cannot write the screenshot \"%s\" (%s)\n", shot.File.c_str(),
                         reason.c_str());
            ++State.FailedScreenshots;
        }
    }
    if (State.ShotPending) {
        State.ShotPending = false;
        if (!State.Settings.ScreenshotFolder.empty()) TakePlayerScreenshot();
    }
    SDL_GL_SwapWindow(State.Window);
    State.Presented = frame;
    if (State.Settings.QuitAfterFrame != 0 && frame == State.Settings.QuitAfterFrame) PostQuitMessage(0);
}

void* GetGLProcAddress(const char* name) {
    return State.VideoStarted ? SDL_GL_GetProcAddress(name) : nullptr;
}

bool HasGLExtension(const char* extensions, const char* name) {
    if (!extensions) return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

bool PeekMessage(WindowMessage& message) {
    PumpEvents();
    if (State.Queue.empty()) QueueScriptEvents();
    if (State.Queue.empty()) QueueDueTimers();
    if (State.Queue.empty()) return false;
    message = State.Queue.front();
    State.Queue.pop_front();
    // F12 is the window system's picture key: one shot per press, real or scripted, however
    // quickly it is released.
    if ((message.Id == MsgKeyDown || message.Id == MsgKeyUp) && message.WordParam == VkF12) {
        const bool down = message.Id == MsgKeyDown;
        if (down && !State.F12Down) State.ShotPending = true;
        State.F12Down = down;
    }
    return true;
}

void DispatchMessage(const WindowMessage& message) {
    if (message.Window == WindowToken && State.Proc)
        State.Proc(message.Window, message.Id, message.WordParam, message.LongParam);
}

void PostQuitMessage(int exitCode) {
    State.Queue.push_back(WindowMessage{0, MsgQuit, static_cast<std::uintptr_t>(exitCode), 0});
}

std::int32_t DefWindowProc(Handle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
}

void SetTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs) {
    if (window != WindowToken) return;
    const std::uint32_t due = GetTickCount() + intervalMs;
    for (Timer& timer : State.Timers)
        if (timer.Id == id) { // setting an identifier again restarts it
            timer.Interval = intervalMs;
            timer.Due = due;
            return;
        }
    State.Timers.push_back(Timer{window, id, intervalMs, due});
}

std::uint32_t GetTickCount() {
    if (State.Settings.FixedFrameTime != 0)
        return State.ClockOffset + State.Presented * State.Settings.FixedFrameTime;
    return State.ClockOffset + static_cast<std::uint32_t>(SDL_GetTicks64());
}

void SetClockOffset(std::uint32_t offset) {
    State.ClockOffset = offset;
}

void SetCapture(Handle window) {
    if (window == WindowToken && State.Window && !ScriptRunning()) SDL_CaptureMouse(SDL_TRUE);
}

void ReleaseCapture() {
    if (State.Window && !ScriptRunning()) SDL_CaptureMouse(SDL_FALSE);
}

void GetCursorPosExact(double& x, double& y) {
    int windowX = State.PointerX, windowY = State.PointerY;
    if (!ScriptRunning() && State.Window) {
        // The global position minus the window's origin: valid outside the window too.
        int globalX = 0, globalY = 0, originX = 0, originY = 0;
        SDL_GetGlobalMouseState(&globalX, &globalY);
        SDL_GetWindowPosition(State.Window, &originX, &originY);
        windowX = globalX - originX;
        windowY = globalY - originY;
    }
    x = ScreenX(windowX);
    y = ScreenY(windowY);
}

void GetCursorPos(int& x, int& y) {
    double exactX = 0, exactY = 0;
    GetCursorPosExact(exactX, exactY);
    x = static_cast<int>(std::floor(exactX));
    y = static_cast<int>(std::floor(exactY));
}

void SetCursorPos(int x, int y) {
    const ScreenMapping& m = State.Mapping;
    State.PointerX = static_cast<int>(std::lround(m.Left + x * m.Scale));
    State.PointerY = static_cast<int>(std::lround(m.Top + y * m.Scale));
    if (!ScriptRunning() && State.Window) SDL_WarpMouseInWindow(State.Window, State.PointerX, State.PointerY);
}

void GetScreenViewport(int& x, int& y, int& width, int& height) {
    const ScreenMapping& m = State.Mapping;
    x = m.ViewX;
    y = m.ViewY;
    width = m.ViewWidth;
    height = m.ViewHeight;
}

void ToggleFullscreen() {
    if (!State.Window) return;
    const bool full = IsFullscreen();
    if (!full) SDL_GetWindowSize(State.Window, &State.WindowedWidth, &State.WindowedHeight);
    if (SDL_SetWindowFullscreen(State.Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    // Without a window manager SDL takes the full-screen size for the window's own; put it back.
    if (full && State.WindowedWidth > 0)
        SDL_SetWindowSize(State.Window, State.WindowedWidth, State.WindowedHeight);
    MatchWindowSystemGeometry();
    State.FollowWindow = true; // from now on the picture follows the window
    UpdateScreenMapping();
}

bool IsFullscreen() {
    return State.Window && (SDL_GetWindowFlags(State.Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                               SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool TakeScreenshotReport(ScreenshotReport& report) {
    if (!State.HaveReport) return false;
    report = State.Report;
    State.HaveReport = false;
    return true;
}

bool CanWarpPointer() {
    if (ScriptRunning() || !State.Window) return true; // the virtual pointer always moves
    const char* driver = SDL_GetCurrentVideoDriver();
    return !(driver && std::strcmp(driver, "wayland") == 0);
}

void TakePointerMotion(int& dx, int& dy) {
    dx = dy = 0;
    if (ScriptRunning() || !State.Window) return;
    SDL_GetRelativeMouseState(&dx, &dy);
}

void SetWindowText(Handle window, const std::string& text) {
    if (window == WindowToken && State.Window) SDL_SetWindowTitle(State.Window, text.c_str());
}

std::string GetWindowText(Handle window) {
    if (window != WindowToken || !State.Window) return {};
    return SDL_GetWindowTitle(State.Window);
}

void MessageBox(const std::string& text, const std::string& caption, Icon icon) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    if (DialogsSuppressed()) return;
    const Uint32 flags = icon == Icon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr);
}

void SetDialogsSuppressed(bool suppressed) {
    State.DialogsSuppressed = suppressed;
}

bool DialogsSuppressed() {
    if (State.DialogsSuppressed) return true;
    const char* env = std::getenv("DRASK_NO_DIALOGS");
    return env && std::strcmp(env, "1") == 0;
}

void TrimWorkingSet() {
    malloc_trim(0);
}

std::uint32_t PresentedFrames() {
    return State.Presented;
}

std::uint32_t FailedScreenshots() {
    return State.FailedScreenshots;
}

void Shutdown() {
    if (State.Context) SDL_GL_DeleteContext(State.Context);
    if (State.Window) SDL_DestroyWindow(State.Window);
    if (State.VideoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const bool suppressed = State.DialogsSuppressed;
    State = PlatformState{};
    State.DialogsSuppressed = suppressed;
}

} // namespace Platform
