// Recordings end to end: play written down with --record and replayed with --script, compared
// through the traces of both runs; a replay on a changed map warns and names where it left the
// recorded path.
#include "GameRun.h"
#include "MenuPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> EngineEnvironment(const std::string& display) {
    return {"DISPLAY=" + display,
            "SDL_VIDEODRIVER",
            "WAYLAND_DISPLAY",
            "DRASK_NO_DIALOGS=1",
            "XDG_CONFIG_HOME=" + ConfigHomeFolder(),
            "XDG_DATA_HOME=" + DataHomeFolder()};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Both traces whole, or the first row where they part.
void ExpectSameTrace(const std::string& recorded, const std::string& replayed) {
    const std::vector<std::string> a = Lines(ReadText(recorded)), b = Lines(ReadText(replayed));
    ASSERT_GT(a.size(), 1u) << "the recorded run left no frames";
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "trace row " << i << " differs";
    EXPECT_EQ(a.size(), b.size());
}

// Frames of the recording's check lines, in order.
std::vector<std::uint32_t> CheckFrames(const std::string& recording) {
    std::vector<std::uint32_t> frames;
    for (const std::string& line : Lines(ReadText(recording))) {
        std::istringstream words(line);
        std::uint32_t frame = 0;
        std::string event;
        if (words >> frame >> event && event == "check") frames.push_back(frame);
    }
    return frames;
}

TEST(RecordingE2E, RealXInputRecordedAndReplayedGivesTheSameTraceRowForRow) {
    const PrivateDisplay display;
    ASSERT_FALSE(display.Name.empty()) << "Xvfb did not start: " << ReadText(TempFile("xvfb.err"));
    const std::string trace = TempFile("played.csv"), recording = TempFile("played.rec"),
                      out = TempFile("played.out"), err = TempFile("played.err");
    std::remove(trace.c_str());
    const pid_t engine = Start({DRASK_BINARY, "--data", DemoWorld(), "--trace", trace, "--record", recording},
                               EngineEnvironment(display.Name), out, err);
    ASSERT_GT(engine, 0);
    const std::string window = FindWindow(display.Name, "--onlyvisible --pid " + std::to_string(engine));
    ASSERT_FALSE(window.empty());
    Xdotool(display.Name, "windowfocus --sync " + window);
    auto rows = [&](const std::function<bool(const std::vector<TraceRow>&)>& done, const char* what) {
        return WaitForTrace(trace, what, done, [&] { return ReadText(err); });
    };
    auto lastRow = [&] {
        const std::vector<TraceRow> r = ReadTrace(trace, true);
        return r.empty() ? TraceRow{} : r.back();
    };

    // New game, a walk, a turn by the mouse, a jump, Escape, and Exit from the menu.
    bool ok = rows([](const auto& r) { return !r.empty(); }, "a frame");
    Xdotool(display.Name, "mousemove --window " + window + " --sync " + ButtonWords(MenuButton::NewGame));
    Xdotool(display.Name, "mousedown 1 mouseup 1");
    ok = ok && rows([](const auto& r) { return r.size() > 5 && !r.back().InMenu && r.back().OnGround; },
                    "the viewer on the floor of the game");
    const float startZ = lastRow().Z;
    if (ok) Xdotool(display.Name, "keydown w");
    ok = ok && rows([&](const auto& r) { return !r.empty() && r.back().Z < startZ - 3; }, "a walk");
    Xdotool(display.Name, "keyup w");
    const float startYaw = lastRow().Yaw;
    if (ok) Xdotool(display.Name, "mousemove_relative 60 0");
    ok = ok && rows([&](const auto& r) { return !r.empty() && r.back().Yaw != startYaw; }, "a turn");
    ok = ok && rows([](const auto& r) { return !r.empty() && r.back().OnGround; }, "the viewer on the floor");
    const float groundY = lastRow().Y;
    if (ok) Xdotool(display.Name, "keydown space keyup space");
    ok = ok && rows([&](const auto& r) { return !r.empty() && r.back().Y > groundY + 1; }, "a jump");
    if (ok) Xdotool(display.Name, "keydown Escape keyup Escape");
    ok = ok && rows([](const auto& r) { return !r.empty() && r.back().InMenu; }, "the menu back");
    if (ok) {
        Xdotool(display.Name, "mousemove --window " + window + " --sync " + ButtonWords(MenuButton::Exit));
        Xdotool(display.Name, "mousedown 1 mouseup 1");
    }
    const int status = ok ? WaitForExit(engine) : (kill(engine, SIGKILL), WaitForExit(engine));
    ASSERT_EQ(status, 0) << ReadText(err);

    // The replay: the same frames, times and input, as fast as it draws, on the same display.
    const std::string replayTrace = TempFile("replayed.csv"), replayOut = TempFile("replayed.out"),
                      replayErr = TempFile("replayed.err");
    std::remove(replayTrace.c_str());
    const pid_t replay = Start(
        {DRASK_BINARY, "--data", DemoWorld(), "--script", recording, "--trace", replayTrace, "--strict"},
        EngineEnvironment(display.Name), replayOut, replayErr);
    ASSERT_GT(replay, 0);
    EXPECT_EQ(WaitForExit(replay), 0) << ReadText(replayErr);
    EXPECT_EQ(ReadText(replayErr).find("differs"), std::string::npos) << ReadText(replayErr);
    ExpectSameTrace(trace, replayTrace);
    EXPECT_FALSE(CheckFrames(recording).empty()) << "the last frame is always checked";
}

