// Playing the demo world: the fall after New game, walking, running, the frame-time cap, the
// End key, jumping, walls, stairs, mouse look and the HUD.
#include "GameRun.h"
#include "MenuPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The demo map starts at (0, 1, 64) on a floor at y = 0; the south wall's face is at z = 96.
constexpr float StartX = 0, StartY = 1, StartZ = 64;
constexpr float SouthWallZ = 96;
constexpr float PlatformTop = 12;
// A resting viewer is one radius above the floor, or up to the ground probe's 0.15 more.
void ExpectResting(const TraceRow& row, float floor = 0) {
    EXPECT_TRUE(row.OnGround) << "frame " << row.Frame;
    EXPECT_GE(row.Y, floor + 4 - 1e-4f) << "frame " << row.Frame;
    EXPECT_LT(row.Y, floor + 4.15f) << "frame " << row.Frame;
}

TEST(PlayE2E, NewGameStartsAboveTheStartPointAndTheViewerFallsToTheFloor) {
    const GameRun run = RunGame(NewGameScript(), "--frames 40");
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    // Frame 2 is the menu frame that handled the click: the scene is loaded by its end.
    const TraceRow& click = run.At(2);
    EXPECT_TRUE(click.InMenu);
    EXPECT_EQ(click.X, StartX);
    EXPECT_EQ(click.Y, StartY + 4);
    EXPECT_EQ(click.Z, StartZ);
    ASSERT_EQ(run.FirstGameFrame(), 3u);

    const double t = 16 / 100.0;
    EXPECT_NEAR(run.At(3).Y, StartY + 4 - 0.8 * t, 1e-5);
    EXPECT_NEAR(run.At(4).Y, run.At(3).Y - (0.8 + 0.4 * t) * t, 1e-5);
    EXPECT_NEAR(run.At(5).Y, run.At(4).Y - (0.8 + 0.8 * t) * t, 1e-5);
    EXPECT_FALSE(run.At(5).OnGround);
    ExpectResting(run.At(20));
    EXPECT_EQ(run.At(40).Y, run.At(20).Y) << "a resting viewer stays";
    EXPECT_FLOAT_EQ(run.At(10).FrameTime, 16);
}

TEST(PlayE2E, WalkingRunningAndTheEndKey) {
    const GameRun run =
        RunGame(NewGameScript() + "20 keydown w\n70 keyup w\n"
                                  "80 keydown shift\n80 keydown w\n130 keyup w\n130 keyup shift\n"
                                  "140 keydown end\n141 keyup end\n",
                "--frames 142");
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    for (std::uint32_t f = 20; f < 70; ++f) {
        EXPECT_NEAR(run.At(f).Z - run.At(f - 1).Z, -0.16, 1e-4) << "walking, frame " << f;
        EXPECT_EQ(run.At(f).X, 0) << "frame " << f;
    }
    EXPECT_EQ(run.At(75).Z, run.At(70).Z) << "released keys stop at once";
    for (std::uint32_t f = 80; f < 130; ++f)
        EXPECT_NEAR(run.At(f).Z - run.At(f - 1).Z, -16.0 / 60, 1e-4) << "running, frame " << f;
    // End puts the viewer at (0, 10, 0). That frame's step still counts it on the ground it
    // stood on, so it falls from the next frame on.
    const TraceRow& end = run.At(140);
    EXPECT_EQ(end.X, 0);
    EXPECT_EQ(end.Y, 10);
    EXPECT_EQ(end.Z, 0);
    EXPECT_NEAR(run.At(141).Y, 10 - 0.8 * 0.16, 1e-5);
}

TEST(PlayE2E, ALongFrameIsCappedAtOneHundredMilliseconds) {
    const GameRun run = RunGame(NewGameScript() + "12 keydown w\n16 keyup w\n"
                                                  "20 keydown shift\n20 keydown w\n24 keyup w\n",
                                "--frames 25", 250);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_FLOAT_EQ(run.At(12).FrameTime, 100);
    for (std::uint32_t f = 12; f < 16; ++f)
        EXPECT_NEAR(run.At(f).Z - run.At(f - 1).Z, -1, 1e-4) << f;
    for (std::uint32_t f = 20; f < 24; ++f)
        EXPECT_NEAR(run.At(f).Z - run.At(f - 1).Z, -100.0 / 60, 1e-4) << f;
}

TEST(PlayE2E, AJumpRisesAndLandsAndSpaceInTheAirDoesNothing) {
    const GameRun run = RunGame(NewGameScript() + "30 keydown space\n31 keyup space\n"
                                                  "40 keydown space\n41 keyup space\n",
                                "--frames 120");
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    ExpectResting(run.At(29));
    const float ground = run.At(29).Y;
    EXPECT_GT(run.At(30).Y, ground) << "the take-off frame rises";
    EXPECT_FALSE(run.At(40).OnGround) << "the second Space comes in the air";
    // One arc: up to a single peak, then down until it lands; the press at 40 starts nothing.
    std::uint32_t f = 30;
    while (run.At(f + 1).Y > run.At(f).Y)
        ++f;
    const float peak = run.At(f).Y;
    EXPECT_GT(peak, ground + 2);
    std::uint32_t landed = 0;
    for (++f; f <= 120 && !landed; ++f) {
        EXPECT_LE(run.At(f).Y, run.At(f - 1).Y) << "frame " << f;
        if (run.At(f).OnGround) landed = f;
    }
    ASSERT_NE(landed, 0u) << "the viewer lands";
    ExpectResting(run.At(landed));
    ExpectResting(run.At(120));
}

