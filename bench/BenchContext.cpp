/*
 * Takes a window class through window, device context and pixel format to a current GL context,
 * each step using the one before, and returns false at the first failed check.
 */
#include "BenchContext.h"

#include "platform/Window.h"

namespace {
// Answers every message with 0 and acts on none.
std::int32_t NoProc(Platform::Handle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
}
} // namespace

bool OpenBenchContext(const char* className, const char* title) {
    // Set first, so it already holds if a later step fails.
    Platform::SetDialogsSuppressed(true);
    if (!Platform::RegisterWindowClass(className, NoProc)) return false;
    const Platform::Handle window = Platform::CreateEngineWindow(className, title, 0, 0, 800, 600);
    if (!window) return false;
    const Platform::Handle dc = Platform::GetDeviceContext(window);
    const int format = Platform::ChoosePixelFormat(dc, 16, 16, true);
    // A format of 0 counts as failure; the format is set before the context is created from `dc`.
    if (!format || !Platform::SetPixelFormat(dc, format)) return false;
    const Platform::Handle rc = Platform::CreateGLContext(dc);
    return rc && Platform::MakeCurrent(dc, rc);
}
