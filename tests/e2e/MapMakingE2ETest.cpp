// The map maker's loop on the real program: F5 with a changed and with a broken map, a save made
// after F5, F2 through a wall, and a model from a modelling tool imported, checked and seen in
// the world.
#include "GameRun.h"
#include "MenuPoints.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace {

constexpr float StartX = 0, StartZ = 64;
constexpr float SouthWallZ = 96;

std::string FirstLineReplaced(const std::string& text, const std::string& line) {
    std::string result = text;
    result.replace(0, result.find('\n'), line);
    return result;
}

// Runs `command` in the background and, as its trace passes each window's first frame (and
// before its last), writes that window's file contents. False when the engine ran past a window.
bool RunWithEdits(const std::string& command, const std::string& trace, const std::string& file,
                  const std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, std::string>>& edits,
                  int& status) {
    FILE* engine = popen(command.c_str(), "r");
    if (!engine) return false;
    bool inTime = true;
    for (const auto& [window, text] : edits) {
        std::uint32_t frame = 0;
        const bool reached = WaitForTrace(trace, "frame " + std::to_string(window.first),
                                          [&](const std::vector<TraceRow>& rows) {
                                              frame = rows.empty() ? 0 : rows.back().Frame;
                                              return frame >= window.first;
                                          });
        if (!reached || frame >= window.second) {
            inTime = false;
            break;
        }
        std::ofstream(file, std::ios::binary) << text;
    }
    status = WEXITSTATUS(pclose(engine));
    return inTime;
}

