// The main loop and the window life cycle against a real window (Xvfb in CI), with a fixed
// clock and scripted input so every frame is predictable.
#include "platform/Clock.h"
#include "platform/Faults.h"
#include "platform/Options.h"
#include "platform/Script.h"
#include "platform/Window.h"
#include "render/GLState.h"
#include "shell/Shell.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

std::function<void()> OnFrame;
int FramesRendered = 0;

void TestStartup() {
    InitGLState();
}
void TestFrame() {
    ++FramesRendered;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    if (OnFrame) OnFrame();
    EndFrame();
}

class MainLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetShellState();
        SetEngineHooks(EngineHooks{TestStartup, TestFrame});
        Platform::SetDialogsSuppressed(true);
        Platform::ClearFaults();
        Platform::SetClockOffset(0);
        FramesRendered = 0;
        OnFrame = nullptr;
    }
    void TearDown() override {
        OnFrame = nullptr;
        Platform::ClearFaults();
        Platform::SetClockOffset(0);
        Platform::Configure(Platform::Options{});
    }
    static Platform::Options Fixed(std::uint32_t frameTime, std::uint32_t frames,
                                   const std::string& script = "") {
        Platform::Options options;
        options.NoDialogs = true;
        options.FixedFrameTime = frameTime;
        options.QuitAfterFrame = frames;
        std::string error;
        if (!script.empty()) {
            EXPECT_TRUE(Platform::ParseScript(script, "test", options.Script, error)) << error;
            options.HasScript = true;
        }
        return options;
    }
};

TEST_F(MainLoop, TitleShowsFramesPerSecondAfterOneSecond) {
    // 10 ms per frame: the one-second timer is due after frame 100.
    Platform::Configure(Fixed(10, 105));
    std::vector<std::string> titles;
    OnFrame = [&] { titles.push_back(Platform::GetWindowText(Shell().EngineWindow)); };
    ASSERT_TRUE(RunMainLoop());
    ASSERT_EQ(titles.size(), 105u);
    EXPECT_EQ(titles.front(), "Drask 3D Engine Alpha 0.0.3");
    EXPECT_EQ(titles[99], "Drask 3D Engine Alpha 0.0.3");
    EXPECT_EQ(titles[100], "Drask 3D Engine Alpha 0.0.3   [100 FPS]");
    EXPECT_EQ(Shell().FrameCount, 5); // counting restarted before frame 101
}

TEST_F(MainLoop, EveryWaitingMessageIsHandledBeforeTheFrame) {
    const char* script =
        "3 keydown A\n3 keydown D\n3 mousemove -5 700\n3 buttondown left\n3 buttondown right\n";
    Platform::Configure(Fixed(16, 4, script));
    struct Seen {
        bool A, D;
        float X, Y;
        int Button;
    };
    std::vector<Seen> seen;
    OnFrame = [&] {
        const InputState& in = Input();
        seen.push_back(Seen{in.KeyState['A'], in.KeyState['D'], in.MouseX, in.MouseY, in.MouseButton});
    };
    ASSERT_TRUE(RunMainLoop());
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FALSE(seen[1].A);
    EXPECT_EQ(seen[1].Button, -1);
    // All five messages of frame 3 arrived before it was drawn; a position left of the window
    // arrives as a large unsigned value, as a captured pointer does.
    EXPECT_TRUE(seen[2].A);
    EXPECT_TRUE(seen[2].D);
    EXPECT_EQ(seen[2].X, 65531.0f);
    EXPECT_EQ(seen[2].Y, 700.0f);
    EXPECT_EQ(seen[2].Button, 2);
}

