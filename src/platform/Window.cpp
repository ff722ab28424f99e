// The one window and its OpenGL context over SDL: opening and closing them step by step (each step
// can be made to fail for tests), showing, presenting frames, full screen, the title and GL entry
// points.
#include "platform/Window.h"

#include "platform/BitmapFont.h"
#include "platform/Faults.h"
#include "platform/PlatformState.h"
#include "platform/WindowPlacement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace Platform {
namespace {

bool Fails(Step step) {
    return State().Faults[static_cast<int>(step)];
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

// The displays as SDL reports them, for the window's placement.
std::vector<DisplayArea> Displays() {
    std::vector<DisplayArea> displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds{}, usable{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) break;
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
        displays.push_back(DisplayArea{Rect{bounds.x, bounds.y, bounds.w, bounds.h},
                                       Rect{usable.x, usable.y, usable.w, usable.h}});
    }
    return displays;
}

// A new or closed window starts with nothing held and the focus it was given.
void ResetWindowInput() {
    PlatformState& s = State();
    s.Focused = true;
    s.Minimised = false;
    s.DiscardLook = false;
    s.LookRead = s.LookReadBefore = false;
    s.PointerHeld = false;
    s.RelativeX = s.RelativeY = 0;
    std::fill(std::begin(s.RealKeysHeld), std::end(s.RealKeysHeld), false);
    std::fill(std::begin(s.ScriptKeysHeld), std::end(s.ScriptKeysHeld), false);
    s.RealButtonsHeld = 0;
    s.LastX = s.LastY = 0;
}

} // namespace

void SetFault(Step step, bool fail) {
    State().Faults[static_cast<int>(step)] = fail;
}
void ClearFaults() {
    for (bool& fault : State().Faults)
        fault = false;
}

bool RegisterWindowClass(const char* className, WindowProc proc) {
    if (Fails(Step::RegisterClass) || !proc || !className || !*className) return false;
    State().ClassName = className;
    State().Proc = proc;
    return true;
}

bool UnregisterWindowClass(const char* className) {
    if (Fails(Step::UnregisterClass) || State().ClassName != className) return false;
    State().ClassName.clear();
    State().Proc = nullptr;
    return true;
}