TEST(RecordingE2E, AReplayOnAChangedMapWarnsAndNamesTheFirstCheckThatDiffers) {
    // The menu stays up past the first check, so the map's change shows only at the second one.
    const std::string world = CopyOfDemoWorld("changed-world");
    const std::string recording = TempFile("menu-then-walk.rec");
    const std::string script = "340 mousemove " + ButtonWords(MenuButton::NewGame) +
                               "\n341 buttondown left\n342 buttonup left\n"
                               "342 mousemove 400 300\n400 keydown W\n500 keyup W\n520 mousemove 440 300\n"
                               "700 close\n";
    const GameRun played = RunGame(script, "--record " + Quote(recording), 16, world);
    ASSERT_EQ(played.Status, 0) << played.Stderr;
    const std::vector<std::uint32_t> checks = CheckFrames(recording);
    ASSERT_EQ(checks, (std::vector<std::uint32_t>{300, 600, played.Last().Frame}));
    const std::string header = ReadText(recording).substr(0, 200);
    EXPECT_EQ(header.rfind("# drask recording", 0), 0u) << header;

    // Unchanged: the replay, at another fixed frame time that its recorded times override,
    // follows the recording exactly.
    const GameRun same = RunGame(ReadText(recording), "--strict", 5, world);
    EXPECT_EQ(same.Status, 0) << same.Stderr;
    EXPECT_EQ(same.Stderr, "");
    ASSERT_EQ(same.Trace.size(), played.Trace.size());
    for (std::size_t i = 0; i < same.Trace.size(); ++i) {
        EXPECT_EQ(same.Trace[i].X, played.Trace[i].X) << "frame " << played.Trace[i].Frame;
        EXPECT_EQ(same.Trace[i].Z, played.Trace[i].Z) << "frame " << played.Trace[i].Frame;
        EXPECT_EQ(same.Trace[i].Yaw, played.Trace[i].Yaw) << "frame " << played.Trace[i].Frame;
        EXPECT_EQ(same.Trace[i].FrameTime, played.Trace[i].FrameTime) << "frame " << played.Trace[i].Frame;
    }

    // A check past the frame the replay ends at was never shown to agree: --strict fails it.
    const GameRun cut = RunGame(ReadText(recording) + "99999 check 0 0 0 0 0\n", "--strict", 5, world);
    EXPECT_EQ(cut.Status, 1) << cut.Stderr;
    EXPECT_NE(cut.Stderr.find("before the recording's check at frame 99999"), std::string::npos)
        << cut.Stderr;

    // The start point moved: a warning at the start, and the report names frame 600, the first
    // check after the game began; --strict makes it the run's status.
    const std::string map = world + "/Sys/Saves/Map1.draskmap";
    std::string text = ReadText(map);
    std::istringstream first(text.substr(0, text.find('\n')));
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(first >> x >> y >> z) << text.substr(0, 80);
    std::ostringstream moved;
    moved << x + 2 << " " << y << " " << z << " ";
    text = moved.str() + "\r" + text.substr(text.find('\n'));
    std::ofstream(map, std::ios::binary) << text;

    const GameRun changed = RunGame(ReadText(recording), "--strict", 16, world);
    EXPECT_EQ(changed.Status, 1) << changed.Stderr;
    EXPECT_NE(changed.Stderr.find("warning: the scene has changed since"), std::string::npos)
        << changed.Stderr;
    EXPECT_NE(changed.Stderr.find("differs from the recording at frame 600:"), std::string::npos)
        << changed.Stderr;
    EXPECT_EQ(changed.Stderr.find("at frame 300"), std::string::npos) << changed.Stderr;
    // Reported once: the first difference, not every check after it.
    EXPECT_EQ(changed.Stderr.find("differs", changed.Stderr.find("differs") + 1), std::string::npos)
        << changed.Stderr;

    // Without --strict the same replay reports it and ends normally.
    const GameRun lenient = RunGame(ReadText(recording), "", 16, world);
    EXPECT_EQ(lenient.Status, 0) << lenient.Stderr;
    EXPECT_NE(lenient.Stderr.find("at frame 600:"), std::string::npos) << lenient.Stderr;
}

