// The plan of a map: the demo world drawn from above, read back pixel by pixel where the layout
// says the world's parts lie; and drask-check's plan options.
#include "plan/Plan.h"
#include "GeneratedWorld.h"
#include "mkworld/Level.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Rgb holds three bytes a pixel, row after row from the top with no padding. At cuts fractions off
// and checks no bounds, so a point must lie inside the picture: with Width 512, At(10.7, 2.3)
// reads from byte (2 * 512 + 10) * 3 = 3102.
struct Png {
    int Width = 0, Height = 0;
    std::vector<unsigned char> Rgb;
    PlanRgb At(double x, double y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x)) * 3;
        return {Rgb[i], Rgb[i + 1], Rgb[i + 2]};
    }
};

// Failures are recorded without stopping the caller. If the file cannot be opened as a PNG, the
// result stays 0 by 0 with no pixels.
Png ReadPng(const std::string& file) {
    Png result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        ADD_FAILURE() << "cannot read " << file;
        return result;
    }
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. At relies on three bytes a pixel even if the file has
    // an alpha channel.
    image.format = PNG_FORMAT_RGB;
    result.Rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.Rgb.data(), 0, nullptr)) ADD_FAILURE() << file;
    result.Width = static_cast<int>(image.width);
    result.Height = static_cast<int>(image.height);
    return result;
}

bool Equal(PlanRgb a, PlanRgb b) {
    return a.R == b.R && a.G == b.G && a.B == b.B;
}

// The process id keeps test runs side by side apart. Within one run the same name gives the same
// path, which is how a test finds the err.txt that RunCheck wrote.
std::string Temp(const std::string& name) {
    return (fs::path(testing::TempDir()) / ("plan-" + std::to_string(getpid()) + "-" + name)).string();
}

// Each call overwrites err.txt, so it holds the messages of the latest run only.
int RunCheck(const std::string& arguments) {
    const int status = std::system(
        (std::string(DRASK_CHECK_PATH) + " " + arguments + " > /dev/null 2> " + Temp("err.txt")).c_str());
    // std::system gives a wait status, not the exit code itself. The -1 for anything but a normal
    // exit matches none of the codes the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Plan, TheDemoWorldFromAbove) {
    const std::string world = GenerateTestWorld("plan");
    const std::string file = Temp("demo.png");
    PlanLayout layout;
    std::string error;
    ASSERT_TRUE(WritePlan(world, file, 512, error, &layout)) << error;
    const Png plan = ReadPng(file);
    // These two stop the test on a wrong size, before At could index outside the pixels.
    ASSERT_EQ(plan.Width, layout.Width);
    ASSERT_EQ(plan.Height, layout.Height);
    EXPECT_EQ(std::max(plan.Width, plan.Height), 512) << "the longer side is the size asked for";
    EXPECT_FLOAT_EQ(layout.Min.x, -ArenaHalf);
    EXPECT_FLOAT_EQ(layout.Max.z, ArenaHalf);
    EXPECT_FLOAT_EQ(layout.Max.y, WallHeight);

    const DemoLevel& level = BuildDemoLevel();
    EXPECT_TRUE(Equal(plan.At(layout.PixelX(level.Start.x), layout.PixelY(level.Start.z)), PlanStartColour));
    // The marker's arrow points up the picture, along -z where the viewer faces.
    EXPECT_TRUE(
        Equal(plan.At(layout.PixelX(level.Start.x), layout.PixelY(level.Start.z) - 12), PlanStartColour));
    // With the check above this tells the arrow's direction: a marker reaching 12 pixels both
    // ways, or pointing down, would fail.
    EXPECT_FALSE(
        Equal(plan.At(layout.PixelX(level.Start.x), layout.PixelY(level.Start.z) + 12), PlanStartColour));
    // The south wall is a line; the floor inside it is filled, the margin outside is not.
    EXPECT_TRUE(Equal(plan.At(layout.PixelX(-40), layout.PixelY(ArenaHalf)), PlanWallColour));
    // The floor's exact colour is not pinned down; the sample only has to differ from background
    // and wall, and then serves to compare the platform's top with.
    const PlanRgb floor = plan.At(layout.PixelX(-70), layout.PixelY(70));
    EXPECT_FALSE(Equal(floor, PlanBackground));
    EXPECT_FALSE(Equal(floor, PlanWallColour));
    EXPECT_TRUE(Equal(plan.At(layout.PixelX(-40), layout.PixelY(ArenaHalf) + 8), PlanBackground));
    // The platform's top, 12 higher, is shaded apart from the floor around it.
    const PlanRgb top = plan.At(layout.PixelX(0), layout.PixelY(-80));
    EXPECT_FALSE(Equal(top, floor));
    EXPECT_FALSE(Equal(top, PlanBackground));
}

TEST(Plan, DraskCheckWritesItOnlyForAMapThatLoads) {
    const std::string world = GenerateTestWorld("plan-check");
    const std::string file = Temp("check.png");
    EXPECT_EQ(RunCheck("--plan " + file + " --plan-size 300 " + world), 0);
    const Png plan = ReadPng(file);
    EXPECT_EQ(std::max(plan.Width, plan.Height), 300);
    // Wrong usage exits with 2, unlike the 1 for a map that fails: a size without a plan, a size
    // of 12, a size with a letter in it, and a --plan that takes the world's folder as its file
    // name.
    for (const char* bad :
         {"--plan-size 300 ", "--plan x.png --plan-size 12 ", "--plan x.png --plan-size 3x ", "--plan "})
        EXPECT_EQ(RunCheck(std::string(bad) + world), 2) << bad;

    // A placement of a model the list lacks: the engine would refuse the scene, so no plan.
    const fs::path map = fs::path(world) / "Sys" / "Saves" / "Map1.draskmap";
    std::ifstream in(map, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::size_t line3 = text.find('\n', text.find('\n') + 1) + 1;
    // Only the model's name, up to the first space, is exchanged; the rest of the placement stays
    // valid.
    text.replace(line3, text.find(' ', line3) - line3, "nosuchmodel");
    // The temporary stream closes at the end of this statement, so the text is on file before
    // drask-check reads it.
    std::ofstream(map, std::ios::binary) << text;
    const std::string broken = Temp("broken.png");
    EXPECT_EQ(RunCheck("--plan " + broken + " " + world), 1);
    EXPECT_FALSE(fs::exists(broken));
    std::ifstream err(Temp("err.txt"));
    const std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("no plan"), std::string::npos) << message;
    EXPECT_NE(message.find("Map1.draskmap:3"), std::string::npos) << message;
}

} // namespace
