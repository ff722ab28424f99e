// Opening and closing the one window with its OpenGL context, with a message for every step
// that fails.
#include "shell/Shell.h"

#include "platform/Messages.h"
#include "platform/Window.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {
constexpr int RequestedColourBits = 16;
constexpr int RequestedDepthBits = 16;
// The projection the window starts with; the first frame replaces it with the game's.
constexpr double StartFieldOfView = 45.0;
constexpr double StartNearPlane = 1.0;
constexpr double StartFarPlane = 100.0;

// Runs the release sequence first, then reports: the order the user sees them in.
bool FailOpen(const char* message) {
    // Works after a failure at any step, because closing skips each handle that is still zero.
    CloseEngineWindow();
    ShowError(message);
    return false;
}
} // namespace

void ShowError(const std::string& text) {
    Platform::MessageBox(text, "Error", Platform::Icon::Error);
}

bool OpenEngineWindow(std::int32_t width, std::int32_t height) {
    ShellState& shell = Shell();
    if (!Platform::RegisterWindowClass(EngineClassName, EngineWindowProc)) {
        // Returns directly: FailOpen would try to unregister a class that never got registered and
        // show a second error.
        ShowError("Failed to register the window class!");
        return false;
    }
    // The menu draws its own cursor.
    Platform::ShowSystemCursor(false);

    shell.EngineWindow = Platform::CreateEngineWindow(EngineClassName, EngineTitle, 0, 0, width, height);
    if (!shell.EngineWindow) return FailOpen("Unable to create window!");
    shell.EngineDC = Platform::GetDeviceContext(shell.EngineWindow);
    if (!shell.EngineDC) return FailOpen("Unable to get a device context!");
    const int format =
        Platform::ChoosePixelFormat(shell.EngineDC, RequestedColourBits, RequestedDepthBits, true);
    if (format == 0) return FailOpen("Unable to find a suitable pixel format");
    if (!Platform::SetPixelFormat(shell.EngineDC, format)) return FailOpen("Unable to set the pixel format");
    // The pixel format has to be set on the device context before this, since the context is
    // created to match it.
    shell.EngineRC = Platform::CreateGLContext(shell.EngineDC);
    if (!shell.EngineRC) return FailOpen("Unable to create an OpenGL rendering context");
    if (!Platform::MakeCurrent(shell.EngineDC, shell.EngineRC))
        return FailOpen("Unable to activate OpenGL rendering context");
    Platform::ShowSystemCursor(false); // the video system exists now, so hiding takes effect

    // The optional hook runs with the context already current, so it can make OpenGL calls, and
    // before the window is shown.
    if (shell.Hooks.StartupInit) shell.Hooks.StartupInit();
    Platform::SetTimer(shell.EngineWindow, FpsTimerId, FpsTimerInterval);
    Platform::ShowEngineWindow(shell.EngineWindow);
    ApplyWindowSize(width, height);
    return true;
}

// Releases in the reverse order of opening. A step that fails is reported, but the rest still run,
// and each handle is zeroed so that a later call skips it. The class is unregistered every time,
// whatever the handles hold.
void CloseEngineWindow() {
    ShellState& shell = Shell();
    if (shell.EngineRC) {
        // Detaches the context from this thread before it is deleted.
        if (!Platform::MakeCurrent(shell.EngineDC, 0)) ShowError("Release of DC and RC failed!");
        if (!Platform::DeleteGLContext(shell.EngineRC)) ShowError("Release of rendering context failed!");
        shell.EngineRC = 0;
    }
    if (shell.EngineDC) {
        // Needs the window handle, so it comes before the window is destroyed.
        if (!Platform::ReleaseDeviceContext(shell.EngineWindow, shell.EngineDC))
            ShowError("Release of device context failed!");
        shell.EngineDC = 0;
    }
    if (shell.EngineWindow) {
        if (!Platform::DestroyEngineWindow(shell.EngineWindow)) ShowError("Unable to destroy window!");
        shell.EngineWindow = 0;
    }
    if (!Platform::UnregisterWindowClass(EngineClassName)) ShowError("Unable to unregister window class!");
}

// Needs a current OpenGL context. It resets both matrices, so anything loaded into them earlier is
// lost.
void ApplyWindowSize(std::int32_t width, std::int32_t height) {
    // Keeps the aspect ratio below from dividing by zero.
    if (height == 0) height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect ratio is width over height: 800 by 600 gives about 1.33.
    gluPerspective(StartFieldOfView, static_cast<double>(width) / static_cast<double>(height), StartNearPlane,
                   StartFarPlane);
    // Leaves the modelview matrix selected, so later matrix calls don't change the projection.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
