// Edit mode on the real program: a scripted session that selects, moves, deletes, places and
// saves, checked in the saved file line by line; undo back to the original bytes; saving refused
// in a read-only world; and files changed by another program while the engine runs (--watch).
#include "GameRun.h"
#include "MenuPoints.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lf = text.find('\n', at);
        const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::string Click(int frame) {
    return std::to_string(frame) + " buttondown left\n" + std::to_string(frame + 1) + " buttonup left\n";
}
// Mouse look turns 1 degree per 10 pixels from the centre (400, 300).
std::string Turn(int frame, int dx, int dy) {
    return std::to_string(frame) + " mousemove " + std::to_string(400 + dx) + " " + std::to_string(300 + dy) +
           "\n";
}

// From the start (0, 1, 64), looking north: E, turn right onto the crate at (20, 0, -10) and
// select it, Ctrl+Right (x is the axis nearest the right), turn onto the pillar at (44, 0, 36),
// select it, Delete, look down at the floor, the previous palette model (the list's last: the
// crate) by Ctrl+[ or by the wheel, Insert, Ctrl+S.
std::string EditSession(bool wheel = false) {
    return NewGameScript() + Key(10, "e") + Turn(20, 180, 16) + Click(30) + CtrlKey(40, "right") +
           Turn(50, 454, -16) + Click(60) + Key(70, "46") + Turn(80, 0, 100) +
           (wheel ? "90 wheel -1\n" : CtrlKey(90, "219")) + Key(100, "45") + CtrlKey(110, "s");
}

void WriteText(const std::string& text, const std::string& file) {
    std::ofstream(file, std::ios::binary) << text;
}

struct Placement {
    std::string Name;
    float X = 0, Y = 0, Z = 0;
};
Placement ParsePlacement(const std::string& line) {
    Placement p;
    char name[64] = {};
    std::sscanf(line.c_str(), "%63s %f %f %f", name, &p.X, &p.Y, &p.Z);
    p.Name = name;
    return p;
}

int Check(const std::string& world, std::string& output) {
    const std::string log = TempFile("edit-check.txt");
    const int status =
        std::system((std::string(CHECK_BINARY) + " '" + world + "' > '" + log + "' 2>&1").c_str());
    output = ReadText(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EditModeE2E, SelectMoveDeletePlaceAndSaveChangeExactlyThoseLines) {
    const std::string world = CopyOfDemoWorld("edit");
    const std::string map = world + "/Sys/Saves/Map1.draskmap";
    const std::string original = ReadText(map);
    const std::string shot = TempFile("edit-session.png");
    const GameRun run = RunGame(EditSession(), "--frames 130 --screenshot 65:" + shot, 16, world);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(run.Stderr.find("Not saved"), std::string::npos) << run.Stderr;
    EXPECT_TRUE(run.At(12).Fly) << "edit mode flies";
    EXPECT_EQ(run.At(125).X, run.At(12).X) << "no edit key moved the viewer";
    EXPECT_EQ(run.At(125).Z, run.At(12).Z);
    EXPECT_EQ(run.At(125).Y, run.At(12).Y);

    const std::vector<std::string> before = Lines(original), after = Lines(ReadText(map));
    ASSERT_EQ(after.size(), before.size()) << "one placement deleted, one added";
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]) << "the count is the same again";
    // The crate at (20, 0, -10) is the last line; the pillar at (44, 0, 36) goes.
    std::size_t crate = 0, pillar = 0;
    for (std::size_t i = 2; i < before.size(); ++i) {
        if (before[i].rfind("crate 20 0 -10 ", 0) == 0) crate = i;
        if (before[i].rfind("pillar 44 0 36 ", 0) == 0) pillar = i;
    }
    ASSERT_NE(crate, 0u);
    ASSERT_NE(pillar, 0u);
    ASSERT_LT(pillar, crate);
    std::size_t differing = 0;
    for (std::size_t i = 0, j = 0; i < before.size(); ++i) {
        if (i == pillar) continue;
        const std::string& expected = i == crate ? "crate 28 0 -10 0 0 0 0 0 0 \n" : before[i];
        EXPECT_EQ(after[j], expected) << "line " << j + 1;
        differing += after[j] != before[i];
        ++j;
    }
    EXPECT_EQ(differing, 1u) << "only the moved crate's line differs in place";
    const Placement placed = ParsePlacement(after.back());
    EXPECT_EQ(placed.Name, "crate") << after.back();
    EXPECT_EQ(placed.Y, 0) << "on the floor the crosshair showed";
    EXPECT_EQ(std::fmod(placed.X, 8.0f), 0) << "on the grid: " << after.back();
    EXPECT_EQ(std::fmod(placed.Z, 8.0f), 0) << after.back();
    EXPECT_GT(placed.X, 8);
    EXPECT_LT(placed.Z, 64);
    EXPECT_EQ(after.back(), "crate " + std::to_string(static_cast<int>(placed.X)) + " 0 " +
                                std::to_string(static_cast<int>(placed.Z)) + " 0 0 0 0 0 0 \n");

    std::string report;
    EXPECT_EQ(Check(world, report), 0) << report;
    // The saved map loads: New game reaches the game and walks on the floor.
    const GameRun again = RunGame(NewGameScript(), "--frames 40", 16, world);
    EXPECT_EQ(again.Status, 0) << again.Stderr;
    EXPECT_FALSE(again.At(40).InMenu) << again.Stderr;
    EXPECT_TRUE(again.At(40).OnGround);
}

