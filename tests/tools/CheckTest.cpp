// drask-check on the generated folder and on a folder with faults planted in it; and the
// generated pictures read back through the engine's own decoders.
#include "check/Check.h"
#include "GeneratedWorld.h"
#include "mkworld/Materials.h"
#include "mkworld/MkWorld.h"
#include "textures/ImageDecoders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(DraskCheck, GeneratedFolderHasNoErrorAndNoWarning) {
    const std::string dir = GenerateLitTestWorld("drask-check-clean");
    std::ostringstream report, summary;
    const CheckResult result = CheckGameFolder(dir, report, summary);
    EXPECT_EQ(result.Errors, 0) << report.str();
    EXPECT_EQ(result.Warnings, 0) << report.str();
    EXPECT_NE(summary.str().find("start point: (0, 1, 64)"), std::string::npos) << summary.str();
    EXPECT_NE(summary.str().find("world bounds: (-96, 0, -96) .. (96, 32, 96)"), std::string::npos)
        << summary.str();
    EXPECT_EQ(std::system(("'" DRASK_CHECK_PATH "' '" + dir + "' > /dev/null 2>&1").c_str()), 0);
}

TEST(DraskCheck, ReportsEachFaultWithFileAndLineAndFails) {
    const fs::path dir = GenerateTestWorld("drask-check-broken");
    const fs::path saves = dir / "Sys" / "Saves";
    // A quad line with a word where a corner coordinate belongs (line 4 is the first quad).
    std::string crate = ReadAll(saves / "crate.draskobj");
    const std::size_t quad = crate.find('\n', crate.find('\n', crate.find('\n') + 1) + 1) + 1;
    crate.replace(quad, 1, "x");
    WriteAll(saves / "crate.draskobj", crate);
    // An image of the texture list gone: planks.png is entry 4, line 5.
    fs::remove(saves / "textures" / "planks.png");
    // A placement of a model nobody listed, as the map's new last line.
    std::string map = ReadAll(saves / "Map1.draskmap");
    const std::size_t countEnd = map.find('\n', map.find('\n') + 1);
    const int count = std::stoi(map.substr(map.find('\n') + 1));
    map.replace(map.find('\n') + 1, countEnd - map.find('\n') - 1, std::to_string(count + 1));
    map += "ghost 0 0 0 0 0 0 0 0 0 \n";
    WriteAll(saves / "Map1.draskmap", map);
    // The optional Options button picture: there, so it must read.
    WriteAll(dir / "Res" / "Menu" / "Options.jpg", "not a picture");

    std::ostringstream report, summary;
    const CheckResult result = CheckGameFolder(dir.string(), report, summary);
    const std::string text = report.str();
    EXPECT_EQ(result.Errors, 4) << text;
    EXPECT_NE(text.find("Options button image: Couldn't load JPG"), std::string::npos) << text;
    EXPECT_NE(text.find("Sys/Saves/crate.draskobj:4: "), std::string::npos) << text;
    EXPECT_NE(
        text.find(
            "Sys/Saves/textures.drasktex:5: Couldn't load PNG - \"Sys\\Saves\\textures\\planks.png\"\n"),
        std::string::npos)
        << text;
    EXPECT_NE(
        text.find("Sys/Saves/Map1.draskmap:" + std::to_string(count + 3) + ": model \"ghost\" is not in"),
        std::string::npos)
        << text;
    // The broken crate file still counts as listed and placed: no warning about it.
    EXPECT_EQ(text.find("never placed"), std::string::npos) << text;
    EXPECT_EQ(
        WEXITSTATUS(std::system(("'" DRASK_CHECK_PATH "' '" + dir.string() + "' > /dev/null 2>&1").c_str())),
        1);
}

