// The object-file reader on text in memory: quad lines to fields, counts, and the errors.
#include "objects/ObjectFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Tokens 1 to 12 of a quad line, three numbers per corner. Every piece ends in a space, so pieces
// join with exactly one space between tokens and the last token is closed too.
const std::string FloorCorners = "0 0 0 10 0 0 0 0 10 10 0 10 ";
// Tokens 13 to 28: red, green, blue and alpha for each of the four corners.
const std::string White = "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 ";
// One layer group of 12 tokens: texture 3, scale 2, an extra float, three extra bytes and two
// extra vectors.
const std::string FloorLayer = "3 2 1 0 0 2 0 0 0 0 0 0 ";

// A quad line of the floor example with the pieces a case changes.
std::string QuadLine(const std::string& mode = "1", const std::string& byte1 = "0",
                     const std::string& layers = "1 " + FloorLayer) {
    // The first byte is token 29, the second 30, the three vectors 31 to 39, the mode 40 and the
    // layer count 41. Layer 1 then fills 42 to 53 and layer 2 starts at 54. The token numbers in
    // the expected errors come from this count.
    return FloorCorners + White + byte1 + " 0 " + "0 0 0 0 0 0 0 0 0 " + mode + " " + layers;
}

// Nothing is read from disk: the path only serves as the file name that error messages show.
TObjectFileData Parse(const std::string& text) {
    DataFile file(text, "Sys/Saves/floor.draskobj");
    return ParseObjectFile(file);
}

// Returns the text of the DataError, or a fixed text that matches no expected message, so input
// that parses by mistake fails its case. Other exception types pass through and fail the test.
std::string ErrorOf(const std::string& text) {
    try {
        Parse(text);
    } catch (const DataError& e) {
        return e.what();
    }
    return "no error";
}

