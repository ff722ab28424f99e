// The pointer: capture, the cursor's visibility, its position in screen space (read and warped
// through the screen mapping), and mouse look's travel: recentring where the window system lets
// the pointer be moved, relative motion (with the pointer held in the window) where it does not.
// While a script runs the pointer is virtual: the script's moves and the engine's warps set it,
// and the real one is left alone.
#include "platform/Window.h"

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

namespace {
// The window pixel of screen position (x, y), where the pointer is to be put.
void AimPointer(int x, int y) {
    PlatformState& s = State();
    const ScreenMapping& m = s.Mapping;
    s.PointerX = static_cast<int>(std::lround(m.Left + x * m.Scale));
    s.PointerY = static_cast<int>(std::lround(m.Top + y * m.Scale));
}
} // namespace

void SetCursorPos(int x, int y) {
    PlatformState& s = State();
    AimPointer(x, y);
    if (!ScriptRunning() && s.Window) SDL_WarpMouseInWindow(s.Window, s.PointerX, s.PointerY);
}

bool CanWarpPointer() {
    if (ScriptRunning() || !State().Window) return true; // the virtual pointer always moves
    const char* driver = SDL_GetCurrentVideoDriver();
    return !(driver && std::strcmp(driver, "wayland") == 0);
}

namespace {
void ReadLookMotion(int centerX, int centerY, double& dx, double& dy) {
    PlatformState& s = State();
    dx = dy = 0;
    s.LookRead = true;
    // A recording's travel is replayed as it was read, whatever the window did meanwhile.
    if (ScriptRunning() && s.ScriptLookDue) {
        s.ScriptLookDue = false;
        s.DiscardLook = false;
        SetCursorPos(centerX, centerY);
        dx = s.ScriptLookX;
        dy = s.ScriptLookY;
        return;
    }
    // Another window's pointer is not ours to read or move.
    if (!ScriptRunning() && !s.Focused) return;
    const bool discard = s.DiscardLook;
    s.DiscardLook = false;
    int desktopX = 0, desktopY = 0, windowX = 0, windowY = 0;
    if (!ScriptRunning() && QueryX11Pointer(desktopX, desktopY, windowX, windowY)) {
        // Frame to frame, the travel is measured on the desktop from where the last warp put the
        // pointer, so a window that moves under a still pointer turns nothing. The first frame
        // after others that did not look (the menu) turns by the pointer's distance from the centre.
        // The warp moves the pointer back to the centre by the distance just read, not to a place:
        // it lands where this read saw it plus that distance, whatever the window does meanwhile,
        // and travel the player makes between the read and the warp stays on it for the next
        // frame to read (a warp to a place would wipe it out).
        const bool continued = s.LookReadBefore;
        const int lastX = s.WarpedX, lastY = s.WarpedY;
        AimPointer(centerX, centerY);
        if (!WarpX11PointerBy(s.PointerX - windowX, s.PointerY - windowY))
            SDL_WarpMouseInWindow(s.Window, s.PointerX, s.PointerY);
        s.WarpedX = desktopX - windowX + s.PointerX;
        s.WarpedY = desktopY - windowY + s.PointerY;
        ClampToX11Desktop(s.WarpedX, s.WarpedY);
        if (discard) return;
        if (continued) {
            dx = (desktopX - lastX) / s.Mapping.Scale;
            dy = (desktopY - lastY) / s.Mapping.Scale;
        } else {
            dx = ScreenX(windowX) - centerX;
            dy = ScreenY(windowY) - centerY;
        }
        return;
    }
    if (CanWarpPointer()) {
        double x = 0, y = 0;
        GetCursorPosExact(x, y);
        SetCursorPos(centerX, centerY);
        if (discard) return;
        dx = x - centerX;
        dy = y - centerY;
        return;
    }
    // Relative motion: the pointer stays where the player left it, held in the window, so the
    // first frame that holds it has no travel to read yet.
    const bool holding = s.PointerHeld;
    if (!holding) {
        SDL_SetRelativeMouseMode(SDL_TRUE);
        s.PointerHeld = true;
    }
    const double travelX = s.RelativeX, travelY = s.RelativeY;
    s.RelativeX = s.RelativeY = 0;
    if (discard || !holding) return;
    dx = travelX / s.Mapping.Scale;
    dy = travelY / s.Mapping.Scale;
}

} // namespace

void TakeLookMotion(int centerX, int centerY, double& dx, double& dy) {
    PlatformState& s = State();
    ReadLookMotion(centerX, centerY, dx, dy);
    s.LookRecorded = true;
    s.RecordedLookX = dx;
    s.RecordedLookY = dy;
}

bool TakeRecordedLook(double& dx, double& dy) {
    PlatformState& s = State();
    const bool read = s.LookRecorded;
    dx = s.RecordedLookX;
    dy = s.RecordedLookY;
    s.LookRecorded = false;
    return read;
}

void WindowPixelOf(int screenX, int screenY, int& windowX, int& windowY) {
    const ScreenMapping& m = State().Mapping;
    // Rounded up: the pixel whose mapping, rounded down, gives the screen position back.
    windowX = static_cast<int>(std::ceil(m.Left + screenX * m.Scale));
    windowY = static_cast<int>(std::ceil(m.Top + screenY * m.Scale));
}

void ReleasePointerHold() {
    PlatformState& s = State();
    if (!s.Window || ScriptRunning()) return;
    SDL_CaptureMouse(SDL_FALSE);
    if (s.PointerHeld) SDL_SetRelativeMouseMode(SDL_FALSE);
    s.PointerHeld = false;
}

void PointerFrameEnded() {
    PlatformState& s = State();
    // The menu, or any frame without mouse look, gives the pointer back to the player.
    if (s.PointerHeld && !s.LookRead) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        s.PointerHeld = false;
    }
    s.LookReadBefore = s.LookRead;
    s.LookRead = false;
    s.ScriptLookDue = false; // a frame that did not look leaves its recorded travel unread
    s.DiscardLook = false;
}

} // namespace Platform
