// The engine on a desktop as a player has one: an X server of its own with a window manager
// (openbox) and another program beside the engine, key auto-repeat on, the window resized and
// switched to full screen by the manager. Real input through xdotool; the trace shows what the
// camera and the menu did.
#include "GameRun.h"
#include "MenuPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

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
    std::string StartEngine(const std::string& name, const std::string& world = DemoWorld()) {
        Trace = TempFile(name + ".csv");
        Err = TempFile(name + ".err");
        std::remove(Trace.c_str());
        Engine = Start({DRASK_BINARY, "--data", world, "--trace", Trace},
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

TEST_F(Desktop, AnotherWindowsFocusNeitherTurnsTheViewNorMovesThePointerAndComingBackDoesNotJump) {
    // A clock that takes the keyboard like any other program (input: true).
    Other = Start({"xclock", "-geometry", "150x150+860+20", "-xrm", "*input: true"},
                  {"DISPLAY=" + Display.Name}, "/dev/null", TempFile("xclock.err"));
    const std::string clock = FindWindow(Display.Name, "--onlyvisible --class xclock");
    const std::string window = StartEngine("focus");
    ASSERT_TRUE(EnterGame(window));
    const TraceRow before = Now().back();

    // The focus is given directly: openbox did not act on xdotool's activation request for the
    // clock here, while a player's click or a task bar would give it just the same.
    X("windowfocus --sync " + clock);
    const std::size_t away = Now().size();
    X("mousemove --sync 900 60");
    ASSERT_TRUE(FramesLater(10));
    X("mousemove --sync 960 150");
    ASSERT_TRUE(FramesLater(10));
    const std::vector<TraceRow> unfocused = Now();
    for (std::size_t i = away; i < unfocused.size(); ++i) {
        EXPECT_EQ(unfocused[i].Yaw, before.Yaw) << "frame " << unfocused[i].Frame;
        EXPECT_EQ(unfocused[i].Pitch, before.Pitch) << "frame " << unfocused[i].Frame;
    }
    const std::string pointer = X("getmouselocation --shell");
    EXPECT_EQ(pointer.rfind("X=960\nY=150\n", 0), 0u) << "the pointer stays where it was put: " << pointer;

    // Back to the engine with the pointer far from its centre: no jump, and mouse look works again.
    X("windowfocus --sync " + window);
    const std::size_t back = Now().size();
    ASSERT_TRUE(FramesLater(10));
    const std::vector<TraceRow> refocused = Now();
    for (std::size_t i = back; i < refocused.size(); ++i) {
        EXPECT_EQ(refocused[i].Yaw, before.Yaw) << "frame " << refocused[i].Frame;
        EXPECT_EQ(refocused[i].Pitch, before.Pitch) << "frame " << refocused[i].Frame;
    }
    // Until SDL passes the focus on the engine does not know it is back, and a first look then
    // reads no travel.
    ASSERT_TRUE(FocusSettled(window));
    X("mousemove --window " + window + " --sync 450 300");
    ASSERT_TRUE(Rows([&](const auto& r) { return !r.empty() && r.back().Yaw != before.Yaw; }, "a turn"));
    EXPECT_NEAR(Now().back().Yaw, before.Yaw + 5, 1e-3) << "50 pixels right turn 5 degrees";
}

TEST_F(Desktop, EscapeHeldWithKeyRepeatOnTogglesTheMenuOnce) {
    ASSERT_EQ(std::system(("DISPLAY=" + Display.Name + " xset r on r rate 250 30").c_str()), 0);
    const std::string window = StartEngine("repeat");
    ASSERT_TRUE(EnterGame(window));
    const std::size_t from = Now().size();
    X("keydown Escape");
    // Held for two seconds, as a player might: about fifty repeats at this rate.
    HoldFor(std::chrono::seconds(2));
    X("keyup Escape");
    ASSERT_TRUE(FramesLater(10));
    const std::vector<TraceRow> rows = Now();
    int toggles = 0;
    for (std::size_t i = from; i < rows.size(); ++i)
        if (rows[i].InMenu != rows[i - 1].InMenu) ++toggles;
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(rows.back().InMenu);
}

TEST_F(Desktop, AResizedWindowIsClickedWhereItShowsTheMenu) {
    // The picture fills the largest centred 4:3 rectangle: in 800 x 800 it is 800 x 600 from
    // y = 100; in 1200 x 700 it is 928 x 696 from (136, 2), 1.16 window pixels a screen pixel.
    // Screen (400, 335), inside New game (rows 320 to 370), shows at window (400, 435) and
    // (600, 391); read unmapped, those points fall between two buttons and on Save (which does
    // nothing before a game), so only the mapped click starts the game.
    const struct { int Width, Height, X, Y; } sizes[] = {{800, 800, 400, 435}, {1200, 700, 600, 391}};
    for (const auto& size : sizes) {
        const std::string name = "resized" + std::to_string(size.Width);
        const std::string window = StartEngine(name);
        X("windowsize --sync " + window + " " + std::to_string(size.Width) + " " +
          std::to_string(size.Height));
        ASSERT_TRUE(FramesLater(5));
        EXPECT_TRUE(EnterGame(window, {size.X, size.Y})) << size.Width << " x " << size.Height;
        kill(Engine, SIGTERM);
        EXPECT_EQ(WaitForExit(Engine), 0) << ReadText(Err);
        Engine = -1;
    }
}

TEST_F(Desktop, AltEnterTwiceInTheGameLeavesTheView) {
    const std::string window = StartEngine("altenter");
    ASSERT_TRUE(EnterGame(window));
    // Turned a little first, so a jump back to the centre would show too.
    X("mousemove --window " + window + " --sync 430 320");
    ASSERT_TRUE(FramesLater(5));
    const TraceRow before = Now().back();
    ASSERT_NE(before.Yaw, 0);
    const std::size_t from = Now().size();
    X("key alt+Return");
    ASSERT_TRUE(FramesLater(20));
    EXPECT_NE(X("getwindowgeometry --shell " + window).find("WIDTH=1024\nHEIGHT=768\n"), std::string::npos)
        << "full screen";
    X("key alt+Return");
    ASSERT_TRUE(FramesLater(20));
    EXPECT_NE(X("getwindowgeometry --shell " + window).find("WIDTH=800\nHEIGHT=600\n"), std::string::npos)
        << "a window again";
    const std::vector<TraceRow> rows = Now();
    for (std::size_t i = from; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Yaw, before.Yaw) << "frame " << rows[i].Frame;
        EXPECT_EQ(rows[i].Pitch, before.Pitch) << "frame " << rows[i].Frame;
        EXPECT_FALSE(rows[i].InMenu) << "frame " << rows[i].Frame;
    }
}

TEST_F(Desktop, AMinimisedWindowDrawsNothingAndComesBackWithoutAJump) {
    const std::string window = StartEngine("minimised");
    ASSERT_TRUE(EnterGame(window));
    const TraceRow before = Now().back();
    X("windowminimize --sync " + window); // returns once the window is gone from the screen
    // The engine hears of it when it next reads its events, and a frame may already be on its
    // way: counted from when the trace stands still, nothing more is drawn.
    ASSERT_TRUE(DrawingStopped(std::chrono::milliseconds(500)));
    const std::size_t hidden = Now().size();
    HoldFor(std::chrono::seconds(2)); // left minimised for a while: a drawing engine would draw dozens
    EXPECT_LE(Now().size(), hidden + 1) << "frames drawn while minimised";
    // Restored by the manager, which moves the window back into place on the way.
    std::string ignored;
    Quiet("windowactivate --sync " + window, ignored);
    ASSERT_TRUE(FramesLater(20));
    const std::vector<TraceRow> rows = Now();
    for (std::size_t i = hidden; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Yaw, before.Yaw) << "frame " << rows[i].Frame;
        EXPECT_EQ(rows[i].Pitch, before.Pitch) << "frame " << rows[i].Frame;
    }
}

