// The lightmap index: what the writer makes of an index and the reader makes of it again, and
// each fault's file, line and words.
#include "light/LightmapIndex.h"

#include "common/DataError.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const std::string Head = "drask-lightmaps 1\n"
                         "stamp scene 20a1c6aa9b01c37e lights 83d352427bbb66c6 texel 0.5 ao on bounce off\n";
// A valid tile line with its newline: key, page, x, y, width, height, then origin and both steps
// as three numbers each. Here x + width is 972 + 34 = 1006, within the limit of 1024, and the bad
// cases below mostly change a single token of it.
const std::string Tile = "010886a74ed61b35 0 972 198 34 34 -80 0 -64 0 0 -0.5 0.5 0 0\n";

// Line is not set, because it belongs to reading: the parser fills it in and the writer's text
// does not show it.
LightmapIndexTile MakeTile(std::uint64_t key, int page, int x, int y, int w, int h, TVector3 o, TVector3 u,
                           TVector3 v) {
    LightmapIndexTile t;
    t.Key = key, t.Page = page, t.X = x, t.Y = y, t.Width = w, t.Height = h;
    t.Origin = o, t.StepU = u, t.StepV = v;
    return t;
}

// The index goes from memory to text, back to memory and to text again. The exact text pins the
// format, and the second writing shows that nothing written was lost in reading.
TEST(LightmapIndex, WritesTheBakersTextAndReadsItBack) {
    LightmapIndex index;
    index.Scene = "-";
    index.Lights = "83d352427bbb66c6";
    index.Options = "texel 0.25 ao off bounce on";
    // The names must be page0.png, page1.png and so on in order, since the reader accepts no other
    // name at each position.
    index.Pages = {"page0.png", "page1.png"};
    // A key with leading zeros, a step of -0, floats that need all 9 digits; the same key twice.
    index.Tiles = {
        MakeTile(0xabcdefull, 1, 0, 0, 1024, 3, {-80, 0, 1e-7f}, {0.473684222f, -0.157894731f, 0},
                 {-0.0f, 0, 0.5f}),
        MakeTile(0xabcdefull, 0, 1021, 5, 3, 1019, {3e38f, -1.5f, 2}, {0, 0, -0.5f}, {0.5f, 0, 0})};
    const std::string text = FormatLightmapIndex(index);
    // Keys are padded to 16 digits and floats get up to nine significant digits, enough to restore
    // the same float, which is why 3e38 appears as 3.00000001e+38. Both tiles also touch the page
    // limit exactly: 0 + 1024 across for the first, 1021 + 3 across and 5 + 1019 down for the
    // second.
    EXPECT_EQ(text, "drask-lightmaps 1\n"
                    "stamp scene - lights 83d352427bbb66c6 texel 0.25 ao off bounce on\n"
                    "pages 2 page0.png page1.png\n"
                    "tiles 2\n"
                    "0000000000abcdef 1 0 0 1024 3 -80 0 1.00000001e-07 0.473684222 -0.157894731 0 -0 0 0.5\n"
                    "0000000000abcdef 0 1021 5 3 1019 3.00000001e+38 -1.5 2 0 0 -0.5 0.5 0 0\n");

    const LightmapIndex read = ParseLightmapIndex(text, "Lightmaps.drasklm");
    // Comparing the texts covers every written field at once, without going through the tiles
    // member by member.
    EXPECT_EQ(FormatLightmapIndex(read), text);
    EXPECT_EQ(read.Scene, "-");
    EXPECT_EQ(read.Options, index.Options);
    // This stops the test if the count is wrong, as the lines below index both tiles.
    ASSERT_EQ(read.Tiles.size(), 2u);
    EXPECT_EQ(read.Tiles[0].Line, 5);
    EXPECT_EQ(read.Tiles[1].Line, 6);
    // Since -0 compares equal to 0, the sign bit has to be asked for directly.
    EXPECT_TRUE(std::signbit(read.Tiles[0].StepV.x));
    float x = 0, y = 0;
    // The point is the tile's own origin, so neither step adds anything and the result is X + 1
    // and Y + 1: 1021 + 1 and 5 + 1.
    LightmapTexelOf(read.Tiles[1], {3e38f, -1.5f, 2}, x, y);
    EXPECT_EQ(x, 1022.0f); // X + 1: the origin is the first inner texel's corner
    EXPECT_EQ(y, 6.0f);

    // CR LF, the other decimal separator, upper-case hex and trailing blank lines read the same.
    const std::string crlf =
        "drask-lightmaps 1\r\nstamp scene 20A1C6AA9B01C37E lights 83d352427bbb66c6 texel "
        "0,5 ao on bounce off\r\npages 1 page0.png\r\ntiles 1\r\n"
        "010886A74ED61B35 0 972 198 34 34 -80 0 -64 0 0 -0,5 0.5 0 0\r\n\r\n \t\r\n";
    const LightmapIndex other = ParseLightmapIndex(crlf, "Lightmaps.drasklm");
    // The stamp comes back as it was spelled, with its upper-case digits and 0,5, while the tile's
    // key and numbers are parsed and written anew in the usual form. That is why the plain Tile
    // line is expected at the end.
    EXPECT_EQ(FormatLightmapIndex(other), "drask-lightmaps 1\nstamp scene 20A1C6AA9B01C37E lights "
                                          "83d352427bbb66c6 texel 0,5 ao on bounce off\npages 1 page0.png\n"
                                          "tiles 1\n" +
                                              Tile);
}

