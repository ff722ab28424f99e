// The pointer: capture, the cursor's visibility, its position in screen space (read and warped
// through the screen mapping), and relative motion where warping is refused. While a script runs
// the pointer is virtual: the script's moves and the engine's warps set it, and the real one is
// left alone.
#include "platform/Platform.h"

#include "platform/PlatformState.h"

#include <cmath>
#include <cstring>

namespace Platform {

void ShowSystemCursor(bool show) {
    if (State().VideoStarted) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SetCapture(Handle window) {
    if (window == WindowToken && State().Window && !ScriptRunning()) SDL_CaptureMouse(SDL_TRUE);
}

void ReleaseCapture() {
    if (State().Window && !ScriptRunning()) SDL_CaptureMouse(SDL_FALSE);
}

void GetCursorPosExact(double& x, double& y) {
    const PlatformState& s = State();
    int windowX = s.PointerX, windowY = s.PointerY;
    if (!ScriptRunning() && s.Window) {
        // The global position minus the window's origin: valid outside the window too.
        int globalX = 0, globalY = 0, originX = 0, originY = 0;
        SDL_GetGlobalMouseState(&globalX, &globalY);
        SDL_GetWindowPosition(s.Window, &originX, &originY);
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
    PlatformState& s = State();
    const ScreenMapping& m = s.Mapping;
    s.PointerX = static_cast<int>(std::lround(m.Left + x * m.Scale));
    s.PointerY = static_cast<int>(std::lround(m.Top + y * m.Scale));
    if (!ScriptRunning() && s.Window) SDL_WarpMouseInWindow(s.Window, s.PointerX, s.PointerY);
}

bool CanWarpPointer() {
    if (ScriptRunning() || !State().Window) return true; // the virtual pointer always moves
    const char* driver = SDL_GetCurrentVideoDriver();
    return !(driver && std::strcmp(driver, "wayland") == 0);
}

void TakePointerMotion(int& dx, int& dy) {
    dx = dy = 0;
    if (ScriptRunning() || !State().Window) return;
    SDL_GetRelativeMouseState(&dx, &dy);
}

} // namespace Platform
