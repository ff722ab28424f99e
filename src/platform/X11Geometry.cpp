// The one place that speaks to X directly. Full screen on X is a request to the window manager;
// on a bare X server (no manager) nobody acts on it and the window keeps its old size while SDL
// reports the new one. This gives the X window the geometry SDL reports, which a window manager
// would have given it anyway; a window a manager has framed is left to the manager. It also reads
// the pointer from the server itself, on the desktop and against the window as it is now: a
// window manager moves a window (an animation, a restore) without telling the window each step.
#include "platform/PlatformState.h"

#include <algorithm>

#include <SDL_syswm.h>
#include <X11/Xlib.h> // last: its macros (None, Bool, Status) would spoil later headers

namespace Platform {
namespace {

bool X11Window(::Display*& display, ::Window& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!State().Window || !SDL_GetWindowWMInfo(State().Window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    window = info.info.x11.window;
    return true;
}

} // namespace

bool QueryX11Pointer(int& desktopX, int& desktopY, int& windowX, int& windowY) {
    ::Display* display = nullptr;
    ::Window window = 0;
    if (!X11Window(display, window)) return false;
    ::Window root = 0, child = 0;
    unsigned buttons = 0;
    return XQueryPointer(display, window, &root, &child, &desktopX, &desktopY, &windowX, &windowY, &buttons);
}

bool WarpX11PointerBy(int dx, int dy) {
    ::Display* display = nullptr;
    ::Window window = 0;
    if (!X11Window(display, window)) return false;
    // No source window: the move is relative to the pointer's position at the server.
    XWarpPointer(display, 0, 0, 0, 0, 0, 0, dx, dy);
    XFlush(display);
    return true;
}

void ClampToX11Desktop(int& desktopX, int& desktopY) {
    ::Display* display = nullptr;
    ::Window window = 0;
    if (!X11Window(display, window)) return;
    // The server keeps the pointer on the root window, so a warp past its edge stops there.
    XWindowAttributes root{};
    if (!XGetWindowAttributes(display, DefaultRootWindow(display), &root)) return;
    desktopX = std::clamp(desktopX, 0, std::max(0, root.width - 1));
    desktopY = std::clamp(desktopY, 0, std::max(0, root.height - 1));
}

void MatchWindowSystemGeometry() {
    SDL_Window* const sdlWindow = State().Window;
    ::Display* display = nullptr;
    ::Window window = 0;
    if (!X11Window(display, window)) return;
    // A window manager's frame holds the window: the manager acts on full screen itself, and the
    // window's coordinates are then the frame's, not the desktop's.
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned childCount = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &childCount)) return;
    if (children) XFree(children);
    if (parent != root) return;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return;
    int width = 0, height = 0, x = attributes.x, y = attributes.y;
    SDL_GetWindowSize(sdlWindow, &width, &height);
    SDL_Rect bounds{};
    if (IsFullscreen() && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(sdlWindow), &bounds) == 0) {
        x = bounds.x;
        y = bounds.y;
    }
    if (attributes.width == width && attributes.height == height && attributes.x == x && attributes.y == y)
        return;
    XMoveResizeWindow(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

} // namespace Platform