TEST(MapMakingE2E, F5ReloadsInPlaceAndABrokenMapLeavesTheWorldWithANotice) {
    const std::string world = CopyOfDemoWorld("reload");
    const std::string map = world + "/Sys/Saves/Map1.draskmap";
    const std::string good = ReadText(map);
    const std::string broken = FirstLineReplaced(good, "0 1x 64 ");
    // The changed map moves the start point and places nothing: the floor goes from under the
    // viewer, who stays where they stood and falls.
    std::string empty = FirstLineReplaced(good, "50 1 50 ");
    {
        const std::size_t line2 = empty.find('\n') + 1;
        empty = empty.substr(0, line2) + "0\n";
    }
    const std::string trace = TempFile("reload.csv"), out = TempFile("reload.out"),
                      err = TempFile("reload.err");
    std::remove(trace.c_str());
    const std::string before = TempFile("reload-before.png"), after = TempFile("reload-notice.png");
    const std::string command = GameCommand(
        NewGameScript() + "20 keydown w\n60 keyup w\n"
                          "400 keydown 116\n401 keyup 116\n"
                          "800 keydown 116\n801 keyup 116\n",
        "--frames 900 --screenshot 395:" + before + " --screenshot 405:" + after, 16, world, trace, out, err);
    int status = -1;
    EXPECT_TRUE(RunWithEdits(command, trace, map, {{{100, 350}, broken}, {{450, 750}, empty}}, status))
        << "the engine ran past an editing window";
    EXPECT_EQ(status, 0);
    const std::string errors = ReadText(err);
    const std::string message = "Map1.draskmap:1: expected a number (token 2: start point y), found \"1x\"";
    EXPECT_NE(errors.find(message), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Error: "), std::string::npos) << "no message box: " << errors;

    GameRun run;
    run.Trace = ReadTrace(trace);
    const TraceRow walked = run.At(399);
    EXPECT_LT(walked.Z, StartZ - 5) << "walked away from the start";
    EXPECT_TRUE(walked.OnGround);
    // The broken map changed nothing: the viewer stands on the same floor, where they were.
    for (std::uint32_t f : {402u, 450u, 799u}) {
        EXPECT_EQ(run.At(f).X, walked.X) << f;
        EXPECT_EQ(run.At(f).Z, walked.Z) << f;
        EXPECT_EQ(run.At(f).Y, walked.Y) << f;
        EXPECT_TRUE(run.At(f).OnGround) << f;
    }
    // The error shows in the notice line at the bottom left.
    const Picture quiet = ReadPicture(before), notice = ReadPicture(after);
    ASSERT_FALSE(quiet.Empty());
    ASSERT_FALSE(notice.Empty());
    EXPECT_GT(notice.CountBright(30, 540, 700, 580), quiet.CountBright(30, 540, 700, 580) + 100);

    // The changed map: not put back at its new start, but the floor is gone.
    EXPECT_EQ(run.At(802).X, walked.X);
    EXPECT_EQ(run.At(802).Z, walked.Z);
    EXPECT_FALSE(run.At(810).OnGround);
    EXPECT_LT(run.At(900).Y, walked.Y - 20);
}

TEST(MapMakingE2E, ASaveAfterF5OfAChangedMapLoadsBackWhereTheViewerStoodLookingTheSameWay) {
    const std::string world = CopyOfDemoWorld("reload_save");
    const std::string map = world + "/Sys/Saves/Map1.draskmap";
    const std::string trace = TempFile("reload_save.csv"), out = TempFile("reload_save.out"),
                      err = TempFile("reload_save.err");
    std::remove(trace.c_str());
    // Walk and turn, change the map on disk, F5, then Save from the paused menu and Exit.
    const std::string command = GameCommand(NewGameScript() +
                                                "20 keydown w\n60 keyup w\n70 mousemove 430 345\n"
                                                "400 keydown 116\n401 keyup 116\n"
                                                "450 keydown escape\n451 keyup escape\n"
                                                "452 mousemove " +
                                                ButtonWords(MenuButton::Save) +
                                                "\n453 buttondown left\n454 buttonup left\n"
                                                "456 mousemove " +
                                                ButtonWords(MenuButton::Exit) + "\n457 buttondown left\n",
                                            "--frames 600", 16, world, trace, out, err);
    int status = -1;
    ASSERT_TRUE(RunWithEdits(command, trace, map, {{{100, 350}, ReadText(map) + "\r\n"}}, status))
        << "the engine ran past the editing window";
    ASSERT_EQ(status, 0) << ReadText(err);
    const std::vector<TraceRow> rows = ReadTrace(trace);
    const TraceRow* saved = nullptr;
    for (const TraceRow& row : rows)
        if (!row.InMenu) saved = &row;
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->Frame, 450u) << "the last game frame is the one Escape left";
    ASSERT_LT(saved->Z, StartZ - 5) << "walked away from the start";
    ASSERT_GT(saved->Pitch, 4.0f) << "looking down";

    // A new start: Load from the start menu, the pointer still on the Load button when the
    // first game frame comes.
    const GameRun run =
        RunGame("1 mousemove " + ButtonWords(MenuButton::Load) + "\n2 buttondown left\n3 buttonup left\n",
                "--frames 6", 16, world);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(run.Stderr.find("another version"), std::string::npos) << run.Stderr;
    for (const std::uint32_t f : {3u, 6u}) {
        const TraceRow& r = run.At(f);
        EXPECT_FALSE(r.InMenu) << f;
        EXPECT_EQ(r.X, saved->X) << f;
        EXPECT_EQ(r.Z, saved->Z) << f;
        EXPECT_NEAR(r.Y, saved->Y, 1e-4) << f;
        EXPECT_EQ(r.Yaw, saved->Yaw) << f;
        EXPECT_EQ(r.Pitch, saved->Pitch) << f;
    }
}

TEST(MapMakingE2E, F2FliesThroughTheSouthWallAndBackToWalkingFalls) {
    const GameRun run = RunGame(NewGameScript() + "60 keydown 113\n61 keyup 113\n"
                                                  "70 keydown s\n250 keyup s\n"
                                                  "260 keydown 113\n261 keyup 113\n",
                                "--frames 330");
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    // A key pressed for frame N acts in frame N.
    EXPECT_FALSE(run.At(59).Fly);
    EXPECT_TRUE(run.At(59).OnGround);
    for (std::uint32_t f : {60u, 100u, 250u, 259u})
        EXPECT_TRUE(run.At(f).Fly) << f;
    EXPECT_FALSE(run.At(260).Fly);
    // Backing away along the view (yaw 0, level) goes +z, through the wall at z = 96.
    EXPECT_GT(run.At(250).Z, SouthWallZ + 20);
    EXPECT_EQ(run.At(250).X, StartX);
    EXPECT_EQ(run.At(250).Y, run.At(59).Y) << "no gravity while flying";
    // Outside the arena there is no floor: walking again, the viewer falls.
    EXPECT_LT(run.At(330).Y, run.At(260).Y - 5);
}

