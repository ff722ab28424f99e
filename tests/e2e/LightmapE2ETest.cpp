// Baked light as a player and a map maker meet it: copies of the demo world with a light list of
// the test's own (a sun low in the south, so shadows fall north, toward the start's view), baked
// by drask-light; the crate's shadow where the sun and the crate put it, the unlit picture byte
// for byte with the light switched off, a map changed since the bake, and edit mode's bake.
#include "GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <string>

namespace {

// The sun travels north (+z) and down, one unit down for two along: the crate at (20, 0, -10),
// 6 units on a side, shades the floor x 20..26, z -10..8.
const char* const SouthSun = "ambient 0.3 0.3 0.3\nsun 0 -0.5 1  1 1 1 0.8\n";

std::string LitCopy(const std::string& name, const std::string& lights = SouthSun) {
    const std::string world = CopyOfDemoWorld(name);
    std::ofstream(world + "/Sys/Saves/Lights.drasklit", std::ios::binary) << lights;
    const std::string log = TempFile(name + "-bake.txt");
    EXPECT_EQ(Shell(std::string(LIGHT_BINARY) + " " + Quote(world) + " > " + Quote(log) + " 2>&1"), 0)
        << ReadText(log);
    return world;
}

// A picture of the start's view after New game, and where it was seen from.
struct Shot {
    Picture Pixels;
    TraceRow View;
    std::string Stderr, File;
};

Shot Screenshot(const std::string& world, const std::string& name, const std::string& extra) {
    Shot shot;
    shot.File = TempFile(name + ".png");
    const GameRun run =
        RunGame(NewGameScript(), "--frames 40 --screenshot 40:" + Quote(shot.File) + " " + extra, 16, world);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    shot.Stderr = run.Stderr;
    shot.Pixels = ReadPicture(shot.File);
    if (!run.Trace.empty()) shot.View = run.Trace.back();
    return shot;
}

// The eye stands this far above the viewer's position, which the trace gives.
constexpr double EyeHeight = 2;

// Where world point (x, y, z) shows in the picture: the view turned by its yaw, then its pitch,
// as the camera does, seen with the 60-degree vertical field of view on the 800 x 600 screen.
void ScreenOf(const TraceRow& view, double x, double y, double z, int& sx, int& sy) {
    const double toRadians = 3.14159265358979 / 180;
    const double f = 300 / std::tan(30 * toRadians);
    const double dx = x - view.X, dy = y - (view.Y + EyeHeight), dz = z - view.Z;
    const double yaw = view.Yaw * toRadians, pitch = view.Pitch * toRadians;
    const double x1 = dx * std::cos(yaw) + dz * std::sin(yaw);
    const double z1 = -dx * std::sin(yaw) + dz * std::cos(yaw);
    const double y2 = dy * std::cos(pitch) - z1 * std::sin(pitch);
    const double z2 = dy * std::sin(pitch) + z1 * std::cos(pitch);
    sx = static_cast<int>(std::lround(400 + x1 / -z2 * f));
    sy = static_cast<int>(std::lround(300 - y2 / -z2 * f));
}

// The lit picture over the unlit one at floor point (x, z), all channels of its 3 x 3 pixels.
double LightAt(const Shot& lit, const Shot& unlit, double x, double z) {
    int sx = 0, sy = 0;
    ScreenOf(lit.View, x, 0, z, sx, sy);
    double sum = 0, base = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int r = 0, g = 0, b = 0, r0 = 0, g0 = 0, b0 = 0;
            lit.Pixels.Pixel(sx + dx, sy + dy, r, g, b);
            unlit.Pixels.Pixel(sx + dx, sy + dy, r0, g0, b0);
            sum += r + g + b;
            base += r0 + g0 + b0;
        }
    return sum / std::max(base, 1.0);
}

TEST(LightmapE2E, TheCratesShadowFallsWhereTheSunAndTheCratePutIt) {
    const std::string world = LitCopy("lit-shadow");
    const Shot lit = Screenshot(world, "lit", "");
    EXPECT_EQ(lit.Stderr.find("Baked light"), std::string::npos)
        << "a fresh bake has no notice: " << lit.Stderr;
    const Shot off = Screenshot(world, "off", "--set video.lightmaps=off");
    ASSERT_FALSE(lit.Pixels.Empty());
    ASSERT_FALSE(off.Pixels.Empty());
    // Inside the shadow, away from its edges; beside it, on the open floor to either side.
    const double shadow = LightAt(lit, off, 23, 3);
    const double east = LightAt(lit, off, 32, 3), west = LightAt(lit, off, 14, 3);
    EXPECT_LT(shadow, 0.7 * east) << shadow << " against " << east;
    EXPECT_LT(shadow, 0.7 * west) << shadow << " against " << west;
    // The sunlit floor is lit, not darkened: ambient and sun together come near full light.
    EXPECT_GT(east, 0.5);
}

