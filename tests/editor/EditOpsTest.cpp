// The map as the editor keeps and saves it: untouched lines byte for byte in every style of file,
// changed and new lines in the file's own style, numbers that read back exactly, and undo back
// to the very bytes that were loaded.
#include "editor/EditOps.h"
#include "common/DataText.h"
#include "map/SceneFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lf = text.find('\n', at);
        const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

TMapData Reread(const std::string& text) {
    DataFile file(text, "Map1.draskmap");
    return ParseMap(file);
}

const std::string DemoMap = "0 1 64 \n"
                            "4\n"
                            "crate 20 0 -10 0 0 0 0 0 0 \n"
                            "pillar -52 0 -20 0 0 0 0 0 0 \n"
                            "floor_stone -64 0 -64 1.5 0 0 0 0 2 trailing words\n"
                            "pillar 44 0 -20 0 0 0 0 0 0 \n"
                            "lines after the placements are kept\n";

TEST(MapText, AnUntouchedMapIsWrittenBackByteForByte) {
    for (const std::string& text :
         {DemoMap, std::string("1,5 0 2,25 \r\n1\r\ncrate 1,5 0 -0,5 0 0 0 0 0 0 \r\n"),
          std::string("0 0 0 \n2\nbox 1 2 3 4 5 6 7 8 9 \nbox 1e3 .5 5. +3 007 -0 0 0 0 "),
          std::string("0 0 0 \r\n0\r\n"), std::string("0 0 0 \n0"), std::string("0 0 0 \n000\nextra\r\n"),
          std::string("0 0 0 \n1\nbox\r 1 2 3 4 5 6 7 8 9 \n")}) {
        SCOPED_TRACE(text);
        const TMapText map = ParseMapText(text, "Map1.draskmap");
        EXPECT_EQ(FormatMapText(map, map.Content), text);
    }
}

TEST(MapText, BrokenMapsGiveTheReadersError) {
    EXPECT_THROW(ParseMapText("0 x 0 \n0\n", "Map1.draskmap"), DataError);
    EXPECT_THROW(ParseMapText("0 0 0 \n2\ncrate 1 2 3 0 0 0 0 0 0 \n", "Map1.draskmap"), DataError);
    try {
        ParseMapText("0 0 0 \n1\ncrate 1 2 z 0 0 0 0 0 0 \n", "Map1.draskmap");
        FAIL();
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("Map1.draskmap:3"), std::string::npos) << e.what();
    }
}

TEST(MapText, MoveDeleteAddChangeExactlyTheirLinesAndUndoRestoresTheBytes) {
    const TMapText map = ParseMapText(DemoMap, "Map1.draskmap");
    TEditHistory history;
    history.Reset(map.Content);
    EXPECT_FALSE(history.Unsaved());
    history.Change(MoveSelection(history.Current, {0}, MakeVector(8, 0, 0), map.Separator));
    history.Change(DeleteSelection(history.Current, {1}));
    history.Change(AddPlacement(history.Current, "crate", MakeVector(16, 0, 8), map.Separator, map.NewEol));
    EXPECT_TRUE(history.Unsaved());
    const std::string saved = FormatMapText(map, history.Current);
    const std::vector<std::string> before = Lines(DemoMap), after = Lines(saved);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], "4\n") << "one deleted, one added";
    EXPECT_EQ(after[2], "crate 28 0 -10 0 0 0 0 0 0 \n");
    EXPECT_EQ(after[3], before[4]) << "the pillar's line is gone; the next follows unchanged";
    EXPECT_EQ(after[4], before[5]);
    EXPECT_EQ(after[5], "crate 16 0 8 0 0 0 0 0 0 \n");
    EXPECT_EQ(after[6], before[6]);
    const TMapData reread = Reread(saved);
    ASSERT_EQ(reread.Placements.size(), 4u);
    EXPECT_EQ(reread.Placements[0].Offset.x, 28);
    EXPECT_EQ(reread.PlacementNames[3], "crate");

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(history.Undo());
    EXPECT_FALSE(history.Undo());
    EXPECT_FALSE(history.Unsaved());
    EXPECT_EQ(FormatMapText(map, history.Current), DemoMap);
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(Lines(FormatMapText(map, history.Current))[2], "crate 28 0 -10 0 0 0 0 0 0 \n");
    // A new change after an undo drops what was undone.
    history.Change(SetStartPoint(history.Current, MakeVector(1, 2, 3), map.Separator));
    EXPECT_FALSE(history.Redo());
    EXPECT_EQ(Lines(FormatMapText(map, history.Current))[0], "1 2 3 \n");
}

