// A desktop for real-input tests: a private X server, openbox managing it, and the engine
// started on it with no script, so every key and click is a real one sent through xdotool.
#pragma once

#include "GameRun.h"
#include "MenuPoints.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// A desktop: a private X server, openbox managing it, and the engine started on it by a test.
class Desktop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(Display.Name.empty()) << "Xvfb did not start: " << ReadText(TempFile("xvfb.err"));
        Manager = Start({"openbox"}, {"DISPLAY=" + Display.Name}, "/dev/null", TempFile("openbox.err"));
        ASSERT_GT(Manager, 0);
        // The manager is there once it has told the root window how many desktops there are.
        std::string ignored;
        ASSERT_TRUE(WaitUntil(
            "openbox to manage the display", [&] { return Quiet("get_num_desktops", ignored); }, Patience,
            [] { return ReadText(TempFile("openbox.err")); }));
    }
    void TearDown() override {
        Stop(Engine);
        Stop(Other);
        Stop(Manager);
    }
    // xdotool without a test failure when it fails: its status says whether it worked.
    bool Quiet(const std::string& arguments, std::string& output) const {
        const std::string command = "DISPLAY=" + Display.Name + " timeout 60 xdotool " + arguments + " 2>&1";
        output.clear();
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return false;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        return pclose(pipe) == 0;
    }
    std::string X(const std::string& arguments) const { return Xdotool(Display.Name, arguments); }

    // Starts the engine with no script (every event is real) and returns its window.
    std::string StartEngine(const std::string& name, const std::string& world = DemoWorld(),
                            const std::vector<std::string>& extra = {}) {
        Trace = TempFile(name + ".csv");
        Err = TempFile(name + ".err");
        std::remove(Trace.c_str());
        std::vector<std::string> command{DRASK_BINARY, "--data", world, "--trace", Trace};
        command.insert(command.end(), extra.begin(), extra.end());
        Engine = Start(command,
                       {"DISPLAY=" + Display.Name, "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DRASK_NO_DIALOGS=1",
                        "XDG_CONFIG_HOME=" + ConfigHomeFolder(), "XDG_DATA_HOME=" + DataHomeFolder()},
                       TempFile(name + ".out"), Err);
        EXPECT_GT(Engine, 0);
        const std::string window = FindWindow(Display.Name, "--onlyvisible --pid " + std::to_string(Engine));
        EXPECT_TRUE(Rows([](const auto& r) { return !r.empty(); }, "a frame"));
        return window;
    }
    bool Rows(const std::function<bool(const std::vector<TraceRow>&)>& done, const char* what) const {
        return WaitForTrace(Trace, what, done, [this] { return ReadText(Err); });
    }
    std::vector<TraceRow> Now() const { return ReadTrace(Trace, true); }
    // Waits until the engine has drawn `more` frames after the ones traced so far.
    bool FramesLater(std::size_t more) const {
        const std::size_t target = Now().size() + more;
        return Rows([&](const auto& r) { return r.size() >= target; }, "more frames");
    }
    // Waits until the engine has drawn nothing for `quiet`, as a window that stops drawing should.
    bool DrawingStopped(std::chrono::milliseconds quiet) const {
        std::size_t count = Now().size();
        auto since = Clock::now();
        return WaitUntil(
            "the engine to stop drawing (no new trace row for " + std::to_string(quiet.count()) + " ms)",
            [&] {
                const std::size_t rows = Now().size();
                if (rows != count) {
                    count = rows;
                    since = Clock::now();
                }
                return Clock::now() - since >= quiet;
            },
            Patience, [this] { return ReadText(Err); });
    }
    // SDL passes a focus change on to the engine only once it has held for 200 ms, and the first
    // frame after that reads no mouse travel: a look made before then is lost. Waits until the
    // window system has given `window` the focus, the engine has read its events since, and it
    // has read them again once that hold ran out.
    bool FocusSettled(const std::string& window) const {
        constexpr std::chrono::milliseconds SdlFocusHold{200};
        std::string focused;
        if (!WaitUntil("the keyboard focus on the engine's window " + window,
                       [&] { return Quiet("getwindowfocus", focused) && focused == window + "\n"; }))
            return false;
        if (!FramesLater(2)) return false;
        HoldFor(SdlFocusHold); // SDL's hold, which nothing outside the engine can see end
        return FramesLater(2);
    }
    // A click on New game where the window shows it, and the viewer settled on the floor.
    bool EnterGame(const std::string& window, MenuPoint at = ButtonCentre(MenuButton::NewGame)) const {
        X("windowactivate --sync " + window);
        // A quick load would otherwise reach the game before the engine has the focus and lose the
        // first look, or a look the test makes right after.
        if (!FocusSettled(window)) return false;
        X("mousemove --window " + window + " --sync " + std::to_string(at.X) + " " + std::to_string(at.Y));
        X("click 1");
        return Rows([](const auto& r) { return !r.empty() && !r.back().InMenu; }, "the game entered") &&
               Rows([](const auto& r) { return r.size() > 5 && r.back().OnGround; },
                    "the viewer on the floor");
    }

    const PrivateDisplay Display;
    pid_t Manager = -1, Engine = -1, Other = -1;
    std::string Trace, Err;
};