// A one-colour PNG for the imported model's texture.
void WriteColourPng(const std::string& file, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 16 * 16; ++i)
        pixels.insert(pixels.end(), {r, g, b});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 16;
    image.height = 16;
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr));
}

int Tool(const std::string& command, const std::string& output) {
    const int status = std::system((command + " > '" + output + "' 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MapMakingE2E, AnImportedModelPassesTheCheckAndStandsInTheWorld) {
    const std::string world = CopyOfDemoWorld("import");
    const std::string obj = TempFile("box.obj"), texture = TempFile("red.png");
    // A cube 0..2 with counter-clockwise faces seen from outside, as modelling tools write it.
    std::ofstream(obj) << "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nv 0 0 2\nv 2 0 2\nv 2 2 2\nv 0 2 2\n"
                          "f 1 4 3 2\nf 5 6 7 8\nf 1 5 8 4\nf 2 3 7 6\nf 4 8 7 3\nf 1 2 6 5\n";
    WriteColourPng(texture, 220, 30, 30);
    const std::string log = TempFile("import.txt");
    ASSERT_EQ(Tool(std::string(IMPORT_BINARY) + " '" + obj + "' '" + world + "' --name box --texture '" +
                       texture + "' --scale 8",
                   log),
              0)
        << ReadText(log);
    EXPECT_NE(ReadText(log).find("6 quads (6 of two triangles, 0 single triangles)"), std::string::npos)
        << ReadText(log);

    // Placed 24 units in front of the start, across the view.
    const std::string map = world + "/Sys/Saves/Map1.draskmap";
    std::string text = ReadText(map);
    const std::size_t countStart = text.find('\n') + 1, countEnd = text.find('\n', countStart);
    const int count = std::stoi(text.substr(countStart, countEnd - countStart));
    text.replace(countStart, countEnd - countStart, std::to_string(count + 1));
    text += "box -8 0 24 0 0 0 0 0 0 \n";
    std::ofstream(map, std::ios::binary) << text;
    const std::string report = TempFile("check.txt");
    EXPECT_EQ(Tool(std::string(CHECK_BINARY) + " '" + world + "'", report), 0) << ReadText(report);

    const std::string shot = TempFile("imported.png");
    const GameRun run = RunGame(NewGameScript(), "--frames 40 --screenshot 40:" + shot, 16, world);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_TRUE(run.At(40).OnGround);
    const Picture picture = ReadPicture(shot);
    ASSERT_FALSE(picture.Empty());
    // The box's north face fills the middle of the view in its texture's red.
    int red = 0;
    for (int y = 260; y < 340; y += 4)
        for (int x = 360; x < 440; x += 4) {
            int r, g, b;
            picture.Pixel(x, y, r, g, b);
            if (r > 2 * g + 20 && r > 2 * b + 20) ++red;
        }
    EXPECT_GT(red, 350) << "of 400 samples";

    // A broken model is refused, naming the file, and the folder is left as it was.
    const std::string bad = TempFile("bad.obj");
    std::ofstream(bad) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n";
    const std::string list = ReadText(world + "/Sys/Saves/ObjList.drasklst");
    EXPECT_EQ(Tool(std::string(IMPORT_BINARY) + " '" + bad + "' '" + world + "' --name bad", log), 1);
    EXPECT_NE(ReadText(log).find(bad + ": the model cannot be read ("), std::string::npos) << ReadText(log);
    EXPECT_EQ(ReadText(world + "/Sys/Saves/ObjList.drasklst"), list);
}

} // namespace