TEST(DraskCheck, WarnsAboutUnplacedModelsStrayTexturesAndAStartOutsideTheWorld) {
    const fs::path dir = GenerateTestWorld("drask-check-warnings");
    const fs::path saves = dir / "Sys" / "Saves";
    std::string list = ReadAll(saves / "ObjList.drasklst");
    list.replace(0, list.find('\n'), std::to_string(std::stoi(list) + 1));
    WriteAll(saves / "ObjList.drasklst", list + "spare\n");
    WriteAll(saves / "spare.draskobj",
             "spare\n\n1\n0 0 0 1 0 0 0 0 1 1 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0 0 "
             "0 0 0 0 0 0 1 100 1 1 1 42 1 1 0 0 2 0 0 0 0 0 0 \n");
    std::string map = ReadAll(saves / "Map1.draskmap");
    map.replace(0, map.find('\n'), "0 1 500 ");
    WriteAll(saves / "Map1.draskmap", map);

    std::ostringstream report, summary;
    const CheckResult result = CheckGameFolder(dir.string(), report, summary);
    const std::string text = report.str();
    EXPECT_EQ(result.Errors, 0) << text;
    EXPECT_EQ(result.Warnings, 3) << text;
    EXPECT_NE(text.find("spare.draskobj:4: warning: quad 1 names texture index 42"), std::string::npos)
        << text;
    EXPECT_NE(text.find("ObjList.drasklst:14: warning: model \"spare\" is listed but never placed"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Map1.draskmap:1: warning: start point (0, 1, 500) lies outside"), std::string::npos)
        << text;
}

TEST(DraskCheck, EngineDecodersReadEveryTextureAsMade) {
    const fs::path dir = fs::path(GenerateTestWorld("drask-check-decode")) / "Sys" / "Saves" / "textures";
    struct Case {
        const char* File;
        Image (*Make)(int);
        int Tolerance; // JPEG is lossy; the rest must match exactly
    } cases[] = {
        {"tiles.jpg", MakeStoneTiles, 40}, {"grass.gif", MakeGrass, 0},       {"brick.bmp", MakeBricks, 0},
        {"planks.png", MakePlanks, 0},     {"metal.tga", MakeMetal, 0},       {"crate.tga", MakeCrate, 0},
        {"grate.bmp", MakeGrate, 0},       {"concrete.png", MakeConcrete, 0}, {"marble.jpg", MakeMarble, 40}};
    for (const Case& c : cases) {
        const std::string bytes = ReadAll(dir / c.File);
        PixelImage decoded;
        ASSERT_EQ(DecodeImage(FormatOfPath(c.File), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              bytes.size(), decoded),
                  DecodeStatus::Ok)
            << c.File;
        const Image made = c.Make(256);
        ASSERT_EQ(decoded.Width, 256u) << c.File;
        ASSERT_EQ(decoded.Height, 256u) << c.File;
        int worst = 0;
        for (int row = 0; row < 256; ++row) // decoded rows run bottom-up
            for (int x = 0; x < 256; ++x) {
                const std::uint8_t* d =
                    &decoded.Pixels[(static_cast<std::size_t>(row) * 256 + x) * decoded.BytesPerPixel];
                const Pixel m = made.At(x, 255 - row);
                worst = std::max({worst, std::abs(d[0] - m.R), std::abs(d[1] - m.G), std::abs(d[2] - m.B)});
            }
        EXPECT_LE(worst, c.Tolerance) << c.File;
    }
    // The colour-keyed grate: its gaps turn transparent, its bars stay.
    const std::string bytes = ReadAll(dir / "grate.bmp");
    PixelImage grate;
    ASSERT_EQ(DecodeBMP(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), grate),
              DecodeStatus::Ok);
    ApplyColorKey(grate);
    const Image made = MakeGrate(256);
    int holes = 0;
    for (int row = 0; row < 256; ++row)
        for (int x = 0; x < 256; ++x) {
            const bool gap = made.At(x, 255 - row) == GrateGapColour;
            holes += gap;
            EXPECT_EQ(grate.Pixels[(static_cast<std::size_t>(row) * 256 + x) * 4 + 3], gap ? 0 : 255);
        }
    EXPECT_GT(holes, 256 * 64);
}

TEST(DraskCheck, ReadsTheSoundListAndDecodesItsSounds) {
    const fs::path dir = GenerateTestWorld("drask-check-sounds");
    const fs::path saves = dir / "Sys" / "Saves";
    {
        std::ostringstream report, summary;
        CheckGameFolder(dir.string(), report, summary);
        EXPECT_NE(summary.str().find("sounds: 14 files, 6 sets, 2 emitters"), std::string::npos)
            << summary.str();
    }
    // A section for a texture the list does not name, a missing file, a file that is no sound,
    // and a bad emitter line; the rest of the list is still checked.
    WriteAll(saves / "sounds" / "noise.wav", "RIFF, but no sound");
    WriteAll(saves / "Sounds.drasksnd", "[footsteps gras.gif]\r\nsounds\\step_grass1.wav\r\n"
                                        "[jump]\r\nsounds\\nothing.wav\r\nsounds\\noise.wav\r\n"
                                        "[emitters]\r\n1 2 3 -4 1 sounds\\hum.wav\r\n"
                                        "0 18 -80 60 0,7 sounds\\wind.wav\r\n");
    std::ostringstream report, summary;
    const CheckResult result = CheckGameFolder(dir.string(), report, summary);
    const std::string text = report.str();
    EXPECT_EQ(result.Errors, 4) << text;
    EXPECT_NE(
        text.find("Sys/Saves/Sounds.drasksnd:1: footsteps for \"gras.gif\", which the texture list does "
                  "not name; section skipped\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("Sys/Saves/Sounds.drasksnd:4: sound \"Sys\\Saves\\sounds\\nothing.wav\" cannot be "
                        "read (No such file or directory); it stays silent\n"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find("Sys/Saves/Sounds.drasksnd:5: sound \"Sys\\Saves\\sounds\\noise.wav\" cannot be decoded"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("Sys/Saves/Sounds.drasksnd:7: expected a number above 0 (token 4: emitter radius)"),
              std::string::npos)
        << text;
    EXPECT_NE(summary.str().find("sounds: 4 files, 2 sets, 1 emitters"), std::string::npos) << summary.str();

    // Without a list the folder is simply silent.
    fs::remove(saves / "Sounds.drasksnd");
    std::ostringstream quiet, quietSummary;
    EXPECT_EQ(CheckGameFolder(dir.string(), quiet, quietSummary).Errors, 0) << quiet.str();
    EXPECT_NE(quietSummary.str().find("sounds: no sound list"), std::string::npos) << quietSummary.str();
}

// The light list is optional; a good one is summed up, a bad one is one error at its first bad line.
TEST(DraskCheck, ReadsTheLightListWhenThereIsOne) {
    const fs::path dir = GenerateTestWorld("drask-check-lights");
    const fs::path list = dir / "Sys" / "Saves" / "Lights.drasklit";
    struct Case {
        const char* Text; // nullptr: no list
        int Errors;
        std::string Words; // in the summary when there is no error, else in the report
    };
    const Case cases[] = {
        {nullptr, 0, "lights: no light list (drawn full-bright)\n"},
        {"ambient 0.1 0.1 0.2\r\nsun 1 -2 0 1 1 0.9 1\r\nlight 0 4 0 1 0.8 0.6 2 12\r\n", 0,
         "lights: ambient 0.1 0.1 0.2, a sun, 1 lamps\n"},
        {"ambient 0 0 0\r\nlight 0 4 0 1 0.8 0.6 2 0\r\nlamp\r\n", 1,
         "Sys/Saves/Lights.drasklit:2: expected a number above 0 (token 9: radius), found \"0\"\n"},
    };
    for (const Case& c : cases) {
        fs::remove(list);
        if (c.Text) WriteAll(list, c.Text);
        std::ostringstream report, summary;
        const CheckResult result = CheckGameFolder(dir.string(), report, summary);
        EXPECT_EQ(result.Errors, c.Errors) << report.str();
        const std::string& where = c.Errors ? report.str() : summary.str();
        EXPECT_NE(where.find(c.Words), std::string::npos) << where;
    }
}

// The lightmap index is read when there is one: a good one is summed up, a bad one is one error in
// the reader's words, and each page it names must be there.
TEST(DraskCheck, ReadsTheLightmapIndexWhenThereIsOne) {
    const fs::path dir = GenerateTestWorld("drask-check-lightmaps");
    const fs::path lightmaps = dir / "Sys" / "Saves" / "Lightmaps";
    WriteAll(dir / "Sys" / "Saves" / "Lights.drasklit", "ambient 0.1 0.1 0.1\nsun 0 -1 0 1 1 1 1\n");
    std::string out, err;
    ASSERT_EQ(RunCaught(ShellQuote(DRASK_LIGHT_PATH) + " --ao off " + ShellQuote(dir.string()), out, err), 0)
        << err;
    const std::string baked = ReadAll(lightmaps / "Lightmaps.drasklm");
    // One tile more than the index holds: the reader runs out of lines after the last one.
    const std::size_t count = baked.find("\ntiles ") + 7;
    const int tiles = std::stoi(baked.substr(count));
    std::string tooFew = baked;
    tooFew.replace(count, std::to_string(tiles).size(), std::to_string(tiles + 1));
    struct Case {
        const std::string& Index;
        bool Page; // page0.png there
        int Errors;
        std::string Words; // in the summary when there is no error, else in the report
    };
    const Case cases[] = {
        {baked, true, 0,
         "lightmaps: 1 pages, " + std::to_string(tiles) + " tiles (texel 0.5 ao off bounce off)\n"},
        {tooFew, true, 1,
         "Sys/Saves/Lightmaps/Lightmaps.drasklm:" + std::to_string(tiles + 5) + ": expected tile line " +
             std::to_string(tiles + 1) + " of " + std::to_string(tiles + 1) +
             ": KEY PAGE X Y WIDTH HEIGHT OX OY OZ UX UY UZ VX VY VZ, found the end of the file\n"},
        {baked, false, 1, "Sys/Saves/Lightmaps/Lightmaps.drasklm:3: page \"page0.png\" is missing\n"},
    };
    for (const Case& c : cases) {
        WriteAll(lightmaps / "Lightmaps.drasklm", c.Index);
        if (!c.Page) fs::rename(lightmaps / "page0.png", lightmaps / "page0.old");
        std::ostringstream report, summary;
        const CheckResult result = CheckGameFolder(dir.string(), report, summary);
        if (!c.Page) fs::rename(lightmaps / "page0.old", lightmaps / "page0.png");
        EXPECT_EQ(result.Errors, c.Errors) << report.str();
        const std::string& where = c.Errors ? report.str() : summary.str();
        EXPECT_NE(where.find(c.Words), std::string::npos) << where;
    }
}

// A mistake in the options is its own line, then one pointing at --help; no folder is checked.
TEST(DraskCheck, AMistakeInTheOptionsNamesItselfAndPointsAtTheHelp) {
    const std::string hint = "Try 'drask-check --help' for the options.\n";
    const struct {
        const char* Args;
        const char* Output;
    } cases[] = {
        {"", "drask-check: DIR is missing: the game folder to check\n"},
        {"--plain game", "drask-check: unknown option \"--plain\"\n"},
        {"game other", "drask-check: unexpected argument \"other\": one game folder is checked at a time\n"},
        {"game --plan", "drask-check: --plan needs a value\n"},
        {"--plan-size 512 game",
         "drask-check: --plan FILE.png is missing: --plan-size sizes the plan it writes\n"},
        {"--plan-size 5 game",
         "drask-check: --plan-size needs a whole number from 64 to 16384, found \"5\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        std::string out, err;
        EXPECT_EQ(RunCaught(std::string(DRASK_CHECK_PATH) + " " + c.Args, out, err), 2);
        EXPECT_EQ(out + err, c.Output + hint);
    }
}
