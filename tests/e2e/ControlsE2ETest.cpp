// Controllers and controls as a player meets them: pads through the window system's controller
// layer (a script's pads are its virtual devices), keys of the player's own, the field of view,
// and the menu worked without a mouse.
#include "GameRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// The pointer stays at the centre, so no frame turns by it; the D-pad shows the highlight on New
// game and A presses it in frame 2: frame 3 is the first game frame. A is held on to frame 20.
const std::string PadNewGame = "1 mousemove 400 300\n"
                               "1 paddown dpdown\n"
                               "2 padup dpdown\n"
                               "2 paddown a\n"
                               "20 padup a\n";
// The viewer has landed on the demo floor well before this frame.
constexpr std::uint32_t Steady = 30;
constexpr double WalkStep = 0.16; // per 16 ms frame with a key
constexpr int Frames = 10;        // frames measured from Steady

struct Motion {
    double X, Z, Yaw, Pitch;
};
Motion Over(const GameRun& run, std::uint32_t from, int frames) {
    const TraceRow& a = run.At(from);
    const TraceRow& b = run.At(from + static_cast<std::uint32_t>(frames));
    return {b.X - a.X, b.Z - a.Z, b.Yaw - a.Yaw, b.Pitch - a.Pitch};
}

TEST(PadE2E, StickAndButtonStatesBecomeTheTrace) {
    const struct {
        const char* Name;
        const char* Script; // from frame 25 on, after the pad started New game
        Motion Expected;    // over frames 30..40
    } cases[] = {
        {"half tilt forward walks at half speed",
         "25 padaxis lefty -0.5\n",
         {0, -WalkStep / 2 * Frames, 0, 0}},
        {"full tilt forward is the key's speed", "25 padaxis lefty -1\n", {0, -WalkStep * Frames, 0, 0}},
        {"full tilt back", "25 padaxis lefty 1\n", {0, WalkStep * Frames, 0, 0}},
        {"a diagonal is two keys",
         "25 padaxis lefty -1\n25 padaxis leftx 1\n",
         {WalkStep * Frames, -WalkStep * Frames, 0, 0}},
        {"inside the dead zone nothing moves",
         "25 padaxis lefty -0.2\n25 padaxis rightx 0.2\n",
         {0, 0, 0, 0}},
        {"a shoulder button runs",
         "25 padaxis lefty -1\n25 paddown leftshoulder\n",
         {0, -WalkStep / 0.6 * Frames, 0, 0}},
        {"the left stick pressed in runs",
         "25 padaxis lefty -1\n25 paddown leftstick\n",
         {0, -WalkStep / 0.6 * Frames, 0, 0}},
        // 120 degrees a second at full tilt: 1.92 a frame.
        {"the right stick turns right at look_speed", "25 padaxis rightx 0.5\n", {0, 0, 0.96 * Frames, 0}},
        {"the right stick pushed down looks down", "25 padaxis righty 1\n", {0, 0, 0, 1.92 * Frames}},
    };
    for (const auto& c : cases) {
        const GameRun run = RunGame(PadNewGame + c.Script, "--frames 42");
        ASSERT_EQ(run.Status, 0) << c.Name << "\n" << run.Stderr;
        ASSERT_TRUE(run.At(2).InMenu) << c.Name;
        ASSERT_FALSE(run.At(3).InMenu) << c.Name << ": D-pad and A start New game";
        ASSERT_TRUE(run.At(Steady).OnGround) << c.Name;
        const Motion m = Over(run, Steady, Frames);
        EXPECT_NEAR(m.X, c.Expected.X, 0.01) << c.Name;
        EXPECT_NEAR(m.Z, c.Expected.Z, 0.01) << c.Name;
        EXPECT_NEAR(m.Yaw, c.Expected.Yaw, 0.01) << c.Name;
        EXPECT_NEAR(m.Pitch, c.Expected.Pitch, 0.01) << c.Name;
    }
}

TEST(PadE2E, AJumpsButTheAThatStartedTheGameDoesNot) {
    // A is held from the menu's press to frame 20: the viewer falls, lands and stays down.
    const GameRun run = RunGame(PadNewGame + "25 paddown a\n26 padup a\n", "--frames 40");
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    float lowest = run.At(3).Y;
    for (std::uint32_t f = 4; f < 25; ++f) {
        EXPECT_LE(run.At(f).Y, run.At(f - 1).Y + 1e-4f) << "frame " << f << " rose without a new press of A";
        lowest = std::min(lowest, run.At(f).Y);
    }
    EXPECT_TRUE(run.At(24).OnGround);
    EXPECT_GT(run.At(28).Y, lowest + 1) << "a new press of A jumps";
    EXPECT_FALSE(run.At(28).OnGround);
}

