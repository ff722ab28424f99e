// What players set up for themselves: a scaled and a full-screen window with the 800 x 600 screen
// letterboxed in it, mouse sensitivity and inversion, F12 screenshots, and saves that survive a
// restart. Every run has its own settings and data folders (GameRun).
#include "GameRun.h"
#include "MenuPoints.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The demo map's start point; a loaded viewer starts 4 above it.
constexpr float StartX = 0, StartY = 1, StartZ = 64;

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The saves in `folder`, without the lock files beside them.
std::vector<std::string> SavesIn(const std::string& folder) {
    std::vector<std::string> saves;
    for (const std::string& name : FilesIn(folder))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".sav") == 0) saves.push_back(name);
    return saves;
}

// Pixels whose channels all differ by at most `tolerance` between a picture and the one at
// twice its size, sampled every 7 pixels.
double SharedAtTwiceTheSize(const Picture& small, const Picture& large, int tolerance) {
    int same = 0, all = 0;
    for (int y = 3; y < small.Height; y += 7)
        for (int x = 3; x < small.Width; x += 7) {
            int r1, g1, b1, r2, g2, b2;
            small.Pixel(x, y, r1, g1, b1);
            large.Pixel(2 * x + 1, 2 * y + 1, r2, g2, b2);
            ++all;
            if (std::abs(r1 - r2) <= tolerance && std::abs(g1 - g2) <= tolerance &&
                std::abs(b1 - b2) <= tolerance)
                ++same;
        }
    return static_cast<double>(same) / all;
}

int Brightest(const Picture& p, int x0, int y0, int x1, int y1) {
    int most = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int r, g, b;
            p.Pixel(x, y, r, g, b);
            most = std::max({most, r, g, b});
        }
    return most;
}

TEST(PlayerE2E, AtScaleTwoTheMenuIsTwiceTheSizeAndClicksAndMouseLookMapToTheScreen) {
    const std::string plain = TempFile("scale1.png"), twice = TempFile("scale2.png");
    const GameRun one = RunGame("1 mousemove 700 100\n", "--frames 2 --screenshot 1:" + plain);
    ASSERT_EQ(one.Status, 0) << one.Stderr;
    constexpr MenuPoint newGame = ButtonCentre(MenuButton::NewGame);
    const GameRun two =
        RunGame("1 mousemove 1400 200\n2 mousemove " + PointWords(2 * newGame.X, 2 * newGame.Y) +
                    "\n3 buttondown left\n"
                    "4 buttonup left\n4 mousemove 800 600\n"
                    "10 mousemove 850 580\n",
                "--set video.scale=2 --frames 12 --screenshot 1:" + twice);
    ASSERT_EQ(two.Status, 0) << two.Stderr;
    const Picture a = ReadPicture(plain), b = ReadPicture(twice);
    ASSERT_EQ(b.Width, 1600);
    ASSERT_EQ(b.Height, 1200);
    // Images, buttons and the cursor land where twice the coordinates put them.
    EXPECT_GT(SharedAtTwiceTheSize(a, b, 24), 0.97);
    // The corner text is rasterised at twice the size: about four times the lit pixels.
    const int textOne = a.CountBright(680, 560, 800, 590, 240),
              textTwo = b.CountBright(1360, 1120, 1600, 1180, 240);
    EXPECT_GT(textOne, 50);
    EXPECT_GT(textTwo, 3 * textOne);
    EXPECT_LT(textTwo, 6 * textOne);

    // Twice New game's screen coordinates in the window: New game.
    EXPECT_TRUE(two.At(3).InMenu);
    EXPECT_EQ(two.FirstGameFrame(), 4u);
    // 50 window pixels right and 20 up are 25 and 10 screen pixels: the turn of the screen test.
    EXPECT_EQ(two.At(9).Yaw, 0);
    EXPECT_FLOAT_EQ(two.At(10).Yaw, 2.5f);
    EXPECT_FLOAT_EQ(two.At(10).Pitch, -1.0f);
    EXPECT_FLOAT_EQ(two.At(12).Yaw, 2.5f) << "the pointer went back to the mapped centre";
}

