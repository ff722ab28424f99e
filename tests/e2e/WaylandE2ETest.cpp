// The engine on Wayland: a sway compositor of the test's own (scripts/own-sway.sh sets
// WAYLAND_DISPLAY), SDL's Wayland driver asked for by name. A script brings the game up and the
// picture is compared with the same run under X11 (the tests' Xvfb); then the compositor's own
// virtual keyboard (wtype) drives a run with no script.
#include "GameRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace {

// Pixels whose channels all lie within `tolerance` of the other picture's.
double Shared(const Picture& a, const Picture& b, int tolerance) {
    int same = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x) {
            int r1, g1, b1, r2, g2, b2;
            a.Pixel(x, y, r1, g1, b1);
            b.Pixel(x, y, r2, g2, b2);
            if (std::abs(r1 - r2) <= tolerance && std::abs(g1 - g2) <= tolerance &&
                std::abs(b1 - b2) <= tolerance)
                ++same;
        }
    return static_cast<double>(same) / (a.Width * a.Height);
}

TEST(WaylandE2E, ScriptedTheGameOpensAndDrawsWhatX11DrawsAndQuitsWithStatusZero) {
    ASSERT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr) << "run beside a compositor (scripts/own-sway.sh)";
    const std::string script = NewGameScript() + "6 keydown w\n12 keyup w\n8 mousemove 430 310\n";
    const std::string onWayland = TempFile("wayland.png"), onX11 = TempFile("x11.png");
    const GameRun wayland = RunGame(script, "--frames 16 --screenshot 15:" + onWayland, 16, DemoWorld(),
                                    "env -u DISPLAY SDL_VIDEODRIVER=wayland");
    EXPECT_EQ(wayland.Status, 0) << wayland.Stderr;
    EXPECT_EQ(wayland.FirstGameFrame(), 3u);
    EXPECT_FALSE(wayland.At(16).InMenu);
    const GameRun x11 = RunGame(script, "--frames 16 --screenshot 15:" + onX11, 16, DemoWorld(),
                                "env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11");
    ASSERT_EQ(x11.Status, 0) << x11.Stderr;
    // The same run: the same camera in every frame ...
    ASSERT_EQ(wayland.Trace.size(), x11.Trace.size());
    for (std::size_t i = 0; i < x11.Trace.size(); ++i) {
        EXPECT_EQ(wayland.Trace[i].Z, x11.Trace[i].Z) << "frame " << x11.Trace[i].Frame;
        EXPECT_EQ(wayland.Trace[i].Yaw, x11.Trace[i].Yaw) << "frame " << x11.Trace[i].Frame;
    }
    // ... and the same picture.
    const Picture a = ReadPicture(onWayland), b = ReadPicture(onX11);
    ASSERT_EQ(a.Width, 800);
    ASSERT_EQ(a.Height, 600);
    ASSERT_EQ(b.Width, 800);
    ASSERT_EQ(b.Height, 600);
    EXPECT_GT(Shared(a, b, 8), 0.99);
}

TEST(WaylandE2E, TheCompositorsKeyboardReachesTheEngine) {
    const std::string trace = TempFile("wayland_keys.csv"), out = TempFile("wayland_keys.out"),
                      err = TempFile("wayland_keys.err");
    const pid_t engine = Start({DRASK_BINARY, "--data", DemoWorld(), "--no-dialogs", "--trace", trace},
                               {"DISPLAY", "SDL_VIDEODRIVER=wayland", "XDG_CONFIG_HOME=" + ConfigHomeFolder(),
                                "XDG_DATA_HOME=" + DataHomeFolder()},
                               out, err);
    ASSERT_GT(engine, 0);
    ASSERT_TRUE(WaitForTrace(
        trace, "3 frames drawn", [](const auto& rows) { return rows.size() >= 3; },
        [&] { return ReadText(err); }));
    // Escape in the start menu ends the program. The virtual keyboard exists only while wtype
    // runs and the engine binds it when it next reads its events, so wtype waits a second
    // before the key, and the key is typed again until it is heard.
    bool ended = false;
    int status = 0;
    for (const auto deadline = Clock::now() + Patience; !ended && Clock::now() < deadline;) {
        EXPECT_EQ(std::system("timeout 30 wtype -s 1000 -k Escape -s 500"), 0);
        for (int i = 0; i < 40 && !ended; ++i) {
            ended = waitpid(engine, &status, WNOHANG) == engine;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (!ended) Stop(engine);
    ASSERT_TRUE(ended) << "Escape never reached the engine: " << ReadText(err);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(err);
}

// A double-density output: the window keeps its 800 x 600 size in the compositor's units, the
// picture is drawn with the output's own pixels (1600 x 1200) and its text rasterised at that
// size, the same picture as an X11 window at scale 2; the pointer still clicks at 800 x 600.
TEST(WaylandE2E, OnADoubleDensityOutputThePictureUsesTheOutputsPixels) {
    ASSERT_EQ(std::system("swaymsg -q output HEADLESS-1 scale 2"), 0);
    const std::string onWayland = TempFile("hidpi_wayland.png"), onX11 = TempFile("hidpi_x11.png");
    const GameRun wayland = RunGame(NewGameScript(), "--frames 4 --screenshot 1:" + onWayland, 16,
                                    DemoWorld(), "env -u DISPLAY SDL_VIDEODRIVER=wayland");
    EXPECT_EQ(std::system("swaymsg -q output HEADLESS-1 scale 1"), 0);
    EXPECT_EQ(wayland.Status, 0) << wayland.Stderr;
    EXPECT_EQ(wayland.FirstGameFrame(), 3u) << "New game clicked at its place on the 800 x 600 screen";
    const GameRun x11 = RunGame(NewGameScript(), "--set video.scale=2 --frames 1 --screenshot 1:" + onX11, 16,
                                DemoWorld(), "env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11");
    ASSERT_EQ(x11.Status, 0) << x11.Stderr;
    const Picture a = ReadPicture(onWayland), b = ReadPicture(onX11);
    ASSERT_EQ(a.Width, 1600);
    ASSERT_EQ(a.Height, 1200);
    ASSERT_EQ(b.Width, 1600);
    EXPECT_GT(Shared(a, b, 8), 0.99);
}

} // namespace