Handle CreateEngineWindow(const char* className, const char* title, int x, int y, int width, int height) {
    PlatformState& s = State();
    if (Fails(Step::CreateWindow) || s.ClassName != className || s.Window) return 0;
    if (!s.VideoStarted) {
        // The engine's own handlers turn SIGTERM, SIGHUP and SIGINT into an end-of-session
        // message: the loop then ends and releases the window in order instead of the process
        // dying mid-frame, and no signal is taken for the close button's question.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        WatchEndSignals();
        // The close button is one close request: without this, SDL adds a quit event of its own
        // for the last window, and a second request answers the question the first one asked.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
        s.VideoStarted = true;
        if (!RealVideoDriver()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            s.VideoStarted = false;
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
    const VideoOptions& video = s.Settings.Video;
    const WindowPlacement place = PlaceWindow(Displays(), video, x, y);
    if (!place.Warning.empty()) std::fprintf(stderr, "drask: warning: %s\n", place.Warning.c_str());
    // High-density displays get a drawable of their own pixels; the screen mapping follows it.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (video.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    s.Window = SDL_CreateWindow(title, place.X, place.Y, width * place.Scale, height * place.Scale, flags);
    if (!s.Window) return 0;
    s.WindowedWidth = width * place.Scale;
    s.WindowedHeight = height * place.Scale;
    UpdateScreenMapping();
    ResetWindowInput();
    s.Queue.clear();
    StartPads(); // after the queue is emptied: pads already connected arrive as connections
    s.Presented = 0;
    s.ScriptQueuedFor = 0;
    s.NextScriptEvent = 0;
    if (s.Proc) s.Proc(WindowToken, MsgCreate, 0, 0);
    return WindowToken;
}

bool DestroyEngineWindow(Handle window) {
    PlatformState& s = State();
    if (Fails(Step::DestroyWindow) || window != WindowToken || !s.Window) return false;
    StopPads();
    SDL_DestroyWindow(s.Window);
    s.Window = nullptr;
    s.Timers.clear();
    s.Queue.clear();
    ResetWindowInput();
    s.Mapping = ScreenMapping{};
    SetFontScale(1.0, false);
    return true;
}

Handle GetDeviceContext(Handle window) {
    if (Fails(Step::GetDC) || window != WindowToken || !State().Window) return 0;
    State().HaveDeviceContext = true;
    return DeviceContextToken;
}

bool ReleaseDeviceContext(Handle window, Handle dc) {
    PlatformState& s = State();
    if (Fails(Step::ReleaseDC) || window != WindowToken || dc != DeviceContextToken || !s.HaveDeviceContext)
        return false;
    s.HaveDeviceContext = false;
    s.FormatSet = false;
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
    State().FormatSet = true;
    return true;
}

Handle CreateGLContext(Handle dc) {
    PlatformState& s = State();
    if (Fails(Step::CreateContext) || dc != DeviceContextToken || !s.FormatSet || s.Context) return 0;
    s.Context = SDL_GL_CreateContext(s.Window);
    if (!s.Context) return 0;
    // Only when asked: without the setting the driver keeps its own choice, as it always did.
    if (s.Settings.Video.Vsync) SDL_GL_SetSwapInterval(1);
    SDL_GL_MakeCurrent(s.Window, nullptr); // current only once the caller asks
    return ContextToken;
}

bool MakeCurrent(Handle dc, Handle context) {
    PlatformState& s = State();
    if (context == 0) {
        if (Fails(Step::ReleaseCurrent) || !s.Window) return false;
        if (SDL_GL_MakeCurrent(s.Window, nullptr) != 0) return false;
        s.CurrentDC = 0;
        return true;
    }
    if (Fails(Step::MakeCurrent) || dc != DeviceContextToken || context != ContextToken || !s.Context)
        return false;
    if (SDL_GL_MakeCurrent(s.Window, s.Context) != 0) return false;
    s.CurrentDC = dc;
    return true;
}

bool DeleteGLContext(Handle context) {
    PlatformState& s = State();
    if (Fails(Step::DeleteContext) || context != ContextToken || !s.Context) return false;
    SDL_GL_DeleteContext(s.Context);
    s.Context = nullptr;
    return true;
}

Handle CurrentDeviceContext() {
    return State().CurrentDC;
}

void ShowEngineWindow(Handle window) {
    PlatformState& s = State();
    if (window != WindowToken || !s.Window) return;
    SDL_ShowWindow(s.Window);
    // Full screen takes effect when the window is shown.
    MatchWindowSystemGeometry();
    UpdateScreenMapping();
    SDL_RaiseWindow(s.Window);
    SDL_SetWindowInputFocus(s.Window);
}

void SwapBuffers(Handle dc) {
    PlatformState& s = State();
    if (dc != DeviceContextToken || !s.Window) return;
    const std::uint32_t frame = s.Presented + 1;
    CaptureAtSwap(frame);
    SDL_GL_SwapWindow(s.Window);
    s.Presented = frame;
    PointerFrameEnded();
    if (s.Settings.QuitAfterFrame != 0 && frame == s.Settings.QuitAfterFrame) PostQuitMessage(0);
}

void PresentLoadPicture() {
    PlatformState& s = State();
    if (s.Window) SDL_GL_SwapWindow(s.Window);
}

std::uint32_t PresentedFrames() {
    return State().Presented;
}

void* GetGLProcAddress(const char* name) {
    return State().VideoStarted ? SDL_GL_GetProcAddress(name) : nullptr;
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

void ToggleFullscreen() {
    PlatformState& s = State();
    if (!s.Window) return;
    const bool full = IsFullscreen();
    if (!full) SDL_GetWindowSize(s.Window, &s.WindowedWidth, &s.WindowedHeight);
    if (SDL_SetWindowFullscreen(s.Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    // Without a window manager SDL takes the full-screen size for the window's own; put it back.
    if (full && s.WindowedWidth > 0) SDL_SetWindowSize(s.Window, s.WindowedWidth, s.WindowedHeight);
    MatchWindowSystemGeometry();
    UpdateScreenMapping();
    WindowChanged();
}

void ApplyVideoOptions(const VideoOptions& video) {
    PlatformState& s = State();
    const VideoOptions before = s.Settings.Video;
    s.Settings.Video = video;
    if (!s.Window) return; // the window to come opens with them
    if (video.Vsync != before.Vsync && s.Context) SDL_GL_SetSwapInterval(video.Vsync ? 1 : 0);
    // Placed as at the start, on the display the window is asked onto; at the desktop's origin
    // the window opened at (0, 0) too.
    if (video.Scale != before.Scale || video.Display != before.Display) {
        const WindowPlacement place = PlaceWindow(Displays(), video, 0, 0);
        if (!place.Warning.empty()) std::fprintf(stderr, "drask: warning: %s\n", place.Warning.c_str());
        s.WindowedWidth = ScreenWidth * place.Scale;
        s.WindowedHeight = ScreenHeight * place.Scale;
        if (!IsFullscreen()) {
            SDL_SetWindowSize(s.Window, s.WindowedWidth, s.WindowedHeight);
            SDL_SetWindowPosition(s.Window, place.X, place.Y);
        }
    }
    if (video.Fullscreen != IsFullscreen()) ToggleFullscreen();
    MatchWindowSystemGeometry();
    UpdateScreenMapping();
    WindowChanged();
}

bool IsFullscreen() {
    SDL_Window* window = State().Window;
    return window &&
           (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SetWindowText(Handle window, const std::string& text) {
    if (window == WindowToken && State().Window) SDL_SetWindowTitle(State().Window, text.c_str());
}

std::string GetWindowText(Handle window) {
    if (window != WindowToken || !State().Window) return {};
    return SDL_GetWindowTitle(State().Window);
}

} // namespace Platform
