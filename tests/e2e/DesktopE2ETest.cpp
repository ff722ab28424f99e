// The engine on a desktop as a player has one: an X server of its own with a window manager
// (openbox) and another program beside the engine, key auto-repeat on, the window resized and
// switched to full screen by the manager. Real input through xdotool; the trace shows what the
// camera and the menu did.
#include "Desktop.h"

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
    // Each chord pressed and let go at once: 8, 16, 1, 2, 4, 8, 16, 1. Two frames apart (the
    // frame drawing when a tap arrives may have read its events already): two taps of the same
    // chord between two frames are one press, and a slow frame (a sanitized build on a busy
    // machine) would let two in.
    for (int i = 0; i < 7; ++i) {
        X("key ctrl+g");
        ASSERT_TRUE(FramesLater(2));
    }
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