TEST(PlayerE2E, SensitivityTwoDoublesTheTurnAndInvertYFlipsThePitch) {
    const GameRun run = RunGame(NewGameScript() + "10 mousemove 425 290\n",
                                "--set mouse.sensitivity=2 --set mouse.invert_y=true "
                                "--frames 12");
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_FLOAT_EQ(run.At(10).Yaw, 5.0f);
    EXPECT_FLOAT_EQ(run.At(10).Pitch, 2.0f);
    // The same from a settings file.
    const std::string config = ConfigHomeFolder() + "/drask";
    ASSERT_EQ(std::system(("mkdir -p '" + config + "'").c_str()), 0);
    std::ofstream(config + "/drask.ini") << "[mouse]\nsensitivity = 0.5\nbogus = 1\n";
    const GameRun file = RunGame(NewGameScript() + "10 mousemove 425 290\n", "--frames 12");
    EXPECT_FLOAT_EQ(file.At(10).Yaw, 1.25f);
    EXPECT_FLOAT_EQ(file.At(10).Pitch, -0.5f);
    EXPECT_NE(file.Stderr.find("drask.ini:3: unknown key \"bogus\" in [mouse]; ignored"), std::string::npos)
        << file.Stderr;
}

TEST(PlayerE2E, F12WritesThePictureOfTheFrameIntoTheScreenshotsFolder) {
    const std::string same = TempFile("frame3.png");
    const GameRun run =
        RunGame("3 keydown 123\n4 keyup 123\n", "--frames 6 --screenshot 3:" + same +
                                                    " --screenshot 2:" + TempFile("frame2.png") +
                                                    " --screenshot 5:" + TempFile("frame5.png"));
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    const std::string folder = DataHomeFolder() + "/drask/screenshots";
    const auto files = FilesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0], std::regex("drask-[0-9]{8}-[0-9]{6}-[0-9]{3}\\.png"))) << files[0];
    EXPECT_EQ(run.Stdout, folder + "/" + files[0] + "\n");
    const Picture shot = ReadPicture(folder + "/" + files[0]), frame = ReadPicture(same);
    EXPECT_EQ(shot.Width, 800);
    EXPECT_EQ(shot.Rgb, frame.Rgb) << "the picture of the frame after the key";
    // The notice shows in the bottom-left corner afterwards.
    const Picture before = ReadPicture(TempFile("frame2.png")), after = ReadPicture(TempFile("frame5.png"));
    EXPECT_EQ(before.CountBright(40, 540, 400, 563, 245), 0);
    EXPECT_GT(after.CountBright(40, 540, 400, 563, 245), 100);
}

// New game, a walk and a turn, then the paused menu's Save and Exit.
std::string PlayThenSaveAndExit() {
    return NewGameScript() +
           "5 keydown w\n25 keyup w\n10 mousemove 440 310\n"
           "30 keydown escape\n31 keyup escape\n"
           "32 mousemove " +
           ButtonWords(MenuButton::Save) +
           "\n33 buttondown left\n34 buttonup left\n"
           "36 mousemove " +
           ButtonWords(MenuButton::Exit) + "\n37 buttondown left\n";
}
const std::string LoadScript = "1 mousemove " + ButtonWords(MenuButton::Load) +
                               "\n2 buttondown left\n3 buttonup left\n3 mousemove 400 300\n";

TEST(PlayerE2E, SaveThenQuitThenLoadPutsTheViewerBackWhereItWas) {
    const GameRun first = RunGame(PlayThenSaveAndExit());
    ASSERT_EQ(first.Status, 0) << first.Stderr;
    const TraceRow& saved = first.At(29); // the last game frame before the pause
    ASSERT_FALSE(saved.InMenu);
    ASSERT_GT(saved.Yaw, 3.0f);
    ASSERT_LT(saved.Z, StartZ - 2) << "the walk moved the viewer";
    const auto saves = SavesIn(DataHomeFolder() + "/drask/saves");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(std::regex_match(saves[0], std::regex("[0-9a-f]{16}\\.sav"))) << saves[0];
    const std::string key = saves[0].substr(0, 16);
    EXPECT_EQ(FilesIn(DataHomeFolder() + "/drask/saves"),
              (std::vector<std::string>{key + ".lock", key + ".sav"}))
        << "the save and its lock file, nothing left behind";

    const GameRun second = RunGame(LoadScript, "--frames 6");
    ASSERT_EQ(second.Status, 0) << second.Stderr;
    for (const std::uint32_t f : {2u, 3u, 6u}) {
        const TraceRow& r = second.At(f);
        EXPECT_EQ(r.X, saved.X) << f;
        EXPECT_EQ(r.Z, saved.Z) << f;
        EXPECT_NEAR(r.Y, saved.Y, 1e-4) << f;
        EXPECT_EQ(r.Yaw, saved.Yaw) << f;
        EXPECT_EQ(r.Pitch, saved.Pitch) << f;
        EXPECT_TRUE(r.OnGround) << f;
    }
    EXPECT_FALSE(second.At(3).InMenu);

    // With --no-saves the same Load starts at the start point and Save writes nothing.
    const GameRun plain = RunGame(LoadScript, "--frames 4 --no-saves");
    EXPECT_EQ(plain.At(2).X, StartX);
    EXPECT_EQ(plain.At(2).Y, StartY + 4);
    EXPECT_EQ(plain.At(2).Z, StartZ);
    const std::string file = DataHomeFolder() + "/drask/saves/" + saves[0];
    const std::string before = ReadText(file);
    RunGame(PlayThenSaveAndExit(), "--no-saves");
    EXPECT_EQ(ReadText(file), before);
}

