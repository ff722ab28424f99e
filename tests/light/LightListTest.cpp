// The light list reader: what each good list reads as, each fault's file, line and words, and
// the game folder's list missing, present or a folder.
#include "light/LightList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// The %g format keeps six significant digits and drops trailing zeros, so the strength written 1e2
// reads back as 100 and 0.70710678 as 0.707107. Rounding this way lets a case spell out short
// decimals although the values are floats.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string Rgb(const LightColor& c) {
    return Num(c.R) + " " + Num(c.G) + " " + Num(c.B);
}

// Everything the reader kept, in one line a case can spell out.
std::string Describe(const LightListData& list) {
    std::string text = "ambient " + Rgb(list.Ambient);
    // The sun appears in the text just when HasSun is set, so a list that wrongly reported a sun,
    // or lost one, would not match its case.
    if (list.HasSun) {
        const SunLight& s = list.Sun;
        text += "; sun " + Num(s.DirX) + " " + Num(s.DirY) + " " + Num(s.DirZ) + " " + Rgb(s.Color) + " " +
                Num(s.Strength) + " line " + std::to_string(s.Line);
    }
    // Lamps are written in the order the list holds them, each with its source line, so the
    // comparison also covers order and line counting.
    for (const PointLight& l : list.Lights)
        text += "; light " + Num(l.X) + " " + Num(l.Y) + " " + Num(l.Z) + " " + Rgb(l.Color) + " " +
                Num(l.Strength) + " " + Num(l.Radius) + " line " + std::to_string(l.Line);
    return text;
}

// Good and bad lists share one table: the description or the error message ends up in the same
// string, and one comparison judges both.
TEST(LightList, ReadsGoodListsAndNamesTheFirstBadLine) {
    std::string tooMany;
    // The bound is inclusive, so this makes MaxPointLights + 1 valid lines. The last one is then
    // the first fault, on line MaxPointLights + 1.
    for (std::size_t i = 0; i <= MaxPointLights; ++i)
        tooMany += "light 0 0 0 1 1 1 1 1\n";
    struct Case {
        const char* Name;
        std::string Text;
        std::string Read; // Describe() of a good list, or the whole DataError message
    };
    const Case cases[] = {
        {"an empty list is black without a sun or lights", "", "ambient 0 0 0"},
        {"comments, blanks, CR LF, tabs, runs of spaces, both decimal separators",
         "# a room\r\n\r\n  ambient\t0,1 0.2  0.3 \r\nsun 3 0 -4 1 0.9 0.8 2\r\n\t# a lamp\r\n"
         "light -1,5 2 3 1 1 1 0.5 10\r\nlight 0 0 0 0 0 1 1e2 .5\r\n",
         "ambient 0.1 0.2 0.3; sun 0.6 0 -0.8 1 0.9 0.8 2 line 4; light -1.5 2 3 1 1 1 0.5 10 line 6; "
         "light 0 0 0 0 0 1 100 0.5 line 7"},
        {"a sun direction near the float limit is still normalised", "sun 3e38 -3e38 0 1 1 1 1",
         "ambient 0 0 0; sun 0.707107 -0.707107 0 1 1 1 1 line 1"},
        {"unknown keyword", "ambient 0 0 0\nlamp 1 2 3\n",
         "Lights.drasklit:2: expected a keyword: ambient, sun or light, found \"lamp\""},
        {"too few values", "ambient 0 0\n",
         "Lights.drasklit:1: expected ambient R G B (3 numbers after ambient), found \"ambient 0 0\""},
        {"too many values", "light 1 2 3 1 1 1 1 5 6\n",
         "Lights.drasklit:1: expected light X Y Z R G B STRENGTH RADIUS (8 numbers after light), found "
         "\"light 1 2 3 1 1 1 1 5 6\""},
        {"a word for a number", "light 1 2 x 1 1 1 1 5\n",
         "Lights.drasklit:1: expected a number (token 4: z), found \"x\""},
        {"not finite", "sun 0 -1 0 1 1 1 inf\n",
         "Lights.drasklit:1: expected a number (token 8: strength), found \"inf\""},
        {"a second sun", "sun 0 -1 0 1 1 1 1\n\nsun 1 0 0 1 1 1 1\n",
         "Lights.drasklit:3: expected at most one sun line (line 1 has one), found \"sun 1 0 0 1 1 1 1\""},
        {"a second ambient", "ambient 0 0 0\nambient 1 1 1\n",
         "Lights.drasklit:2: expected at most one ambient line (line 1 has one), found \"ambient 1 1 1\""},
        {"colour above 1, and only the first bad line counts", "ambient 0.5 1.5 0\nlamp\n",
         "Lights.drasklit:1: expected a number from 0 to 1 (token 3: green), found \"1.5\""},
        {"a lamp's colour below 0", "light 0 0 0 1 -0.1 1 1 1\n",
         "Lights.drasklit:1: expected a number from 0 to 1 (token 6: green), found \"-0.1\""},
        {"a sun without a direction", "sun 0 0 -0 1 1 1 1\n",
         "Lights.drasklit:1: expected a direction that is not zero (tokens 2 to 4: direction x y z), found "
         "\"0 0 -0\""},
        {"a sun without strength", "sun 0 -1 0 1 1 1 -1\n",
         "Lights.drasklit:1: expected a number above 0 (token 8: strength), found \"-1\""},
        {"a lamp without strength", "light 0 0 0 1 1 1 0 5\n",
         "Lights.drasklit:1: expected a number above 0 (token 8: strength), found \"0\""},
        {"a lamp without reach", "light 0 0 0 1 1 1 1 -2\n",
         "Lights.drasklit:1: expected a number above 0 (token 9: radius), found \"-2\""},
        {"one lamp too many", tooMany,
         "Lights.drasklit:" + std::to_string(MaxPointLights + 1) + ": expected at most " +
             std::to_string(MaxPointLights) + " light lines, found \"light 0 0 0 1 1 1 1 1\""},
    };
    for (const Case& c : cases) {
        // The name given here is what the expected messages start with, before the line number.
        DataFile file(c.Text, "Lights.drasklit");
        std::string read;
        try {
            // If the parser throws, this assignment does not happen and the handler fills the
            // string instead. A bad list that parses leaves a description here, which cannot equal
            // the expected message.
            read = Describe(ParseLightList(file));
        } catch (const DataError& e) {
            read = e.what();
        }
        EXPECT_EQ(read, c.Read) << c.Name;
    }
}