TEST(LightmapE2E, OffOrWithoutALightListThePictureIsTheUnlitOneByteForByte) {
    const std::string world = LitCopy("lit-off");
    const Shot off = Screenshot(world, "switched-off", "--set video.lightmaps=off");
    const Shot none = Screenshot(DemoWorld(), "no-light-list", "");
    const Shot on = Screenshot(world, "switched-on", "");
    EXPECT_EQ(ReadText(off.File), ReadText(none.File));
    EXPECT_NE(ReadText(on.File), ReadText(none.File));
}

TEST(LightmapE2E, AMapChangedSinceTheBakeDrawsOnlyWhatMovedWithoutLightAndSaysSo) {
    const std::string world = LitCopy("lit-stale");
    const std::string mapPath = world + "/Sys/Saves/Map1.draskmap";
    std::string map = ReadText(mapPath);
    const std::string crate = "crate 20 0 -10 ";
    const std::size_t at = map.find(crate);
    ASSERT_NE(at, std::string::npos);
    map.replace(at, crate.size(), "crate 20 0 -30 ");
    std::ofstream(mapPath, std::ios::binary) << map;
    const Shot lit = Screenshot(world, "stale", "");
    const Shot off = Screenshot(world, "stale-off", "--set video.lightmaps=off");
    EXPECT_EQ(off.Stderr.find("Baked light"), std::string::npos) << "switched off, nothing to say";
    const std::string& err = lit.Stderr;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(err, m, std::regex("Baked light is out of date for ([0-9]+) of ([0-9]+) surfaces")))
        << err;
    // The crate's faces, not the world: every other surface keeps its light.
    EXPECT_GE(std::stoi(m[1]), 1);
    EXPECT_LE(std::stoi(m[1]), 6);
    EXPECT_GT(std::stoi(m[2]), 100);
    EXPECT_NE(err.find("run drask-light to bake it again"), std::string::npos) << err;
    // The floor still has its light (the old shadow included, until the next bake).
    EXPECT_LT(LightAt(lit, off, 23, 3), 0.7 * LightAt(lit, off, 32, 3));
}

// From the start: E, turn right onto the crate and select it, Ctrl+Right moves it, a picture,
// Ctrl+L, then frames until the bake is long done and a second picture of the same view.
TEST(LightmapE2E, EditModesBakeRunsWhileFramesGoOnAndLightsWhatMoved) {
    const std::string world = LitCopy("lit-edit");
    const std::string before = TempFile("edit-before.png"), after = TempFile("edit-after.png");
    const std::string script = NewGameScript() + Key(10, "e") + "20 mousemove 580 316\n" +
                               "30 buttondown left\n31 buttonup left\n" + CtrlKey(40, "right") +
                               CtrlKey(50, "l");
    const GameRun run = RunGame(
        script, "--frames 1500 --screenshot 48:" + Quote(before) + " --screenshot 1500:" + Quote(after), 16,
        world);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(run.Stdout, m,
                          std::regex("light baked: ([0-9]+) surfaces, ([0-9]+) pages, [0-9.]+ s, ([0-9]+) "
                                     "frames meanwhile; ([0-9]+) lit, ([0-9]+) without light")))
        << run.Stdout << run.Stderr;
    EXPECT_GT(std::stoi(m[3]), 5) << "frames went on while the bake ran";
    EXPECT_EQ(m[5], "0") << "the moved crate has its light";
    EXPECT_EQ(std::stoi(m[4]), std::stoi(m[1]));
    // The bake is the game folder's now: the index names as many surfaces.
    const std::string index = ReadText(world + "/Sys/Saves/Lightmaps/Lightmaps.drasklm");
    EXPECT_NE(index.find("\ntiles " + std::string(m[1]) + "\n"), std::string::npos) << index.substr(0, 200);
    // The moved crate's face toward the view, turned from the sun: full-bright before the bake,
    // shaded after it (the selection's outline is drawn the same in both).
    const Picture was = ReadPicture(before), now = ReadPicture(after);
    long sumBefore = 0, sumAfter = 0;
    for (int y = 290; y < 326; ++y)
        for (int x = 428; x < 476; ++x) {
            int r = 0, g = 0, b = 0;
            was.Pixel(x, y, r, g, b);
            sumBefore += r + g + b;
            now.Pixel(x, y, r, g, b);
            sumAfter += r + g + b;
        }
    EXPECT_LT(sumAfter, 0.7 * sumBefore);
}
} // namespace
