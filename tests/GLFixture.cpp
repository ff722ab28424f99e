// Shared test window: one per test program.
#include "GLFixture.h"

#include "platform/Window.h"

#include <GL/gl.h>
#include <cstdlib>

namespace {
// Gives drawing tests one 800 x 600 window with a current OpenGL context and a known GL state
// before each test. EnsureTestContext sets Window and Opened after its last step has worked, so
// TestWindow gives 0 until then and later calls return at once. ReadPixel reads back what a test
// drew, and Near compares it with some slack for rounding.
std::int32_t TestProc(Platform::Handle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
}

bool Opened = false;
Platform::Handle Window = 0;
} // namespace

Platform::Handle TestWindow() {
    return Window;
}

bool EnsureTestContext() {
    if (Opened) return true;
    Platform::SetDialogsSuppressed(true);
    if (!Platform::RegisterWindowClass("DraskTest", TestProc)) return false;
    const Platform::Handle window = Platform::CreateEngineWindow("DraskTest", "drask tests", 0, 0, 800, 600);
    if (!window) return false;
    const Platform::Handle dc = Platform::GetDeviceContext(window);
    const int format = Platform::ChoosePixelFormat(dc, 16, 16, true);
    // The pixel format has to be set on the device context before a GL context can be made from
    // it.
    if (!format || !Platform::SetPixelFormat(dc, format)) return false;
    const Platform::Handle rc = Platform::CreateGLContext(dc);
    if (!rc || !Platform::MakeCurrent(dc, rc)) return false;
    Platform::ShowEngineWindow(window);
    Window = window;
    Opened = true;
    return true;
}

void GLTest::SetUpTestSuite() {
    ASSERT_TRUE(EnsureTestContext()) << "no OpenGL window (is DISPLAY set?)";
}

void GLTest::SetUp() {
    ASSERT_TRUE(EnsureTestContext());
    glViewport(0, 0, 800, 600);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

Rgb GLTest::ReadPixel(int x, int y) {
    unsigned char pixel[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // OpenGL counts rows from the bottom, so y is turned over: y = 0 reads row 599 and y = 599
    // reads row 0.
    glReadPixels(x, 600 - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return Rgb{pixel[0], pixel[1], pixel[2]};
}

bool GLTest::Near(Rgb actual, Rgb expected, int tolerance) {
    return std::abs(actual.R - expected.R) <= tolerance && std::abs(actual.G - expected.G) <= tolerance &&
           std::abs(actual.B - expected.B) <= tolerance;
}