TEST_F(MainLoop, APressReleasedBeforeTheNextFrameIsSeenByThatFrameOnly) {
    // Frame 3: Space and a left click, each pressed and released before the frame. Frame 5: W
    // pressed, released before frame 6 after frame 5 saw it.
    const char* script = "3 keydown space\n3 keyup space\n3 buttondown left\n3 buttonup left\n"
                         "5 keydown W\n6 keyup W\n";
    Platform::Configure(Fixed(16, 7, script));
    std::vector<bool> space, w;
    std::vector<int> button;
    OnFrame = [&] {
        space.push_back(Input().KeyState[' ']);
        w.push_back(Input().KeyState['W']);
        button.push_back(Input().MouseButton);
    };
    ASSERT_TRUE(RunMainLoop());
    ASSERT_EQ(space.size(), 7u);
    EXPECT_EQ(space, (std::vector<bool>{false, false, true, false, false, false, false}));
    EXPECT_EQ(button, (std::vector<int>{-1, -1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(w, (std::vector<bool>{false, false, false, false, true, false, false}));
}

TEST_F(MainLoop, ARecordingsFrameTimesAndLookTravelAreWhatItsFramesRead) {
    // Frames 3 and 5 carry recorded times over the fixed 10 ms (5 beyond the game's cap, which is
    // the game's to apply); frame 4 looks with a recorded travel while the script's pointer lies
    // elsewhere, and frame 6 looks without one: the pointer's own travel again.
    const char* script = "3 frametime 27\n4 mousemove 10 10\n4 look 0.25 -3.5\n5 frametime 250\n"
                         "6 mousemove 403 290\n";
    Platform::Configure(Fixed(10, 6, script));
    std::vector<float> times;
    std::vector<std::pair<double, double>> looks;
    OnFrame = [&] {
        times.push_back(Shell().FrameTime);
        const std::size_t frame = times.size();
        if (frame == 4 || frame == 6) {
            double dx = 0, dy = 0;
            Platform::TakeLookMotion(400, 300, dx, dy);
            looks.emplace_back(dx, dy);
        }
    };
    ASSERT_TRUE(RunMainLoop());
    EXPECT_EQ(times, (std::vector<float>{0, 10, 27, 10, 250, 10}));
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0], std::make_pair(0.25, -3.5));
    EXPECT_EQ(looks[1], std::make_pair(3.0, -10.0));
}

TEST_F(MainLoop, FrameTimeStaysSmallAcrossTheClockWrap) {
    Platform::Configure(Fixed(16, 8));
    Platform::SetClockOffset(0xFFFFFFFFu - 40); // wraps between frames 2 and 3
    std::vector<float> frameTimes;
    OnFrame = [&] { frameTimes.push_back(Shell().FrameTime); };
    ASSERT_TRUE(RunMainLoop());
    EXPECT_EQ(Shell().FrameTime, 16.0f);
    ASSERT_EQ(frameTimes.size(), 8u);
    EXPECT_EQ(frameTimes[0], 0.0f); // nothing measured before the first frame
    for (std::size_t i = 1; i < frameTimes.size(); ++i)
        EXPECT_EQ(frameTimes[i], 16.0f) << "frame " << i + 1;
}

TEST_F(MainLoop, QuitFromInsideAFrameEndsTheLoopAfterThatFrame) {
    Platform::Configure(Fixed(16, 0));
    OnFrame = [] {
        if (FramesRendered == 3) Shell().QuitRequested = true;
    };
    ASSERT_TRUE(RunMainLoop());
    EXPECT_EQ(FramesRendered, 3);
    EXPECT_EQ(Shell().FrameTime, 16.0f); // the last frame is still measured
    EXPECT_EQ(Shell().EngineWindow, 0u);
}

TEST_F(MainLoop, CloseEndsTheLoopWithoutAnotherFrame) {
    Platform::Configure(Fixed(16, 0, "4 close\n"));
    ASSERT_TRUE(RunMainLoop());
    EXPECT_EQ(FramesRendered, 3);
}

TEST_F(MainLoop, EachOpeningFailureShowsItsMessageAfterTheRelease) {
    const struct {
        Platform::Step Step;
        const char* Messages;
    } cases[] = {
        {Platform::Step::RegisterClass, "Error: Failed to register the window class!\n"},
        {Platform::Step::CreateWindow, "Error: Unable to create window!\n"},
        {Platform::Step::GetDC, "Error: Unable to get a device context!\n"},
        {Platform::Step::ChoosePixelFormat, "Error: Unable to find a suitable pixel format\n"},
        {Platform::Step::SetPixelFormat, "Error: Unable to set the pixel format\n"},
        {Platform::Step::CreateContext, "Error: Unable to create an OpenGL rendering context\n"},
        {Platform::Step::MakeCurrent, "Error: Unable to activate OpenGL rendering context\n"},
    };
    for (const auto& c : cases) {
        Platform::ClearFaults();
        Platform::SetFault(c.Step, true);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(RunMainLoop());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Messages);
        EXPECT_EQ(FramesRendered, 0);
        // Whatever was created before the failing step is gone again.
        EXPECT_EQ(Shell().EngineWindow, 0u);
        EXPECT_EQ(Shell().EngineRC, 0u);
    }
    // A later opening works: nothing was left registered or half-open.
    Platform::ClearFaults();
    Platform::Configure(Fixed(16, 1));
    EXPECT_TRUE(RunMainLoop());
}

TEST_F(MainLoop, ReleaseFailuresAreEachReportedAndTheRestStillRuns) {
    Platform::Configure(Fixed(16, 1));
    ASSERT_TRUE(OpenEngineWindow(800, 600));
    for (Platform::Step step :
         {Platform::Step::ReleaseCurrent, Platform::Step::DeleteContext, Platform::Step::ReleaseDC,
          Platform::Step::DestroyWindow, Platform::Step::UnregisterClass})
        Platform::SetFault(step, true);
    const ShellState held = Shell();
    testing::internal::CaptureStderr();
    CloseEngineWindow();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Release of DC and RC failed!\n"
                                                      "Error: Release of rendering context failed!\n"
                                                      "Error: Release of device context failed!\n"
                                                      "Error: Unable to destroy window!\n"
                                                      "Error: Unable to unregister window class!\n");
    EXPECT_EQ(Shell().EngineRC, 0u);
    EXPECT_EQ(Shell().EngineDC, 0u);
    EXPECT_EQ(Shell().EngineWindow, 0u);
    // Really release what the faults held on to, so later tests start clean. Step by step, as
    // the shell would have: ending the whole video system instead unloads the GL driver, and
    // what the driver keeps until then would show as a leak of an unknown module.
    Platform::ClearFaults();
    EXPECT_TRUE(Platform::MakeCurrent(held.EngineDC, 0));
    EXPECT_TRUE(Platform::DeleteGLContext(held.EngineRC));
    EXPECT_TRUE(Platform::ReleaseDeviceContext(held.EngineWindow, held.EngineDC));
    EXPECT_TRUE(Platform::DestroyEngineWindow(held.EngineWindow));
    EXPECT_TRUE(Platform::UnregisterWindowClass(EngineClassName));
}

TEST_F(MainLoop, InitialProjectionGuardsAZeroHeight) {
    Platform::Configure(Fixed(16, 1));
    ASSERT_TRUE(OpenEngineWindow(800, 600));
    ApplyWindowSize(800, 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], 1);
    GLfloat projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // 45 degrees vertical: f = 1 / tan(22.5); the x scale is f / aspect with aspect 800.
    EXPECT_NEAR(projection[5], 2.4142135f, 1e-5f);
    EXPECT_NEAR(projection[0], 2.4142135f / 800.0f, 1e-7f);
    CloseEngineWindow();
}

} // namespace