TEST(EditModeE2E, ThreeUndosAndASaveGiveTheOriginalBytes) {
    const std::string world = CopyOfDemoWorld("edit-undo");
    const std::string map = world + "/Sys/Saves/Map1.draskmap";
    const std::string original = ReadText(map);
    // The same session with the wheel choosing the crate; saved, then three undos and a save.
    const GameRun edited = RunGame(EditSession(true), "--frames 130", 16, world);
    ASSERT_EQ(edited.Status, 0) << edited.Stderr;
    const std::string saved = ReadText(map);
    EXPECT_EQ(Lines(saved).back().rfind("crate ", 0), 0u)
        << "the wheel chose the crate: " << Lines(saved).back();
    ASSERT_NE(saved, original);
    WriteText(original, map);
    const std::string script =
        EditSession(true) + CtrlKey(120, "z") + CtrlKey(125, "z") + CtrlKey(130, "z") + CtrlKey(135, "s");
    const GameRun run = RunGame(script, "--frames 145", 16, world);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(ReadText(map), original);
}

TEST(EditModeE2E, AReadOnlyWorldIsNeverWritten) {
    // Read-only as an installed world is (and as the shared demo world is): no write permission
    // anywhere, which root too must respect here.
    const std::string world = CopyOfDemoWorld("edit-readonly");
    ASSERT_EQ(std::system(("chmod -R a-w '" + world + "'").c_str()), 0);
    const std::string map = world + "/Sys/Saves/Map1.draskmap";
    const std::string original = ReadText(map);
    const GameRun run = RunGame(EditSession(), "--frames 130", 16, world);
    std::system(("chmod -R u+w '" + world + "'").c_str());
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_NE(
        run.Stderr.find("Not saved: this game folder is an installed or read-only world; make a copy of "
                        "your own with drask-mkworld first"),
        std::string::npos)
        << run.Stderr;
    EXPECT_EQ(ReadText(map), original);
}

