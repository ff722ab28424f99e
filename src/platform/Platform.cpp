// SDL2 backend of the window-system layer: one window, one GL context, a message queue fed by
// SDL events, timers and the automation script, and the clock that frame timing reads.
#include "platform/Platform.h"

#include "platform/KeyMap.h"
#include "platform/Screenshot.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::size_t NextScriptEvent = 0;
    std::uint32_t ScriptQueuedFor = 0; // frame whose script events are already queued
    int PointerX = 0, PointerY = 0;    // the virtual pointer while a script runs
};

PlatformState State;

bool Fails(Step step) {
    return State.Faults[static_cast<int>(step)];
}

bool ScriptRunning() {
    return State.Settings.HasScript;
}

std::intptr_t PackPosition(int x, int y) {
    // Unsigned 16-bit fields: a captured pointer left of the window arrives near 65535.
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                                      ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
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
        else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            Queue(MsgSize, 0, PackPosition(event.window.data1, event.window.data2));
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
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
        Queue(MsgMouseMove, 0, PackPosition(event.motion.x, event.motion.y));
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
        if (id != MsgNone) Queue(id, 0, PackPosition(event.button.x, event.button.y));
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
            message.LongParam = PackPosition(State.PointerX, State.PointerY);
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
    State.Window = SDL_CreateWindow(title, x, y, width, height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!State.Window) return 0;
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
    SDL_RaiseWindow(State.Window);
    SDL_SetWindowInputFocus(State.Window);
}

void SwapBuffers(Handle dc) {
    if (dc != DeviceContextToken || !State.Window) return;
    const std::uint32_t frame = State.Presented + 1;
    for (const Screenshot& shot : State.Settings.Screenshots)
        if (shot.Frame == frame) WriteScreenshot(shot.File);
    SDL_GL_SwapWindow(State.Window);
    State.Presented = frame;
    if (State.Settings.QuitAfterFrame != 0 && frame == State.Settings.QuitAfterFrame) PostQuitMessage(0);
}

void* GetGLProcAddress(const char* name) {
    return State.VideoStarted ? SDL_GL_GetProcAddress(name) : nullptr;
}

bool PeekMessage(WindowMessage& message) {
    PumpEvents();
    if (State.Queue.empty()) QueueScriptEvents();
    if (State.Queue.empty()) QueueDueTimers();
    if (State.Queue.empty()) return false;
    message = State.Queue.front();
    State.Queue.pop_front();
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

void GetCursorPos(int& x, int& y) {
    if (ScriptRunning() || !State.Window) {
        x = State.PointerX;
        y = State.PointerY;
        return;
    }
    // The global position minus the window's origin: valid outside the window too.
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(State.Window, &windowX, &windowY);
    x = globalX - windowX;
    y = globalY - windowY;
}

void SetCursorPos(int x, int y) {
    State.PointerX = x;
    State.PointerY = y;
    if (!ScriptRunning() && State.Window) SDL_WarpMouseInWindow(State.Window, x, y);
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

void Shutdown() {
    if (State.Context) SDL_GL_DeleteContext(State.Context);
    if (State.Window) SDL_DestroyWindow(State.Window);
    if (State.VideoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const bool suppressed = State.DialogsSuppressed;
    State = PlatformState{};
    State.DialogsSuppressed = suppressed;
}

} // namespace Platform