// ReadGameLightList is given no folder and looks under the current directory, so the fixture moves
// the whole process into a scratch folder. The current directory is shared by all threads, so
// nothing else in the process may rely on it meanwhile.
class GameLightList : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        Base = std::filesystem::path(testing::TempDir()) / ("drask-lights-" + std::to_string(getpid()));
        // An earlier run with the same process id may have left files here, and a leftover list
        // would break the check for a missing one.
        std::filesystem::remove_all(Base);
        std::filesystem::create_directories(Base / "Sys" / "Saves");
        // This must be saved before the move below, or TearDown would have no way back.
        Previous = std::filesystem::current_path();
        std::filesystem::current_path(Base);
    }
    void TearDown() override {
        // Leave the folder before deleting it, so the process is not left in a directory that no
        // longer exists.
        std::filesystem::current_path(Previous);
        std::filesystem::remove_all(Base);
    }
    std::filesystem::path Base, Previous;
};

// The three states follow on from one another in the same folder: SetUp leaves the list missing,
// then a file is written, then a folder takes its name.
TEST_F(GameLightList, MissingIsFalseAFileIsReadAndAFolderInItsPlaceThrows) {
    LightListData list;
    std::string name;
    EXPECT_FALSE(ReadGameLightList(list, name));

    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the reader opens it.
    std::ofstream("Sys/Saves/Lights.drasklit") << "ambient 0 0 1\r\n";
    ASSERT_TRUE(ReadGameLightList(list, name));
    EXPECT_EQ(name, "Sys/Saves/Lights.drasklit");
    EXPECT_EQ(list.Ambient.B, 1.0f);

    // The file has to go first, because a directory cannot be created under a name that a file
    // still holds.
    std::filesystem::remove("Sys/Saves/Lights.drasklit");
    std::filesystem::create_directory("Sys/Saves/Lights.drasklit");
    try {
        ReadGameLightList(list, name);
        // Without this line a reader that returned normally would pass the test unnoticed.
        ADD_FAILURE() << "a folder in the list's place was read";
    } catch (const DataError& e) {
        // The message has no line number, since no line was read, and the words in brackets are
        // the system's own text for the error.
        EXPECT_STREQ(e.what(), "Sys/Saves/Lights.drasklit: cannot be read (Is a directory)");
    }
}

} // namespace