TEST(EditModeE2E, UnsavedEditsAreNotDroppedByF5UntilItIsPressedAgain) {
    const std::string world = CopyOfDemoWorld("edit-guard");
    const std::string map = world + "/Sys/Saves/Map1.draskmap";
    const std::string original = ReadText(map);
    // Move the crate, F5 once (a notice), F5 again (reloaded: the crate is back), save: nothing
    // changed on disk, since the reload dropped the edit.
    const std::string shot = TempFile("edit-guard.png");
    const std::string script = NewGameScript() + Key(10, "e") + Turn(20, 180, 16) + Click(30) +
                               CtrlKey(40, "right") + Key(50, "116") + Key(70, "116") + CtrlKey(80, "s");
    const GameRun run = RunGame(script, "--frames 90 --screenshot 55:" + shot, 16, world);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(ReadText(map), original);
    const Picture notice = ReadPicture(shot);
    ASSERT_FALSE(notice.Empty());
    EXPECT_GT(notice.CountBright(30, 540, 790, 580), 100) << "the unsaved-changes notice";
}

TEST(EditModeE2E, AGameSavedAfterTheMapWasSavedLoadsBackWhereTheViewerStood) {
    const std::string world = CopyOfDemoWorld("edit-then-save");
    // The edit session ends with Ctrl+S; then Escape, the menu's Save and Exit.
    const std::string script = EditSession() + "120 keydown escape\n121 keyup escape\n122 mousemove " +
                               ButtonWords(MenuButton::Save) +
                               "\n"
                               "123 buttondown left\n124 buttonup left\n126 mousemove " +
                               ButtonWords(MenuButton::Exit) +
                               "\n"
                               "127 buttondown left\n";
    const GameRun edited = RunGame(script, "--frames 200", 16, world);
    ASSERT_EQ(edited.Status, 0) << edited.Stderr;
    const TraceRow& saved = edited.At(119);
    ASSERT_FALSE(saved.InMenu);
    ASSERT_NE(saved.Yaw, 0) << "the session turned the view";

    const GameRun loaded =
        RunGame("1 mousemove " + ButtonWords(MenuButton::Load) + "\n2 buttondown left\n3 buttonup left\n",
                "--frames 6", 16, world);
    ASSERT_EQ(loaded.Status, 0) << loaded.Stderr;
    EXPECT_FALSE(loaded.At(3).InMenu);
    EXPECT_EQ(loaded.At(3).X, saved.X);
    EXPECT_EQ(loaded.At(3).Z, saved.Z);
    EXPECT_EQ(loaded.At(3).Yaw, saved.Yaw) << "loaded as a save of this map, not started over";
    EXPECT_EQ(loaded.At(3).Pitch, saved.Pitch);
}

TEST(EditModeE2E, ReboundKeysWorkAndTheDefaultsThenDoNothing) {
    const std::string world = CopyOfDemoWorld("edit-keys");
    const std::string map = world + "/Sys/Saves/Map1.draskmap";
    const std::string original = ReadText(map);
    const std::string settings = TempFile("edit-keys.ini");
    WriteText("[keys]\nedit = F8\nedit_start_point = Shift+P\nedit_save = F7\n", settings);
    // E and Ctrl+P do nothing now; F8 enters, Shift+P sets the start, Ctrl+S does not save, F7 does.
    const std::string script = NewGameScript() + Key(10, "e") + Key(20, "119") + CtrlKey(30, "p") +
                               CtrlKey(40, "s") + "50 keydown 16\n" + Key(51, "p") + "53 keyup 16\n";
    const GameRun unsaved = RunGame(script, "--frames 60 --config " + settings, 16, world);
    ASSERT_EQ(unsaved.Status, 0) << unsaved.Stderr;
    EXPECT_FALSE(unsaved.At(15).Fly) << "E no longer enters edit mode";
    EXPECT_TRUE(unsaved.At(25).Fly) << "F8 does";
    EXPECT_EQ(ReadText(map), original) << "neither Ctrl+P nor Ctrl+S acted";

    const GameRun saved = RunGame(script + Key(60, "118"), "--frames 70 --config " + settings, 16, world);
    ASSERT_EQ(saved.Status, 0) << saved.Stderr;
    const std::vector<std::string> before = Lines(original), after = Lines(ReadText(map));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after[0], before[0]) << "the start point, set by Shift+P and saved by F7";
    for (std::size_t i = 1; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
}

