// The texture list parser on text in memory.
#include "textures/TextureList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, bool>>;

// Runs the parser over text held in memory and collects what it passes to the callback, in call
// order. A DataError is not caught here, so this suits well-formed lists; the malformed ones need
// their own loop.
Entries Read(const std::string& text) {
    DataFile list(text, "Sys/Saves/textures.drasktex");
    Entries added;
    ReadTextureList(list, "Sys\\Saves\\textures\\",
                    [&](const std::string& path, bool colorKey) { added.emplace_back(path, colorKey); });
    return added;
}

TEST(TextureList, ImageFolderBesideTheList) {
    // What follows the last backslash, slash or colon gives way to "textures\", so a path already
    // ending in "textures" only gains the backslash.
    EXPECT_EQ(TextureListImageFolder("Sys\\Saves\\textures"), "Sys\\Saves\\textures\\");
    // The colon ends the folder part too; otherwise the drive would be lost and the result would
    // be "textures\".
    EXPECT_EQ(TextureListImageFolder("C:textures"), "C:textures\\");
    EXPECT_EQ(TextureListImageFolder("Sys/Saves/list"), "Sys/Saves/textures\\");
    EXPECT_EQ(TextureListImageFolder("list"), "textures\\");
}

TEST(TextureList, EntriesInFileOrder) {
    const Entries expected = {{"Sys\\Saves\\textures\\wall.bmp", true},
                              {"Sys\\Saves\\textures\\grass.jpg", false},
                              {"Sys\\Saves\\textures\\", true},
                              {"Sys\\Saves\\textures\\sky\\x.tga", true}};
    // The last character of a line is the flag and the rest is the name: "sky\x.tga9" gives
    // "sky\x.tga" and true, as any digit but 0 counts as true. The line "7" is all flag, so its
    // path is the bare folder.
    EXPECT_EQ(Read("4\r\nwall.bmp1\r\ngrass.jpg0\r\n7\r\nsky\\x.tga9\r\n"), expected);
}

TEST(TextureList, CountRules) {
    // The count decides how many lines are read, so the entry after a 0 is left alone.
    EXPECT_TRUE(Read("0\nwall.bmp1\n").empty());
    EXPECT_TRUE(Read("-3\n").empty()) << "a negative count adds nothing";
    const Entries two = {{"Sys\\Saves\\textures\\a.bmp", false}, {"Sys\\Saves\\textures\\b.bmp", true}};
    EXPECT_EQ(Read("2\na.bmp0\nb.bmp1\nthird line is ignored, even without a digit"), two);
}

TEST(TextureList, MalformedLinesNameFileAndLine) {
    struct Case {
        const char* Name;
        std::string Text;
        size_t AddedBefore;
        std::string Message;
    };
    const Case cases[] = {
        {"trailing space", "2\nwall.bmp1\ngrass.jpg0 \n", 1,
         "Sys/Saves/textures.drasktex:3: expected an image file name followed by a flag digit, found "
         "\"grass.jpg0 \""},
        {"count not a number", "two\n", 0,
         "Sys/Saves/textures.drasktex:1: expected a whole number, found \"two\""},
        {"empty file", "", 0,
         "Sys/Saves/textures.drasktex:1: expected a whole number, found the end of the file"},
        {"fewer lines than the count", "3\na.bmp0\nb.bmp0\n", 2,
         "Sys/Saves/textures.drasktex:4: expected an image file name followed by a flag digit, found the end "
         "of "
         "the file"},
        {"empty entry line", "1\n\n", 0,
         "Sys/Saves/textures.drasktex:2: expected an image file name followed by a flag digit, found \"\""},
        {"CR without LF", "1\na.bmp1\r", 0,
         "Sys/Saves/textures.drasktex:2: expected an image file name followed by a flag digit, found "
         "\"a.bmp1\\x0D\""},
    };
    for (const Case& c : cases) {
        DataFile list(c.Text, "Sys/Saves/textures.drasktex");
        // Declared outside the try block so that the count outlives the exception.
        size_t added = 0;
        try {
            ReadTextureList(list, "f\\", [&](const std::string&, bool) { ++added; });
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const DataError& error) {
            // Message is a std::string, so this compares the text and not two pointers.
            EXPECT_EQ(error.what(), c.Message) << c.Name;
        }
        EXPECT_EQ(added, c.AddedBefore) << c.Name << ": entries before the error stay added";
    }
}

} // namespace