TEST_F(Desktop, EscapeAfterLoadPausesInsteadOfQuitting) {
    const std::string window = StartEngine("load-escape");
    ASSERT_TRUE(EnterGame(window, ButtonCentre(MenuButton::Load))); // with no save yet: the map's start
    X("key Escape");
    ASSERT_TRUE(Rows([](const auto& r) { return !r.empty() && r.back().InMenu; }, "the menu"));
    ASSERT_TRUE(FramesLater(10)) << "the engine went on after Escape";
    X("mousemove --window " + window + " --sync " +
      ButtonWords(MenuButton::Continue)); // shown once a game started
    X("click 1");
    ASSERT_TRUE(Rows([](const auto& r) { return !r.empty() && !r.back().InMenu; }, "the game again"));
    kill(Engine, SIGTERM);
    EXPECT_EQ(WaitForExit(Engine), 0) << ReadText(Err);
    Engine = -1;
}

// Quick chords from real input, then the session ended from outside with the edits unsaved: they
// are kept outside the game folder, and the next session brings them back and saves them.
TEST_F(Desktop, QuickCtrlChordsCountAndSigtermKeepsTheUnsavedEdits) {
    const std::string world = CopyOfDemoWorld("seams");
    const std::string map = world + "/Sys/Saves/Map1.draskmap";
    const std::string original = ReadText(map);
    const std::string window = StartEngine("chords", world);
    ASSERT_TRUE(EnterGame(window));
    X("key e");
    ASSERT_TRUE(Rows([](const auto& r) { return !r.empty() && r.back().Fly; }, "edit mode"));
    X("key Insert"); // on the default grid of 8, selected
    ASSERT_TRUE(FramesLater(3));
    // Each chord pressed and let go at once: 8, 16, 1, 2, 4, 8, 16, 1.
    for (int i = 0; i < 7; ++i)
        X("key ctrl+g");
    ASSERT_TRUE(FramesLater(3));
    X("key ctrl+Right"); // one grid step right: +x, as the view looks along -z
    ASSERT_TRUE(FramesLater(5));
    kill(Engine, SIGTERM);
    EXPECT_EQ(WaitForExit(Engine), 0) << ReadText(Err);
    Engine = -1;
    EXPECT_NE(ReadText(Err).find("unsaved map edits are kept in"), std::string::npos) << ReadText(Err);
    EXPECT_EQ(ReadText(map), original) << "nothing written into the game folder";

    std::vector<std::string> kept;
    const std::string folder = DataHomeFolder() + "/drask/recovery";
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            kept.push_back(entry.path().string());
    ASSERT_EQ(kept.size(), 1u);
    const std::string recovered = ReadText(kept[0]);
    std::istringstream lines(recovered);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty() && line != "\r") last = line;
    std::istringstream placed(last);
    std::string name;
    float x = 0, y = 0, z = 0;
    placed >> name >> x >> y >> z;
    EXPECT_EQ(original.find(last), std::string::npos) << "the placement Insert added comes last: " << last;
    EXPECT_EQ(std::fmod(std::fmod(x, 8.0f) + 8.0f, 8.0f), 1.0f)
        << "moved by a grid of 1 after seven Ctrl+G: " << last;
    EXPECT_EQ(std::fmod(z, 8.0f), 0.0f) << last;

    // The next session: edit mode offers them, Ctrl+R brings them back, Ctrl+S saves those bytes.
    const std::string again = StartEngine("recover", world);
    ASSERT_TRUE(EnterGame(again));
    X("key e");
    ASSERT_TRUE(Rows([](const auto& r) { return !r.empty() && r.back().Fly; }, "edit mode"));
    X("key ctrl+r");
    ASSERT_TRUE(FramesLater(3));
    X("key ctrl+s");
    ASSERT_TRUE(FramesLater(5));
    EXPECT_EQ(ReadText(map), recovered);
    EXPECT_FALSE(std::filesystem::exists(kept[0])) << "saved: nothing left to recover";
    kill(Engine, SIGTERM);
    EXPECT_EQ(WaitForExit(Engine), 0) << ReadText(Err);
    Engine = -1;
}

} // namespace