TEST(PlayerE2E, ASaveOfAChangedMapLoadsAtTheStartPointWithANotice) {
    const std::string world = CopyOfDemoWorld("changed_map");
    ASSERT_EQ(RunGame(PlayThenSaveAndExit(), "", 16, world).Status, 0);
    std::ofstream(world + "/Sys/Saves/Map1.draskmap", std::ios::app) << "\r\n";
    const std::string shot = TempFile("other_map.png");
    const GameRun run = RunGame(LoadScript, "--frames 6 --screenshot 5:" + shot, 16, world);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(run.At(2).X, StartX);
    EXPECT_EQ(run.At(2).Y, StartY + 4);
    EXPECT_EQ(run.At(2).Z, StartZ);
    EXPECT_GT(ReadPicture(shot).CountBright(40, 540, 600, 563, 245), 200) << "the notice";
    EXPECT_EQ(SavesIn(DataHomeFolder() + "/drask/saves").size(), 1u) << "the save stays for its own map";
}

TEST(PlayerE2E, ACorruptSaveIsReportedKeptAsBadAndTheSceneStartsAtItsStartPoint) {
    ASSERT_EQ(RunGame(PlayThenSaveAndExit()).Status, 0);
    const std::string folder = DataHomeFolder() + "/drask/saves";
    const auto saves = SavesIn(folder);
    ASSERT_EQ(saves.size(), 1u);
    const std::string file = folder + "/" + saves[0];
    std::ofstream(file, std::ios::binary) << "version = 1\nscene = nonsense\n";
    const GameRun run = RunGame(LoadScript, "--frames 4");
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_NE(run.Stderr.find("Error: " + file +
                              ":2: expected a scene identifier of 16 hex digits, found "
                              "\"scene = nonsense\""),
              std::string::npos)
        << run.Stderr;
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(ReadText(file + ".bad"), "version = 1\nscene = nonsense\n");
    EXPECT_EQ(run.At(2).Z, StartZ);
    EXPECT_EQ(run.At(2).Y, StartY + 4);
    EXPECT_FALSE(run.At(3).InMenu);
}

// A display of its own, wider than 4:3, for the full-screen window.
constexpr const char* WideScreen = "1280x720x24";

TEST(PlayerE2E, FullScreenLetterboxesTheScreenAndAClickOnABarHitsNothing) {
    const PrivateDisplay wide(WideScreen);
    ASSERT_FALSE(wide.Name.empty()) << "no Xvfb for the wide display: " << ReadText(TempFile("xvfb.err"));
    // 1280 x 720 shows the screen as 960 x 720 from x = 160, 1.2 window pixels per screen pixel.
    // Window x = 80 is left of the screen, on New game's row; then New game itself.
    constexpr MenuPoint newGame = ButtonCentre(MenuButton::NewGame);
    const auto inWindow = [](int x, int y) { return PointWords(160 + 6 * x / 5, 6 * y / 5); };
    const std::string shot = TempFile("fullscreen.png");
    const std::string script = "1 mousemove " + PointWords(80, 6 * newGame.Y / 5) +
                               "\n2 buttondown left\n3 buttonup left\n"
                               "5 mousemove " +
                               inWindow(newGame.X, newGame.Y) +
                               "\n6 buttondown left\n7 buttonup left\n7 mousemove 640 360\n";
    const std::string trace = TempFile("fullscreen.csv"), out = TempFile("fullscreen.out"),
                      err = TempFile("fullscreen.err");
    const std::string command =
        "DISPLAY=" + wide.Name + " " +
        GameCommand(script, "--set video.fullscreen=true --frames 9 --screenshot 4:" + shot, 16, DemoWorld(),
                    trace, out, err);
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(err);
    GameRun run;
    run.Trace = ReadTrace(trace);
    for (std::uint32_t f = 1; f <= 6; ++f)
        EXPECT_TRUE(run.At(f).InMenu) << "frame " << f;
    EXPECT_FALSE(run.At(7).InMenu) << "New game at the mapped position";

    const Picture p = ReadPicture(shot);
    ASSERT_EQ(p.Width, 1280);
    ASSERT_EQ(p.Height, 720);
    EXPECT_LE(Brightest(p, 0, 0, 160, 720), 0) << "left bar";
    EXPECT_LE(Brightest(p, 1120, 0, 1280, 720), 0) << "right bar";
    EXPECT_GT(p.CountBright(160, 0, 1120, 720, 100), 1000) << "the menu between the bars";
}