bool Same(const TVector3& a, const TVector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST(ObjectFile, FloorExampleGivesEveryField) {
    // Most neighbouring fields hold different values, so a reader that swaps or skips one is
    // noticed. The line has no line break after it, which the reader accepts at the end of the
    // text.
    const std::string line = "0 0 0 10 0 0 0 0 10 10 0 10 "                  // corners
                             "1 0.5 0.25 1 0 1 0 1 0 0 1 1 0.1 0.2 0.3 0.4 " // four colours
                             "7 9 1 2 3 4 5 6 7 8 9 1 1 3 2 1 4 5 6 10 11 12 13 14 15 ";
    const TObjectFileData data = Parse("Floor tile\nanything, even 1 2 3\n1\n" + line);
    EXPECT_EQ(data.Name, "Floor tile");
    ASSERT_EQ(data.Quads.size(), 1u);
    const TQuadRecord& q = data.Quads[0];
    EXPECT_TRUE(Same(q.Corner1, {0, 0, 0}));
    EXPECT_TRUE(Same(q.Corner2, {10, 0, 0}));
    EXPECT_TRUE(Same(q.Corner3, {0, 0, 10}));
    EXPECT_TRUE(Same(q.Corner4, {10, 0, 10}));
    // Colours are stored in file order, four numbers each, so Colors[0] comes from "1 0.5 0.25 1"
    // and Colors[2] from "0 0 1 1".
    EXPECT_EQ(q.Colors[0].Green, 0.5f);
    EXPECT_EQ(q.Colors[0].Blue, 0.25f);
    EXPECT_EQ(q.Colors[2].Red, 0.0f);
    EXPECT_EQ(q.Colors[3].Alpha, 0.4f);
    EXPECT_EQ(q.ExtraByte1, 7);
    EXPECT_EQ(q.ExtraByte2, 9);
    EXPECT_TRUE(Same(q.ExtraVector1, {1, 2, 3}));
    EXPECT_TRUE(Same(q.ExtraVector2, {4, 5, 6}));
    EXPECT_TRUE(Same(q.ExtraVector3, {7, 8, 9}));
    // The mode is stored as a code, not as the number in the file: token 1 becomes code 2.
    EXPECT_EQ(q.ModeCode, 2);
    ASSERT_EQ(q.Layers.size(), 1u);
    const TQuadLayer& l = q.Layers[0];
    EXPECT_EQ(l.Texture, 3);
    EXPECT_EQ(l.TexScale, 2.0f);
    EXPECT_EQ(l.ExtraFloat, 1.0f);
    EXPECT_EQ(l.ExtraByte1, 4);
    EXPECT_EQ(l.ExtraByte2, 5);
    EXPECT_EQ(l.ExtraByte3, 6);
    EXPECT_TRUE(Same(l.ExtraVector1, {10, 11, 12}));
    EXPECT_TRUE(Same(l.ExtraVector2, {13, 14, 15}));
}

TEST(ObjectFile, QuadLineTable) {
    struct Case {
        const char* Name;
        std::string Line;
        std::uint8_t Mode;
        std::uint8_t Byte1;
        std::vector<std::int32_t> LayerTextures;
    };
    // Tokens 0, 1, 2 and 3 give codes 3, 2, 1 and 0, and the other tokens tried fall back to 2
    // without an error. Byte values wrap modulo 256, so 256 gives 0 and -1 gives 255. Text after
    // the last layer group is ignored, with or without a space in front.
    const Case cases[] = {
        {"mode 0", QuadLine("0"), 3, 0, {3}},
        {"mode 1", QuadLine("1"), 2, 0, {3}},
        {"mode 2", QuadLine("2"), 1, 0, {3}},
        {"mode 3", QuadLine("3"), 0, 0, {3}},
        {"mode 4", QuadLine("4"), 2, 0, {3}},
        {"mode 01", QuadLine("01"), 2, 0, {3}},
        {"mode x", QuadLine("x"), 2, 0, {3}},
        {"byte 256 wraps", QuadLine("1", "256"), 2, 0, {3}},
        {"byte -1 wraps", QuadLine("1", "-1"), 2, 255, {3}},
        {"two layers in file order",
         QuadLine("1", "0", "2 " + FloorLayer + "-1 4 0 0 0 0 0 0 0 0 0 0 "),
         2,
         0,
         {3, -1}},
        {"trailing text ignored", QuadLine() + "whatever 1 2 3", 2, 0, {3}},
        {"trailing text without a space", QuadLine() + "x", 2, 0, {3}},
        {"comma decimals", QuadLine("1", "0", "1 3 2,5 1 0 0 2 0 0 0 0 0 0 "), 2, 0, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TObjectFileData data = Parse("floor\n\n1\n" + c.Line);
        ASSERT_EQ(data.Quads.size(), 1u);
        const TQuadRecord& q = data.Quads[0];
        EXPECT_EQ(q.ModeCode, c.Mode);
        EXPECT_EQ(q.ExtraByte1, c.Byte1);
        // Stops the test when the counts differ, since the loop below indexes both lists by the
        // same i.
        ASSERT_EQ(q.Layers.size(), c.LayerTextures.size());
        for (size_t i = 0; i < q.Layers.size(); ++i)
            EXPECT_EQ(q.Layers[i].Texture, c.LayerTextures[i]);
    }
    // The table compares only layer textures, so the scale is checked here: a decimal comma counts
    // as a point, and "2,5" reads as 2.5 instead of stopping at 2.
    EXPECT_EQ(Parse("floor\n\n1\n" + QuadLine("1", "0", "1 3 2,5 1 0 0 2 0 0 0 0 0 0 "))
                  .Quads[0]
                  .Layers[0]
                  .TexScale,
              2.5f);
    // A scale of 4 on the second layer shows that its group starts right after the 12 tokens of
    // the first. Its texture index of -1 is accepted as it stands.
    EXPECT_EQ(Parse("f\n\n1\n" + QuadLine("1", "0", "2 " + FloorLayer + "-1 4 0 0 0 0 0 0 0 0 0 0 "))
                  .Quads[0]
                  .Layers[1]
                  .TexScale,
              4.0f);
}

TEST(ObjectFile, QuadCountRules) {
    // Q = 0 reads no quad line, even a broken one.
    EXPECT_TRUE(Parse("empty\n\n0\nnot a quad line\n").Quads.empty());
    // Q smaller than the lines present: the rest is not read.
    const TObjectFileData two =
        Parse("m\r\n\r\n2\r\n" + QuadLine("0") + "\r\n" + QuadLine("2") + "\r\nbroken\r\n");
    // The count decides how many lines are read, so the line "broken" raises no error. Mode tokens
    // 0 and 2 become codes 3 and 1, which also shows that the quads keep file order.
    ASSERT_EQ(two.Quads.size(), 2u);
    EXPECT_EQ(two.Quads[0].ModeCode, 3);
    EXPECT_EQ(two.Quads[1].ModeCode, 1);
    EXPECT_EQ(Parse("m\n\n1\n" + QuadLine() + "\n").Name, "m");
}

TEST(ObjectFile, ErrorsNameFileLineAndToken) {
    struct Case {
        const char* Name;
        std::string Text;
        std::string Message;
    };
    const std::string head = "floor\nnotes\n";
    // Each number has to be closed by a space. Without the last one, token 53 counts as empty
    // although its digit is there.
    std::string noFinalSpace = QuadLine();
    noFinalSpace.pop_back();
    std::string doubleSpace = QuadLine();
    // The first "10 " is token 4, the x of corner 2. Runs of spaces are not merged, so the second
    // space makes token 5 an empty one.
    doubleSpace.replace(doubleSpace.find("10 "), 3, "10  ");
    const Case cases[] = {
        {"missing final space", head + "1\n" + noFinalSpace,
         "Sys/Saves/floor.draskobj:4: expected a number (token 53: layer 1 extra vector 2 z), found \"\""},
        {"empty token", head + "1\n" + doubleSpace,
         "Sys/Saves/floor.draskobj:4: expected a number (token 5: corner 2 y), found \"\""},
        {"not a number", head + "1\n0 0 zero " + QuadLine().substr(6),
         "Sys/Saves/floor.draskobj:4: expected a number (token 3: corner 1 z), found \"zero\""},
        {"a point decimal needs no locale", head + "1\n" + QuadLine("1", "0.5"),
         "Sys/Saves/floor.draskobj:4: expected a whole number (token 29: extra byte 1), found \"0.5\""},
        {"no layers", head + "1\n" + QuadLine("1", "0", "0 "),
         "Sys/Saves/floor.draskobj:4: expected a layer count of 1 or more (token 41: layer count), found "
         "\"0\""},
        {"negative layers", head + "1\n" + QuadLine("1", "0", "-2 "),
         "Sys/Saves/floor.draskobj:4: expected a layer count of 1 or more (token 41: layer count), found "
         "\"-2\""},
        {"layer groups missing", head + "1\n" + QuadLine("1", "0", "3 " + FloorLayer),
         "Sys/Saves/floor.draskobj:4: expected a whole number (token 54: layer 2 texture index), found \"\""},
        {"negative quad count", head + "-1\n",
         "Sys/Saves/floor.draskobj:3: expected a quad count (a whole number, 0 or more), found \"-1\""},
        {"count not a number", head + "two\n",
         "Sys/Saves/floor.draskobj:3: expected a quad count (a whole number, 0 or more), found \"two\""},
        {"empty file", "",
         "Sys/Saves/floor.draskobj:3: expected a quad count (a whole number, 0 or more), found the end of "
         "the file"},
        {"fewer quad lines than the count", head + "2\n" + QuadLine() + "\n",
         "Sys/Saves/floor.draskobj:5: expected quad line 2 of 2, found the end of the file"},
        {"huge count on a short file", head + "2000000000\n",
         "Sys/Saves/floor.draskobj:4: expected quad line 1 of 2000000000, found the end of the file"},
        {"huge layer count on a short line", head + "1\n" + QuadLine("1", "0", "2147483647 " + FloorLayer),
         "Sys/Saves/floor.draskobj:4: expected a whole number (token 54: layer 2 texture index), found \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The whole message is compared, path included, because Parse always gives the same file
        // name.
        EXPECT_EQ(ErrorOf(c.Text), c.Message);
    }
}

TEST(ObjectFile, ModeTokensAndDefaultLayer) {
    // The default layer has values of its own, which differ from a zeroed one: texture 7, scale 1,
    // extra float 1 and third extra byte 2.
    const TQuadLayer d = DefaultQuadLayer();
    EXPECT_EQ(d.Texture, 7);
    EXPECT_EQ(d.TexScale, 1.0f);
    EXPECT_EQ(d.ExtraFloat, 1.0f);
    EXPECT_EQ(d.ExtraByte3, 2);
    // The token is compared as it stands, without trimming: " 0" is not "0", so it gets the
    // fallback code 2 instead of 3, as the empty token does.
    EXPECT_EQ(ModeCodeFromToken(""), 2);
    EXPECT_EQ(ModeCodeFromToken(" 0"), 2);
}

} // namespace
