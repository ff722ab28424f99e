// The engine driven the way a player drives it: real X input through xdotool on a display of its
// own (nothing else there can take the pointer or the keyboard), and the window system's quit
// when the process is sent SIGTERM. No script: every event comes from the X server.
#include "GameRun.h"
#include "MenuPoints.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> EngineEnvironment(const std::string& display) {
    return {"DISPLAY=" + display,
            "SDL_VIDEODRIVER",
            "WAYLAND_DISPLAY",
            "DRASK_NO_DIALOGS=1",
            "XDG_CONFIG_HOME=" + TempFile("config"),
            "XDG_DATA_HOME=" + TempFile("data")};
}

TEST(RealInputE2E, AQuickClickAHeldKeyAndTapsDriveTheGame) {
    const PrivateDisplay display;
    ASSERT_FALSE(display.Name.empty()) << "Xvfb did not start: " << ReadText(TempFile("xvfb.err"));
    const std::string trace = TempFile("real_input.csv"), out = TempFile("real_input.out"),
                      err = TempFile("real_input.err");
    std::remove(trace.c_str());
    const pid_t engine = Start({DRASK_BINARY, "--data", DemoWorld(), "--trace", trace},
                               EngineEnvironment(display.Name), out, err);
    ASSERT_GT(engine, 0);
    const std::string pid = std::to_string(engine);
    const std::string window = FindWindow(display.Name, "--onlyvisible --pid " + pid);
    ASSERT_FALSE(window.empty());
    Xdotool(display.Name, "windowfocus --sync " + window);
    auto rows = [&](const std::function<bool(const std::vector<TraceRow>&)>& done, const char* what) {
        return WaitForTrace(trace, what, done, [&] { return ReadText(err); });
    };
    auto lastRow = [](const std::vector<TraceRow>& r) { return r.empty() ? TraceRow{} : r.back(); };

    bool ok = rows([](const auto& r) { return !r.empty(); }, "a frame");
    // A click whose press and release reach the engine together, as a touchpad tap does.
    Xdotool(display.Name, "mousemove --window " + window + " --sync " + ButtonWords(MenuButton::NewGame));
    Xdotool(display.Name, "mousedown 1 mouseup 1");
    ok = ok && rows([](const auto& r) { return !r.empty() && !r.back().InMenu; }, "the game entered");

    // Settled on the floor, then W held until the viewer has walked a few units.
    ok = ok &&
         rows([](const auto& r) { return r.size() > 5 && r.back().OnGround; }, "the viewer on the floor");
    const float startZ = lastRow(ReadTrace(trace, true)).Z;
    if (ok) Xdotool(display.Name, "keydown w");
    ok = ok && rows([&](const auto& r) { return !r.empty() && r.back().Z < startZ - 3; }, "z decreasing");
    Xdotool(display.Name, "keyup w");

    // Taps of Space and Escape, each press and release back to back.
    ok = ok && rows([](const auto& r) { return !r.empty() && r.back().OnGround; }, "the viewer on the floor");
    const float groundY = lastRow(ReadTrace(trace, true)).Y;
    if (ok) Xdotool(display.Name, "keydown space keyup space");
    ok = ok && rows([&](const auto& r) { return !r.empty() && r.back().Y > groundY + 1; }, "a jump");
    if (ok) Xdotool(display.Name, "keydown Escape keyup Escape");
    ok = ok && rows([](const auto& r) { return !r.empty() && r.back().InMenu; }, "the menu back");

    if (ok) {
        Xdotool(display.Name, "mousemove --window " + window + " --sync " + ButtonWords(MenuButton::Exit));
        Xdotool(display.Name, "mousedown 1 mouseup 1");
    }
    const int status = ok ? WaitForExit(engine) : (kill(engine, SIGKILL), WaitForExit(engine));
    EXPECT_EQ(status, 0) << ReadText(err);

    // The whole run as the trace saw it: menu, game, menu again, and the Exit click ended it.
    const std::vector<TraceRow> all = ReadTrace(trace);
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(all.front().InMenu);
    EXPECT_TRUE(all.back().InMenu);
    int switches = 0;
    for (std::size_t i = 1; i < all.size(); ++i)
        if (all[i].InMenu != all[i - 1].InMenu) ++switches;
    EXPECT_EQ(switches, 2) << "into the game once, back to the menu once";
}

TEST(RealInputE2E, SigtermClosesTheWindowAndEndsWithStatusZero) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "the tests run under Xvfb";
    const std::string trace = TempFile("sigterm.csv"), out = TempFile("sigterm.out"),
                      err = TempFile("sigterm.err");
    std::remove(trace.c_str());
    const pid_t engine =
        Start({DRASK_BINARY, "--data", DemoWorld(), "--trace", trace}, EngineEnvironment(display), out, err);
    ASSERT_GT(engine, 0);
    const std::string window = FindWindow(display, "--onlyvisible --pid " + std::to_string(engine));
    EXPECT_FALSE(window.empty());
    WaitForTrace(trace, "3 frames drawn", [](const auto& r) { return r.size() >= 3; });
    kill(engine, SIGTERM);
    EXPECT_EQ(WaitForExit(engine), 0);
    // The loop ended through its quit message and released the window in order: nothing to
    // report, and the trace ends on a whole row.
    EXPECT_EQ(ReadText(err), "");
    const std::string rows = ReadText(trace);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), '\n');
}

} // namespace
