// The engine's one window: opening and closing it with its OpenGL context, presenting frames, the
// pointer over it, full screen, the title, message boxes and the working-set trim.
#pragma once

#include "platform/Handle.h"
#include "platform/Messages.h"
#include "platform/WindowPlacement.h"

#include <cstdint>
#include <string>

namespace Platform {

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
// The player's video options changed while the engine runs: the window is sized, placed and put
// in its mode as a start with them would open it, and the swap interval follows vsync.
void ApplyVideoOptions(const VideoOptions& video);

// Window title.
void SetWindowText(Handle window, const std::string& text);
std::string GetWindowText(Handle window);

// Message boxes: always written to standard error; the modal box only in interactive runs.
enum class Icon { Error, Information };
void MessageBox(const std::string& text, const std::string& caption, Icon icon);
void SetDialogsSuppressed(bool suppressed);
bool DialogsSuppressed();

// Returns freed heap pages to the system.
void TrimWorkingSet();

// Frames presented since the window opened (the screenshot and quit-after counters use it).
// Pictures of a presented frame are taken through platform/Screenshot.h.
std::uint32_t PresentedFrames();
// Screenshots of the command line that could not be written; each was reported on standard error.
std::uint32_t FailedScreenshots();

} // namespace Platform
