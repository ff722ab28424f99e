// Baked light as a player and a map maker meet it: copies of the demo world with a light list of
// the test's own (a sun low in the south, so shadows fall north, toward the start's view), baked
// by drask-light; the crate's shadow where the sun and the crate put it, the unlit picture byte
// for byte with the light switched off, a map changed since the bake, and edit mode's bake.
#include "GameRun.h"

#include <gtest/gtest.h>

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

std::string Key(int frame, const std::string& key) {
    return std::to_string(frame) + " keydown " + key + "\n" + std::to_string(frame + 1) + " keyup " + key +
           "\n";
}
std::string CtrlKey(int frame, const std::string& key) {
    return std::to_string(frame) + " keydown 17\n" + Key(frame + 1, key) + std::to_string(frame + 3) +
           " keyup 17\n";
}

// Where world point (x, y, z) shows from the start's view: the eye at (0, EyeY, 64) looking north
// (-z), a 60-degree field of view upright on the 800 x 600 screen.
constexpr double EyeY = 4.0784;
void ScreenOf(double x, double y, double z, int& sx, int& sy) {
    const double f = 300 / std::tan(30 * 3.14159265358979 / 180);
    const double depth = 64 - z;
    sx = static_cast<int>(std::lround(400 + x / depth * f));
    sy = static_cast<int>(std::lround(300 - (y - EyeY) / depth * f));
}

// Each channel of the lit picture over the unlit one, at a point, averaged over its 3 x 3 pixels.
double LightAt(const Picture& lit, const Picture& unlit, double x, double z) {
    int sx = 0, sy = 0;
    ScreenOf(x, 0, z, sx, sy);
    double sum = 0, base = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int r = 0, g = 0, b = 0, r0 = 0, g0 = 0, b0 = 0;
            lit.Pixel(sx + dx, sy + dy, r, g, b);
            unlit.Pixel(sx + dx, sy + dy, r0, g0, b0);
            sum += r + g + b;
            base += r0 + g0 + b0;
        }
    return sum / std::max(base, 1.0);
}

std::string Screenshot(const std::string& world, const std::string& name, const std::string& extra,
                       std::string& err) {
    const std::string shot = TempFile(name + ".png");
    const GameRun run =
        RunGame(NewGameScript(), "--frames 40 --screenshot 40:" + Quote(shot) + " " + extra, 16, world);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    err = run.Stderr;
    return shot;
}

TEST(LightmapE2E, TheCratesShadowFallsWhereTheSunAndTheCratePutIt) {
    const std::string world = LitCopy("lit-shadow");
    std::string err;
    const Picture lit = ReadPicture(Screenshot(world, "lit", "", err));
    EXPECT_EQ(err.find("Baked light"), std::string::npos) << "a fresh bake has no notice: " << err;
    const Picture off = ReadPicture(Screenshot(world, "off", "--set video.lightmaps=off", err));
    ASSERT_FALSE(lit.Empty());
    ASSERT_FALSE(off.Empty());
    // Inside the shadow, four units from its edges; beside it, on the open floor to either side.
    const double shadow = LightAt(lit, off, 23, 2);
    const double east = LightAt(lit, off, 32, 2), west = LightAt(lit, off, 14, 2);
    EXPECT_LT(shadow, 0.7 * east) << shadow << " against " << east;
    EXPECT_LT(shadow, 0.7 * west) << shadow << " against " << west;
    // The sunlit floor is lit, not darkened: ambient and sun together come near full light.
    EXPECT_GT(east, 0.5);
}

TEST(LightmapE2E, OffOrWithoutALightListThePictureIsTheUnlitOneByteForByte) {
    const std::string world = LitCopy("lit-off");
    std::string err;
    const std::string off = Screenshot(world, "switched-off", "--set video.lightmaps=off", err);
    const std::string none = Screenshot(DemoWorld(), "no-light-list", "", err);
    const std::string on = Screenshot(world, "switched-on", "", err);
    EXPECT_EQ(ReadText(off), ReadText(none));
    EXPECT_NE(ReadText(on), ReadText(none));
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
    std::string err, offErr;
    const Picture lit = ReadPicture(Screenshot(world, "stale", "", err));
    const Picture off = ReadPicture(Screenshot(world, "stale-off", "--set video.lightmaps=off", offErr));
    EXPECT_EQ(offErr.find("Baked light"), std::string::npos) << "switched off, nothing to say";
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
    EXPECT_LT(LightAt(lit, off, 23, 2), 0.7 * LightAt(lit, off, 32, 2));
}

// From the start: E, turn right onto the crate and select it, Ctrl+Right moves it, a picture,
// Ctrl+L, then frames until the bake is long done and a second picture of the same view.
TEST(LightmapE2E, EditModesBakeRunsWhileFramesGoOnAndLightsWhatMoved) {
    const std::string world = LitCopy("lit-edit");
    const std::string before = TempFile("edit-before.png"), after = TempFile("edit-after.png");
    const std::string script = NewGameScript() + Key(10, "e") + "20 mousemove 580 316\n" +
                               "30 buttondown left\n31 buttonup left\n" + CtrlKey(40, "right") +
                               CtrlKey(50, "l");
    const GameRun run =
        RunGame(script, "--frames 900 --screenshot 48:" + Quote(before) + " --screenshot 900:" + Quote(after),
                16, world);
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