TEST(PlayE2E, PressAndReleaseInTheSameFrameStillAct) {
    // A touchpad tap on New game, then taps of Space and Escape: each press and its release
    // reach the engine before the same frame.
    const GameRun run = RunGame("1 mousemove " + ButtonWords(MenuButton::NewGame) +
                                    "\n2 buttondown left\n2 buttonup left\n3 mousemove 400 300\n"
                                    "30 keydown space\n30 keyup space\n"
                                    "100 keydown escape\n100 keyup escape\n",
                                "--frames 105");
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(run.FirstGameFrame(), 3u) << "the click worked New game";
    ExpectResting(run.At(29));
    EXPECT_GT(run.At(30).Y, run.At(29).Y + 0.5f) << "the tap of Space jumped";
    EXPECT_GT(run.At(40).Y, run.At(30).Y);
    EXPECT_FALSE(run.At(100).InMenu);
    for (std::uint32_t f = 101; f <= 105; ++f)
        EXPECT_TRUE(run.At(f).InMenu) << "the tap of Escape paused once, frame " << f;
}

TEST(PlayE2E, AWallStopsTheViewerOneRadiusFromIt) {
    // Running backwards (heading 0) towards the south wall, 50 ms frames.
    const GameRun run = RunGame(NewGameScript() + "10 keydown shift\n10 keydown s\n", "--frames 70", 50);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_GT(run.At(20).Z, StartZ + 5) << "the viewer moves towards the wall";
    EXPECT_NEAR(run.At(60).Z, SouthWallZ - 4, 1e-3);
    EXPECT_NEAR(run.At(70).Z, SouthWallZ - 4, 1e-3);
    EXPECT_EQ(run.At(70).X, 0) << "a head-on push does not slide sideways";
    ExpectResting(run.At(70));
}

TEST(PlayE2E, WalkingUpTheStairsRaisesTheViewerOntoThePlatform) {
    // End drops the viewer at (0, 10, 0); step left to the stairs' middle (x = -16.7), then run
    // north up them, 0.8333 a frame.
    const GameRun run =
        RunGame(NewGameScript() + "5 keydown end\n6 keyup end\n"
                                  "20 keydown shift\n20 keydown a\n40 keyup a\n40 keydown w\n",
                "--frames 140", 50);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_NEAR(run.At(39).X, -16.67, 0.05);
    EXPECT_NEAR(run.At(39).Z, 0, 1e-4); // cos(90 degrees) in double is not quite 0
    float highest = 0;
    for (const TraceRow& row : run.Trace)
        highest = std::max(highest, row.Y);
    EXPECT_GT(highest, PlatformTop + 4 - 0.01f);
    const TraceRow& last = run.At(140);
    EXPECT_LT(last.Z, -64) << "past the top step, on the platform";
    ExpectResting(last, PlatformTop);
    // The climb is gradual: no frame rises by more than a step's height.
    for (std::uint32_t f = 41; f <= 140; ++f)
        EXPECT_LT(run.At(f).Y - run.At(f - 1).Y, 1.6f) << f;
}

TEST(PlayE2E, MouseLookTurnsByTheCursorTravelFromTheCentre) {
    const GameRun run = RunGame(NewGameScript() + "10 mousemove 425 290\n", "--frames 12");
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(run.At(9).Yaw, 0);
    EXPECT_EQ(run.At(9).Pitch, 0);
    EXPECT_FLOAT_EQ(run.At(10).Yaw, 2.5f);
    EXPECT_FLOAT_EQ(run.At(10).Pitch, -1.0f);
    // The cursor went back to the centre: the next frame does not turn again.
    EXPECT_FLOAT_EQ(run.At(12).Yaw, 2.5f);
    EXPECT_FLOAT_EQ(run.At(12).Pitch, -1.0f);
}

TEST(PlayE2E, TheHudShowsItsLinesAndGravityChangesAfterTheFirstGameFrame) {
    // Over a black sky with nothing in the scene, every bright pixel is HUD text.
    const std::string world = PlainSkyWorld("plain_sky", 0);
    const std::string first = TempFile("hud_first.png"), later = TempFile("hud_later.png");
    const GameRun run = RunGame(
        NewGameScript(), "--frames 30 --screenshot 3:" + first + " --screenshot 30:" + later, 16, world);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    const Picture a = ReadPicture(first), b = ReadPicture(later);
    ASSERT_FALSE(a.Empty());
    ASSERT_FALSE(b.Empty());
    // White text on each of the eight lines (baselines 90 to 300, 24-pixel font), and nothing
    // bright beside or below them.
    for (const Picture* p : {&a, &b}) {
        for (int y = 90; y <= 300; y += 30)
            EXPECT_GT(p->CountBright(40, y - 18, 200, y + 2, 245), 30) << "line at " << y;
        EXPECT_EQ(p->CountBright(520, 40, 680, 560, 245), 0) << "the sky is plain";
        EXPECT_EQ(p->CountBright(0, 320, 360, 540, 245), 0) << "the sky is plain";
    }
    // "MAP_GRAVITY = " shows 0.349999994039536 first and 0.800000011920929 afterwards: the label
    // is drawn the same, the value's text differs.
    const auto bright = [](const Picture& p, int x, int y) {
        return p.CountBright(x, y, x + 1, y + 1, 245) == 1;
    };
    int labelDiffers = 0, valueDiffers = 0;
    for (int y = 280; y < 304; ++y)
        for (int x = 0; x < 520; ++x)
            if (bright(a, x, y) != bright(b, x, y)) ++(x < 200 ? labelDiffers : valueDiffers);
    EXPECT_EQ(labelDiffers, 0) << "MAP_GRAVITY label";
    EXPECT_GT(valueDiffers, 20) << "MAP_GRAVITY value";
}

} // namespace