TEST(RecordingE2E, PadPlayTwoPadsTogetherIsRecordedAsOnePadAndReplaysTheSame) {
    // Two pads: one presses New game and walks, the other turns and jumps, then goes; the
    // recording writes what they did together as pad 0 (and pad 1 only to connect and leave).
    const std::string script = "1 mousemove 400 300\n1 paddown dpdown\n2 padup dpdown\n2 paddown a\n"
                               "3 padup a\n3 padconnect 1\n30 padaxis lefty -0.75\n40 padaxis rightx 0.5 1\n"
                               "45 padaxis righttrigger 1 1\n50 paddown a 1\n52 padup a 1\n"
                               "60 padaxis rightx 0 1\n70 paddisconnect 1\n80 padaxis lefty 0\n90 close\n";
    const std::string recording = TempFile("pads.rec");
    const GameRun played = RunGame(script, "--record " + Quote(recording));
    ASSERT_EQ(played.Status, 0) << played.Stderr;
    ASSERT_GT(played.FirstGameFrame(), 0u);
    EXPECT_LT(played.Last().Z, played.At(played.FirstGameFrame()).Z) << "the stick walked";
    EXPECT_GT(played.Last().Yaw, 0) << "the other pad turned";
    const std::string text = ReadText(recording);
    EXPECT_NE(text.find("\n3 padconnect 1\n"), std::string::npos) << text.substr(0, 2000);
    // The second pad's stick as pad 0's: no pad number after the tilt.
    const auto at = text.find("\n40 padaxis rightx ");
    ASSERT_NE(at, std::string::npos) << text.substr(0, 2000);
    const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 3) << line;
    EXPECT_NE(text.find("\n70 paddisconnect 1\n"), std::string::npos);

    const GameRun replayed = RunGame(text, "--strict", 7);
    EXPECT_EQ(replayed.Status, 0) << replayed.Stderr;
    ASSERT_EQ(replayed.Trace.size(), played.Trace.size());
    for (std::size_t i = 0; i < played.Trace.size(); ++i) {
        const TraceRow &a = played.Trace[i], &b = replayed.Trace[i];
        EXPECT_TRUE(a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.Yaw == b.Yaw && a.Pitch == b.Pitch)
            << "frame " << a.Frame;
    }
}

TEST(RecordingE2E, ARecordingThatCannotBeWrittenLetsPlayGoOnAndFailsTheRun) {
    const GameRun run = RunGame(NewGameScript() + "60 close\n", "--record /dev/full");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Stderr.find("cannot write the recording \"/dev/full\""), std::string::npos) << run.Stderr;
    ASSERT_FALSE(run.Trace.empty());
    EXPECT_GE(run.Last().Frame, 59u) << "play went on to the end";
    EXPECT_FALSE(run.Last().InMenu);
}

} // namespace