// Writes `text` to `file` once the running engine's trace reaches `frame`; false on timeout.
bool WriteAtFrame(const std::string& trace, std::uint32_t frame, const std::string& file,
                  const std::string& text) {
    const bool reached =
        WaitForTrace(trace, "frame " + std::to_string(frame), [frame](const std::vector<TraceRow>& rows) {
            return !rows.empty() && rows.back().Frame >= frame;
        });
    if (reached) std::ofstream(file, std::ios::binary) << text;
    return reached;
}

TEST(EditModeE2E, WatchedFilesReloadTheWorldWithoutF5AndABrokenEditKeepsIt) {
    const std::string world = CopyOfDemoWorld("watch");
    const std::string map = world + "/Sys/Saves/Map1.draskmap";
    const std::string good = ReadText(map);
    std::string broken = good;
    broken.replace(0, broken.find('\n'), "0 1x 64 ");
    // No placements: the floor goes and the viewer falls.
    const std::string empty = good.substr(0, good.find('\n') + 1) + "0\n";
    const std::string trace = TempFile("watch.csv"), out = TempFile("watch.out"), err = TempFile("watch.err");
    std::remove(trace.c_str());
    // Real time, not a frame count, decides when the watch reloads: a small frame time keeps the
    // run going long enough on any machine, and the test ends it once it has seen what it needs.
    const std::string script = TempFile("watch-script.txt");
    std::ofstream(script) << NewGameScript();
    // Real time, not a frame count, decides when the watch reloads: the run goes on until the
    // test has seen what it needs and stops it.
    const pid_t engine =
        Start({DRASK_BINARY, "--data", world, "--no-dialogs", "--fixed-frame-time", "16", "--script", script,
               "--trace", trace, "--watch"},
              {"XDG_CONFIG_HOME=" + ConfigHomeFolder(), "XDG_DATA_HOME=" + DataHomeFolder()}, out, err);
    ASSERT_GT(engine, 0);
    bool fell = false;
    std::uint32_t afterError = 0;
    if (WriteAtFrame(trace, 30, map, broken)) {
        // The broken map is reported, and the viewer keeps standing on the old floor.
        WaitUntil(
            "the broken map reported on standard error",
            [&] {
                return ReadText(err).find("expected a number (token 2: start point y)") != std::string::npos;
            },
            std::chrono::seconds(30), [&] { return ReadText(err); });
        afterError = ReadTrace(trace, true).back().Frame;
        if (WriteAtFrame(trace, afterError + 20, map, empty)) {
            const auto written = std::chrono::steady_clock::now();
            fell = WaitForTrace(trace, "the viewer falling", [](const std::vector<TraceRow>& rows) {
                return !rows.empty() && rows.back().Y < 0;
            });
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - written).count();
            std::printf("the world changed %.3f s after the file was written\n", seconds);
        }
    }
    Stop(engine);
    EXPECT_TRUE(fell) << "the floor went without F5";
    const std::vector<TraceRow> rows = ReadTrace(trace, true);
    // Landed at the start well before the broken map came; standing until the good one.
    for (const TraceRow& row : rows) {
        if (row.Frame > 20 && row.Frame <= afterError) {
            EXPECT_TRUE(row.OnGround) << "frame " << row.Frame;
        }
    }
}

TEST(EditModeE2E, TheEnginesOwnSaveDoesNotReloadAndTheUndoHistorySurvives) {
    const std::string world = CopyOfDemoWorld("watch-own");
    const std::string map = world + "/Sys/Saves/Map1.draskmap";
    const std::string original = ReadText(map);
    // Move the crate and save; wait well past the watch's quiet time; undo and save again.
    const std::string script = NewGameScript() + Key(10, "e") + Turn(20, 180, 16) + Click(30) +
                               CtrlKey(40, "right") + CtrlKey(50, "s") + CtrlKey(150, "z") +
                               CtrlKey(160, "s");
    const GameRun run = RunGame(script, "--watch --frames 170", 16, world);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(ReadText(map), original) << "the undo after the save still had the move to undo";
}
} // namespace