TEST(PadE2E, StartAndBackToggleTheMenuInTheGameAndDoNothingBeforeIt) {
    const GameRun run = RunGame(
        // In the start menu Start and Back do nothing (Escape would quit there).
        "1 mousemove 400 300\n1 paddown start\n2 padup start\n3 paddown back\n4 padup back\n"
        // D-pad and A: New game; then Start pauses, Back goes back to the game.
        "5 paddown dpdown\n6 padup dpdown\n7 paddown a\n8 padup a\n"
        "15 paddown start\n16 padup start\n20 paddown back\n21 padup back\n",
        "--frames 25");
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    for (std::uint32_t f = 1; f <= 7; ++f)
        EXPECT_TRUE(run.At(f).InMenu) << "frame " << f;
    EXPECT_FALSE(run.At(8).InMenu);
    EXPECT_FALSE(run.At(15).InMenu);
    EXPECT_TRUE(run.At(16).InMenu) << "Start pauses";
    EXPECT_TRUE(run.At(20).InMenu);
    EXPECT_FALSE(run.At(21).InMenu) << "Back goes back";
}

TEST(PadE2E, PadsConnectAndLeaveWhileRunningAndAnyOfThemDrives) {
    const GameRun run = RunGame(PadNewGame +
                                    // No pad after the first leaves: nothing moves.
                                    "22 paddisconnect 0\n"
                                    // A pad plugged in while the game runs drives at once.
                                    "30 padconnect 1\n31 padaxis lefty -0.5 1\n"
                                    // A second pad: the one tilted further drives.
                                    "50 padaxis lefty -1 2\n"
                                    // Removed while tilted: its tilt goes with it.
                                    "70 paddisconnect 2\n"
                                    "90 paddisconnect 1\n",
                                "--frames 110");
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_TRUE(run.Stderr.empty()) << run.Stderr;
    EXPECT_NEAR(Over(run, 25, 5).Z, 0, 1e-4) << "no pad, no motion";
    EXPECT_NEAR(Over(run, 35, 10).Z, -WalkStep / 2 * 10, 0.01) << "the new pad at half tilt";
    EXPECT_NEAR(Over(run, 55, 10).Z, -WalkStep * 10, 0.01) << "the second pad at full tilt";
    EXPECT_NEAR(Over(run, 75, 10).Z, -WalkStep / 2 * 10, 0.01) << "back to the first pad's half tilt";
    EXPECT_NEAR(Over(run, 95, 10).Z, 0, 1e-4) << "every pad gone: the viewer stands";
}

TEST(PadE2E, APadIsSaidOnScreenWhenItConnects) {
    const std::string before = TempFile("pad_before.png"), after = TempFile("pad_after.png");
    const GameRun run = RunGame("1 mousemove 400 300\n3 padconnect\n",
                                "--frames 4 --screenshot 2:" + before + " --screenshot 4:" + after);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    const Picture a = ReadPicture(before), b = ReadPicture(after);
    ASSERT_FALSE(a.Empty());
    ASSERT_FALSE(b.Empty());
    // The notice line sits at the bottom left, above the watermark.
    EXPECT_EQ(a.CountBright(30, 535, 300, 565), 0);
    EXPECT_GT(b.CountBright(30, 535, 300, 565), 100) << "\"Gamepad connected\"";
}

TEST(PadE2E, TheLeftStickStepsTheMenuOncePerPush) {
    // Down: shows New game; down again, held for seven frames: Save, once; down: Load; A loads.
    // A game entered by Load is a game started: Escape pauses it as after New game.
    const GameRun run =
        RunGame("1 mousemove 400 300\n1 padaxis lefty 1\n2 padaxis lefty 0\n3 padaxis lefty 0.9\n"
                "10 padaxis lefty 0\n11 padaxis lefty 1\n12 padaxis lefty 0\n13 paddown a\n"
                "14 padup a\n20 keydown escape\n",
                "--frames 40");
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_TRUE(run.At(12).InMenu);
    EXPECT_FALSE(run.At(14).InMenu) << "A pressed Load";
    EXPECT_FALSE(run.At(20).InMenu);
    EXPECT_TRUE(run.At(22).InMenu) << "Escape after Load pauses";
    EXPECT_EQ(run.Last().Frame, 40u) << "and does not quit";
}

TEST(PadE2E, ThePlayersControllerMappingsAreReadLineByLine) {
    const std::string db = ConfigHomeFolder() + "/drask/gamecontrollerdb.txt";
    std::filesystem::create_directories(ConfigHomeFolder() + "/drask");
    std::ofstream(db)
        << "# my pads\n"
           "03000000de2800000112000001000000,My Pad,a:b0,b:b1,leftx:a0,lefty:a1,platform:Linux,\n"
           "03000000de2800000112000001000000,My Pad,a:b0,platform:Windows,\n"
           "not a mapping\n";
    const GameRun run = RunGame("1 mousemove 400 300\n", "--frames 2");
    std::filesystem::remove(db);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(run.Stderr,
              "drask: warning: " + db +
                  ":4: not a controller mapping (Couldn't parse GUID from not a mapping): \"not a "
                  "mapping\"; line ignored\n")
        << "only the refused line is reported; another system's line is skipped";
}