// Real X input: Alt+Enter switches a default window to the desktop's full screen and back,
// and F12 takes the picture as the player sees it each time.
TEST(PlayerE2E, AltEnterTogglesFullScreenAndF12PicturesTheWholeWindow) {
    const PrivateDisplay wide(WideScreen);
    ASSERT_FALSE(wide.Name.empty()) << "no Xvfb for the wide display: " << ReadText(TempFile("xvfb.err"));
    const std::string trace = TempFile("toggle.csv"), out = TempFile("toggle.out"),
                      err = TempFile("toggle.err");
    std::remove(trace.c_str());
    const pid_t pid = Start({DRASK_BINARY, "--data", DemoWorld(), "--no-dialogs", "--trace", trace},
                            {"DISPLAY=" + wide.Name, "SDL_VIDEODRIVER", "WAYLAND_DISPLAY",
                             "XDG_CONFIG_HOME=" + ConfigHomeFolder(), "XDG_DATA_HOME=" + DataHomeFolder()},
                            out, err);
    ASSERT_GT(pid, 0);
    const auto xdotool = [&](const std::string& args) { Xdotool(wide.Name, args); };
    const std::string engineWindow = FindWindow(wide.Name, "--name 'Drask 3D'");
    ASSERT_FALSE(engineWindow.empty());
    // Each step waits for the engine to draw a few more frames, however slow the machine.
    const auto framesLater = [&](std::size_t more) {
        const std::size_t target = ReadTrace(trace, true).size() + more;
        return WaitForTrace(
            trace, std::to_string(more) + " more frames",
            [&](const auto& rows) { return rows.size() >= target; }, [&] { return ReadText(err); });
    };
    // The engine prints each picture's path once it is written.
    const auto shotAfterF12 = [&](std::size_t count) {
        xdotool("key F12");
        std::vector<std::string> paths;
        const bool printed = WaitUntil(
            "picture " + std::to_string(count) + "'s path on the engine's standard output",
            [&] {
                std::istringstream lines(ReadText(out));
                paths.clear();
                for (std::string line; std::getline(lines, line);)
                    paths.push_back(line);
                return paths.size() >= count;
            },
            Patience, [&] { return ReadText(err); });
        return printed ? ReadPicture(paths[count - 1]) : Picture{};
    };
    // The window system's word that the window has a size, then frames drawn at it.
    const auto sized = [&](int width, int height) {
        const std::string size =
            "WIDTH=" + std::to_string(width) + "\nHEIGHT=" + std::to_string(height) + "\n";
        return WaitUntil(
                   "the window at " + std::to_string(width) + " x " + std::to_string(height),
                   [&] {
                       return Xdotool(wide.Name, "getwindowgeometry --shell " + engineWindow).find(size) !=
                              std::string::npos;
                   }) &&
               framesLater(3);
    };
    // After a wait that ran out (a failure already) the engine is still ended below.
    bool ok = framesLater(3);
    if (ok) xdotool("key alt+Return");
    ok = ok && sized(1280, 720);
    const Picture full = ok ? shotAfterF12(1) : Picture{};
    if (ok) xdotool("key alt+Return");
    ok = ok && !full.Empty() && sized(800, 600);
    const Picture window = ok ? shotAfterF12(2) : Picture{};
    kill(pid, SIGTERM); // a close request, as the engine reads SIGTERM
    EXPECT_EQ(WaitForExit(pid), 0) << ReadText(err);

    ASSERT_EQ(full.Width, 1280) << ReadText(err);
    ASSERT_EQ(full.Height, 720);
    EXPECT_LE(Brightest(full, 0, 0, 160, 720), 0) << "left bar";
    EXPECT_LE(Brightest(full, 1120, 0, 1280, 720), 0) << "right bar";
    EXPECT_GT(full.CountBright(160, 0, 1120, 720, 100), 1000);
    EXPECT_EQ(window.Width, 800) << "back in the window";
    EXPECT_EQ(window.Height, 600);
}

} // namespace
