// Mouse look where the window system refuses to move the pointer (Wayland): the relative motion of
// SDL's events, in screen pixels, with the pointer held in the window only while mouse look reads
// it. Run beside a compositor of its own (scripts/own-sway.sh) with SDL's Wayland driver; the
// compositor has no pointer device, so the motion is pushed as SDL events.
#include "platform/Messages.h"
#include "platform/Options.h"
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

std::int32_t IgnoreMessages(Platform::Handle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
}

void PushMotion(int xrel, int yrel) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 400;
    event.motion.y = 300;
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushWindowEvent(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(id);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void Drain() {
    Platform::WindowMessage message;
    while (Platform::PeekMessage(message)) {}
}

class WaylandLook : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        Platform::SetDialogsSuppressed(true);
        Platform::Options options;
        options.Video.Scale = GetParam();
        Platform::Configure(options);
        ASSERT_TRUE(Platform::RegisterWindowClass("DraskWaylandLook", IgnoreMessages));
        Window = Platform::CreateEngineWindow("DraskWaylandLook", "wayland look", 0, 0, 800, 600);
        ASSERT_NE(Window, 0u) << "no window on the compositor: " << SDL_GetError();
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "wayland");
        Dc = Platform::GetDeviceContext(Window);
        const int format = Platform::ChoosePixelFormat(Dc, 16, 16, true);
        ASSERT_TRUE(Platform::SetPixelFormat(Dc, format));
        Rc = Platform::CreateGLContext(Dc);
        ASSERT_NE(Rc, 0u) << SDL_GetError();
        ASSERT_TRUE(Platform::MakeCurrent(Dc, Rc));
        Platform::ShowEngineWindow(Window);
        // The compositor's news of the new window (configure, size) before the cases' own events.
        for (int frame = 0; frame < 3; ++frame) {
            Drain();
            Platform::SwapBuffers(Dc);
        }
    }
    void TearDown() override {
        Platform::MakeCurrent(Dc, 0);
        Platform::DeleteGLContext(Rc);
        Platform::ReleaseDeviceContext(Window, Dc);
        Platform::DestroyEngineWindow(Window);
        Platform::UnregisterWindowClass("DraskWaylandLook");
        Platform::Configure(Platform::Options{});
    }
    // One game frame's mouse look, then the frame presented.
    void Look(double& dx, double& dy) {
        Drain();
        Platform::TakeLookMotion(400, 300, dx, dy);
        Platform::SwapBuffers(Dc);
    }
    Platform::Handle Window = 0, Dc = 0, Rc = 0;
};

TEST_P(WaylandLook, RelativeMotionTurnsByScreenPixelsWhileThePointerIsHeld) {
    ASSERT_FALSE(Platform::CanWarpPointer());
    int x = 0, y = 0, width = 0, height = 0;
    Platform::GetScreenViewport(x, y, width, height);
    const double scale = width / 800.0; // window pixels per screen pixel (no high-density output)
    ASSERT_EQ(scale, GetParam()) << "the window opened at its scale";

    // Motion in the menu is not the game's: the first frame that holds the pointer reads nothing.
    PushMotion(120, 40);
    double dx = -1, dy = -1;
    Look(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_TRUE(SDL_GetRelativeMouseMode()) << "held while mouse look reads it";

    PushMotion(30, -12);
    PushMotion(20, 2);
    Look(dx, dy);
    EXPECT_DOUBLE_EQ(dx, 50 / scale);
    EXPECT_DOUBLE_EQ(dy, -10 / scale);
    PushMotion(1, 0);
    Look(dx, dy);
    EXPECT_DOUBLE_EQ(dx, 1 / scale) << "a single pixel keeps its fraction";

    // A frame without mouse look (the menu) lets the pointer go.
    Drain();
    Platform::SwapBuffers(Dc);
    EXPECT_FALSE(SDL_GetRelativeMouseMode());

    // Focus lost: let go, and nothing is read; back: held again from a frame that reads nothing.
    Look(dx, dy);
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushMotion(40, 40);
    Look(dx, dy);
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushMotion(40, 40);
    Look(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    PushMotion(-16, 8);
    Look(dx, dy);
    EXPECT_DOUBLE_EQ(dx, -16 / scale);
    EXPECT_DOUBLE_EQ(dy, 8 / scale);
}

INSTANTIATE_TEST_SUITE_P(Scales, WaylandLook, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Scale" + std::to_string(info.param);
                         });

} // namespace