TEST(MapText, CommasAndCrLfAreKeptInChangedAndNewLines) {
    const std::string text =
        "0,5 1 64 \r\n2\r\ncrate 20,25 0 -10 1,5 0 0 0 0 0 \r\npillar 1 2 3 0 0 0 0 0 0 \r\n";
    const TMapText map = ParseMapText(text, "Map1.draskmap");
    EXPECT_EQ(map.Separator, ',');
    EXPECT_EQ(map.NewEol, "\r\n");
    TMapContent c = MoveSelection(map.Content, {0}, MakeVector(0.5f, 0, 0), map.Separator);
    TSelection copies;
    c = DuplicateSelection(c, {1}, MakeVector(0, 0, -0.25f), map.Separator, map.NewEol, copies);
    EXPECT_EQ(copies, TSelection{2});
    c = SetStartPoint(c, MakeVector(-1.5f, 0, 2), map.Separator);
    const std::vector<std::string> lines = Lines(FormatMapText(map, c));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "-1,5 0 2 \r\n");
    EXPECT_EQ(lines[1], "3\r\n");
    EXPECT_EQ(lines[2], "crate 20,75 0 -10 1,5 0 0 0 0 0 \r\n") << "the reserved values as they were";
    EXPECT_EQ(lines[3], "pillar 1 2 3 0 0 0 0 0 0 \r\n");
    EXPECT_EQ(lines[4], "pillar 1 2 2,75 0 0 0 0 0 0 \r\n");
    EXPECT_EQ(Reread(FormatMapText(map, c)).Placements[2].Offset.z, 2.75f);
}

TEST(MapText, ALastLineWithoutItsEndGetsOneWhenLinesFollow) {
    const TMapText map = ParseMapText("0 0 0 \n1\ncrate 1 2 3 0 0 0 0 0 0 ", "m");
    const TMapContent c = AddPlacement(map.Content, "box", MakeVector(0, 0, 0), map.Separator, map.NewEol);
    EXPECT_EQ(FormatMapText(map, c), "0 0 0 \n2\ncrate 1 2 3 0 0 0 0 0 0 \nbox 0 0 0 0 0 0 0 0 0 \n");
}

TEST(ShortestNumber, ReadsBackToTheSameSingle) {
    struct Case {
        float Value;
        char Separator;
        const char* Text;
    };
    for (const Case& c : {Case{8, '.', "8"}, Case{-0.5f, ',', "-0,5"}, Case{0.1f, '.', "0.1"},
                          Case{20.25f, ',', "20,25"}, Case{1e20f, '.', "1e+20"}, Case{-0.0f, '.', "-0"},
                          Case{16777216.0f, '.', "16777216"}, Case{3.0000002f, '.', "3.0000002"}})
        EXPECT_EQ(ShortestNumber(c.Value, c.Separator), c.Text);
    const float values[] = {0.3f,
                            1.0f / 3,
                            123456.789f,
                            -7.5e-8f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(),
                            64.000008f};
    for (float v : values)
        for (char sep : {'.', ','}) {
            float back = 0;
            ASSERT_TRUE(ParseFloat(ShortestNumber(v, sep), back)) << ShortestNumber(v, sep);
            EXPECT_EQ(back, v) << ShortestNumber(v, sep);
        }
}

TEST(EditOps, NamesAMapCannotHoldAreRefused) {
    EXPECT_EQ(UnplaceableReason("crate"), "");
    EXPECT_NE(UnplaceableReason("old crate").find("space"), std::string::npos);
    EXPECT_NE(UnplaceableReason(""), "");
}
} // namespace