// The menu's highlight frame: yellow bars round the button's rectangle.
bool Highlighted(const Picture& p, int top) {
    int framed = 0;
    for (int x = 300; x < 500; x += 10) {
        int r, g, b;
        p.Pixel(x, top - 2, r, g, b);
        framed += r > 200 && g > 170 && b < 120;
    }
    return framed >= 18;
}

TEST(MenuKeysE2E, UpDownAndReturnAloneWorkTheMenu) {
    const int OptionsTop = 200, NewGameTop = 320, SaveTop = 380, LoadTop = 440, ExitTop = 500;
    const std::string first = TempFile("keys_first.png"), save = TempFile("keys_save.png"),
                      wrapped = TempFile("keys_wrapped.png");
    // No mouse at all: the pointer never moves from where the window opened.
    const GameRun run = RunGame("2 keydown down\n3 keyup down\n"   // shows New game
                                "4 keydown down\n5 keyup down\n"   // Save
                                "6 keydown s\n7 keyup s\n"         // Load (S is back's key too)
                                "8 keydown up\n9 keyup up\n"       // Save
                                "10 keydown w\n11 keyup w\n"       // New game
                                "12 keydown up\n13 keyup up\n"     // round the top to Options
                                "14 keydown down\n15 keyup down\n" // back to New game
                                "16 keydown return\n17 keyup return\n",
                                "--frames 20 --screenshot 1:" + first + " --screenshot 5:" + save +
                                    " --screenshot 13:" + wrapped);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    const Picture a = ReadPicture(first), b = ReadPicture(save), c = ReadPicture(wrapped);
    ASSERT_FALSE(a.Empty() || b.Empty() || c.Empty());
    for (int top : {OptionsTop, NewGameTop, SaveTop, LoadTop, ExitTop})
        EXPECT_FALSE(Highlighted(a, top)) << "nothing is drawn before a key is used, button at " << top;
    EXPECT_TRUE(Highlighted(b, SaveTop));
    EXPECT_FALSE(Highlighted(b, NewGameTop));
    // The demo world has the Options picture: its button, above the column, ends the round.
    EXPECT_TRUE(Highlighted(c, OptionsTop)) << "up from the first button goes round to the last";
    EXPECT_FALSE(Highlighted(c, ExitTop));
    EXPECT_TRUE(run.At(16).InMenu);
    EXPECT_FALSE(run.At(17).InMenu) << "Return pressed New game";
    EXPECT_EQ(run.At(20).Z, run.At(18).Z) << "the keys that worked the menu do not walk";
}

TEST(MenuKeysE2E, ReturnOnExitQuitsAndEscapeThenReturnContinues) {
    const GameRun quit =
        RunGame("1 keydown up\n2 keyup up\n3 keydown up\n4 keyup up\n5 keydown up\n6 keyup up\n"
                "7 keydown return\n",
                "--frames 50"); // New game, round to Options, Exit
    EXPECT_EQ(quit.Status, 0) << quit.Stderr;
    EXPECT_LT(quit.Trace.size(), 12u) << "Exit ended the run at once";

    // New game by the keyboard; Escape pauses; Up shows the highlight on Continue; Return continues.
    const GameRun paused = RunGame("1 mousemove 400 300\n1 keydown down\n2 keyup down\n3 keydown return\n"
                                   "4 keyup return\n10 keydown escape\n11 keyup escape\n12 keydown up\n"
                                   "13 keyup up\n14 keydown return\n15 keyup return\n",
                                   "--frames 20");
    ASSERT_EQ(paused.Status, 0) << paused.Stderr;
    EXPECT_FALSE(paused.At(4).InMenu);
    EXPECT_TRUE(paused.At(11).InMenu);
    EXPECT_TRUE(paused.At(14).InMenu);
    EXPECT_FALSE(paused.At(15).InMenu) << "Return on Continue";
}

TEST(MenuKeysE2E, AKeyHeldFromTheGameDoesNotWorkTheMenuAndWalksAgainAfterContinue) {
    // W held from frame 10; Escape pauses at 20 and again at 30: W neither moved a highlight
    // nor stopped counting, so the viewer walks on.
    const GameRun run = RunGame(NewGameScript() + "10 keydown w\n20 keydown escape\n21 keyup escape\n"
                                                  "30 keydown escape\n31 keyup escape\n",
                                "--frames 40");
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_TRUE(run.At(25).InMenu);
    EXPECT_FALSE(run.At(31).InMenu);
    EXPECT_NEAR(Over(run, 32, 5).Z, -WalkStep * 5, 0.01);
}