TEST(LightmapIndex, NamesTheFirstBadLine) {
    const std::string pages = Head + "pages 1 page0.png\n";
    struct Case {
        std::string Text;
        std::string Message; // the whole DataError message, after "Lightmaps.drasklm:"
    };
    const Case cases[] = {
        {"", "1: expected the format line drask-lightmaps 1, found the end of the file"},
        {"drask-lightmaps 2\n", "1: expected the format line drask-lightmaps 1, found \"drask-lightmaps 2\""},
        {"drask-lightmaps 1\nstamp scene - lights 83d352427bbb66c6 texel 0.5 ao on\n",
         "2: expected stamp scene SCENE lights LIGHTS texel T ao on|off bounce on|off, found \"stamp scene - "
         "lights 83d352427bbb66c6 texel 0.5 ao on\""},
        {"drask-lightmaps 1\nstamp scene 20a1 lights 83d352427bbb66c6 texel 0.5 ao on bounce off\n",
         "2: expected a scene identifier of 16 hex digits or - (token 3: scene), found \"20a1\""},
        {"drask-lightmaps 1\nstamp scene - lights 83d352427bbb66cg texel 0.5 ao on bounce off\n",
         "2: expected 16 hex digits (token 5: light list hash), found \"83d352427bbb66cg\""},
        {"drask-lightmaps 1\nstamp scene - lights 83d352427bbb66c6 texel 0 ao on bounce off\n",
         "2: expected a number above 0 (token 7: texel), found \"0\""},
        {"drask-lightmaps 1\nstamp scene - lights 83d352427bbb66c6 texel 1 ao on bounce yes\n",
         "2: expected on or off (token 11: bounce), found \"yes\""},
        {Head, "3: expected pages N and the N page names, found the end of the file"},
        {Head + "pages 65\n", "3: expected a whole number from 0 to 64 (token 2: page count), found \"65\""},
        {Head + "pages 2 page0.png\n", "3: expected 2 page names after pages 2, found \"pages 2 page0.png\""},
        {Head + "pages 2 page1.png page0.png\n",
         "3: expected page0.png (token 3: page 0), found \"page1.png\""},
        {Head + "pages 1 ../../../page0.png\n",
         "3: expected page0.png (token 3: page 0), found \"../../../page0.png\""},
        {pages + "tiles 16000001\n",
         "4: expected a whole number from 0 to 16000000 (token 2: tile count), found \"16000001\""},
        {Head + "pages 0\ntiles 1\n" + Tile, "4: expected tiles 0 (there are no pages), found \"tiles 1\""},
        // A count far beyond the text: nothing is allocated for it, the first missing line fails.
        {pages + "tiles 16000000\n" + Tile, "6: expected tile line 2 of 16000000: KEY PAGE X Y WIDTH HEIGHT "
                                            "OX OY OZ UX UY UZ VX VY VZ, found the "
                                            "end of the file"},
        {pages + "tiles 2\n\n" + Tile,
         "5: expected tile line 1 of 2: KEY PAGE X Y WIDTH HEIGHT OX OY OZ UX UY UZ VX VY VZ, found \"\""},
        {pages + "tiles 1\n010886a74ed61b35 0 972 198 34 34 -80 0 -64 0 0 -0.5 0.5 0  0\n",
         "5: expected tile line 1 of 1: KEY PAGE X Y WIDTH HEIGHT OX OY OZ UX UY UZ VX VY VZ, found "
         "\"010886a74ed61b35 0 972 198 34 34 -80 0 -64 0 0 -0.5 0.5 0  0\""},
        {pages + "tiles 1\n10886a74ed61b35 0 972 198 34 34 -80 0 -64 0 0 -0.5 0.5 0 0\n",
         "5: expected 16 hex digits (token 1: key), found \"10886a74ed61b35\""},
        {pages + "tiles 1\n010886a74ed61b35 1 972 198 34 34 -80 0 -64 0 0 -0.5 0.5 0 0\n",
         "5: expected a whole number from 0 to 0 (token 2: page), found \"1\""},
        {pages + "tiles 1\n010886a74ed61b35 0 -1 198 34 34 -80 0 -64 0 0 -0.5 0.5 0 0\n",
         "5: expected a whole number, 0 or more (token 3: x), found \"-1\""},
        {pages + "tiles 1\n010886a74ed61b35 0 972 198 34 2 -80 0 -64 0 0 -0.5 0.5 0 0\n",
         "5: expected a whole number, 3 or more (token 6: height), found \"2\""},
        {pages + "tiles 1\n010886a74ed61b35 0 991 198 34 34 -80 0 -64 0 0 -0.5 0.5 0 0\n",
         "5: expected x + width at most 1024 (tokens 3 and 5: x and width), found \"991 34\""},
        {pages + "tiles 1\n010886a74ed61b35 0 972 2147483647 34 34 -80 0 -64 0 0 -0.5 0.5 0 0\n",
         "5: expected y + height at most 1024 (tokens 4 and 6: y and height), found \"2147483647 34\""},
        {pages + "tiles 1\n010886a74ed61b35 0 972 198 34 34 -80 0 -64 0 0 -0.5 0.5 nan 0\n",
         "5: expected a number (token 14: step v y), found \"nan\""},
        {pages + "tiles 1\n010886a74ed61b35 0 972 198 34 34 -80 0 1e39 0 0 -0.5 0.5 0 0\n",
         "5: expected a number (token 9: origin z), found \"1e39\""},
        {pages + "tiles 1\n" + Tile + "\n" + Tile,
         "7: expected the end of the file (tiles 1 on line 4), found \"" + Tile.substr(0, Tile.size() - 1) +
             "\""},
    };
    for (const Case& c : cases) {
        // If nothing is thrown this stays empty, which matches no case, because each expected
        // message starts with the file name.
        std::string message;
        try {
            ParseLightmapIndex(c.Text, "Lightmaps.drasklm");
        } catch (const DataError& e) {
            message = e.what();
        }
        // The case's text is printed on failure, as the table has no names, and the loop goes on
        // to the remaining cases.
        EXPECT_EQ(message, "Lightmaps.drasklm:" + c.Message) << c.Text;
    }
}

} // namespace
