// Drawing less against drawing every quad on the demo world: the same walk gives the same trace
// byte for byte (collision never reads what is drawn) and pictures a player cannot tell apart.
#include "GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Walks forward from the start, turning right, past the pillars, crates and the platform.
std::string Walk() {
    std::string script = NewGameScript() + "10 keydown w\n";
    for (int f = 11; f <= 170; ++f)
        script += std::to_string(f) + " mousemove 404 300\n";
    return script;
}

const int Shots[] = {20, 60, 100, 140, 170};

struct WalkRun {
    int Status = -1;
    std::string Trace, Stderr;
};

WalkRun Walked(const std::string& name, const std::string& extra) {
    const std::string trace = TempFile(name + ".csv"), out = TempFile(name + ".out"),
                      err = TempFile(name + ".err");
    std::string shots;
    for (const int f : Shots)
        shots +=
            " --screenshot " + std::to_string(f) + ":" + Quote(TempFile(name + std::to_string(f) + ".png"));
    WalkRun run;
    run.Status =
        Shell(GameCommand(Walk(), "--frames 170" + shots + " " + extra, 16, DemoWorld(), trace, out, err));
    run.Trace = ReadText(trace);
    run.Stderr = ReadText(err);
    return run;
}

TEST(DrawLessE2E, TheSameTraceAndPicturesThatDifferOnlyAlongSeams) {
    const WalkRun full = Walked("full", "--set video.draw_less=off");
    const WalkRun less = Walked("less", "");
    ASSERT_EQ(full.Status, 0) << full.Stderr;
    ASSERT_EQ(less.Status, 0) << less.Stderr;
    ASSERT_GT(full.Trace.size(), 1000u);
    EXPECT_EQ(less.Trace, full.Trace);

    // A pixel may differ by more than the tolerance on a seam between two surfaces, which the
    // longer merged edges snap to the raster a pixel over: its new colour is then one found
    // within two pixels in the full draw. A crack or a wrong texture would show colours that
    // were not there.
    // Elsewhere a texel's filtering may differ a little where the coordinates are rounded
    // differently, never by more than OffSeamTolerance.
    constexpr int Tolerance = 24, OffSeamTolerance = 48;
    for (const int f : Shots) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const Picture a = ReadPicture(TempFile("full" + std::to_string(f) + ".png"));
        const Picture b = ReadPicture(TempFile("less" + std::to_string(f) + ".png"));
        ASSERT_FALSE(a.Empty());
        ASSERT_EQ(a.Width, b.Width);
        ASSERT_EQ(a.Height, b.Height);
        const auto difference = [&](int x, int y, int nx, int ny) {
            int r0, g0, b0, r1, g1, b1;
            a.Pixel(nx, ny, r0, g0, b0);
            b.Pixel(x, y, r1, g1, b1);
            return std::max({std::abs(r0 - r1), std::abs(g0 - g1), std::abs(b0 - b1)});
        };
        int differing = 0, largestOffSeam = 0;
        for (int y = 0; y < a.Height; ++y)
            for (int x = 0; x < a.Width; ++x) {
                if (difference(x, y, x, y) <= Tolerance) continue;
                ++differing;
                bool seam = false;
                for (int ny = std::max(0, y - 2); ny <= std::min(a.Height - 1, y + 2); ++ny)
                    for (int nx = std::max(0, x - 2); nx <= std::min(a.Width - 1, x + 2); ++nx)
                        seam = seam || difference(x, y, nx, ny) <= Tolerance;
                if (!seam) largestOffSeam = std::max(largestOffSeam, difference(x, y, x, y));
            }
        EXPECT_LE(differing * 200, a.Width * a.Height) << differing << " pixels differ";
        EXPECT_LE(largestOffSeam, OffSeamTolerance);
    }
}
} // namespace