// A settings file of the test's own, read by every run until it is removed.
class SettingsFile {
  public:
    explicit SettingsFile(const std::string& text) {
        std::filesystem::create_directories(ConfigHomeFolder() + "/drask");
        std::ofstream(Path()) << text;
    }
    ~SettingsFile() { std::filesystem::remove(Path()); }
    static std::string Path() { return ConfigHomeFolder() + "/drask/drask.ini"; }
};

TEST(KeysE2E, ARebindingActsAndTheOldKeyNoLongerDoes) {
    const struct {
        const char* Name;
        const char* File;
        const char* Key;     // held from frame 25
        double Z;            // its walk over frames 30..40
        const char* Warning; // "" for none
    } cases[] = {
        {"I walks when forward is I", "[keys]\nforward = I\n", "i", -WalkStep * Frames, ""},
        {"W does not any more", "[keys]\nforward = I\n", "w", 0, ""},
        {"an unknown name keeps W", "[keys]\nforward = Eye\n", "w", -WalkStep * Frames,
         "drask.ini:2: keys.forward: no key is named \"Eye\" in \"Eye\"; using W, Up"},
        {"a collision keeps the default", "[keys]\nback = W\n", "w", -WalkStep * Frames,
         "drask.ini:2: keys.back: W is forward's key too; using S, Down"},
    };
    for (const auto& c : cases) {
        const SettingsFile settings(c.File);
        const GameRun run = RunGame(NewGameScript() + "25 keydown " + c.Key + "\n", "--frames 42");
        ASSERT_EQ(run.Status, 0) << c.Name << "\n" << run.Stderr;
        EXPECT_NEAR(Over(run, Steady, Frames).Z, c.Z, 0.01) << c.Name;
        if (*c.Warning)
            EXPECT_NE(run.Stderr.find(c.Warning), std::string::npos) << c.Name << "\n" << run.Stderr;
        else
            EXPECT_TRUE(run.Stderr.empty()) << c.Name << "\n" << run.Stderr;
    }
}

// A plain grey sky, a floor under the start point and one crate high above and ahead: seen from
// the start its front face lies between tan 37 and tan 44 degrees above the view direction, so a
// 60-degree picture (30 above the middle) hides it and a 90-degree one (45) shows it.
std::string CrateOverheadWorld() {
    const std::string world = PlainSkyWorld("crate_overhead", 128);
    std::ofstream(world + "/Sys/Saves/ObjList.drasklst", std::ios::binary) << "2\r\nfloor_stone\r\ncrate\r\n";
    std::ofstream(world + "/Sys/Saves/Map1.draskmap", std::ios::binary)
        << "0 0 64 \r\n2\r\nfloor_stone -8 0 56 0 0 0 0 0 0 \r\ncrate -3 29 28 0 0 0 0 0 0 \r\n";
    return world;
}

TEST(FieldOfViewE2E, NinetyDegreesShowsWhatSixtyHidesAndCullingKeepsIt) {
    const std::string world = CrateOverheadWorld();
    int crate[2] = {};
    const char* fovs[2] = {"60", "90"};
    for (int i = 0; i < 2; ++i) {
        const std::string shot = TempFile(std::string("fov") + fovs[i] + ".png");
        const GameRun run =
            RunGame(NewGameScript(), "--frames 20 --screenshot 20:" + shot + " --set video.fov=" + fovs[i],
                    16, world);
        ASSERT_EQ(run.Status, 0) << run.Stderr;
        ASSERT_TRUE(run.At(20).OnGround) << "the viewer stands on the floor";
        ASSERT_EQ(run.At(20).Pitch, 0);
        const Picture p = ReadPicture(shot);
        ASSERT_FALSE(p.Empty());
        // The top middle of the screen, away from the HUD: sky grey except for the crate.
        for (int y = 0; y < 150; ++y)
            for (int x = 330; x < 470; ++x) {
                int r, g, b;
                p.Pixel(x, y, r, g, b);
                crate[i] += std::abs(r - 128) > 20 || std::abs(g - 128) > 20 || std::abs(b - 128) > 20;
            }
    }
    EXPECT_EQ(crate[0], 0) << "60 degrees: the crate lies above the picture";
    // Its front face is 6 x 6 at a distance of 30: about 40 x 45 pixels at 90 degrees. Culled
    // with the frustum of 60 degrees, no pixel of it would be drawn.
    EXPECT_GT(crate[1], 1000) << "90 degrees: the crate is drawn";
}

} // namespace
