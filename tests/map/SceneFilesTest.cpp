// The object list and map readers on text in memory, model lookup, and placement checks.
#include "map/SceneFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The text is parsed under a fixed path that error messages repeat, while the folder is passed
// separately and comes back unchanged in the result's Folder.
TObjectListData List(const std::string& text) {
    DataFile file(text, "Sys/Saves/ObjList.drasklst");
    return ParseObjectList(file, "Sys\\Saves\\");
}

TMapData Map(const std::string& text) {
    DataFile file(text, "Sys/Saves/Map1.draskmap");
    return ParseMap(file);
}

// Only DataError is caught, so another exception type escapes and fails the test. A read that
// throws nothing gives "no error", which matches none of the messages expected below.
template <typename F> std::string ErrorOf(F read) {
    try {
        read();
    } catch (const DataError& e) {
        return e.what();
    }
    return "no error";
}

// The final space matters: a start point whose last number meets the line end without one is
// refused below.
const std::string Zeros6 = "0 0 0 0 0 0 ";

TEST(ObjectList, NamesAreWholeLines) {
    // The count of 4 takes the next four lines whatever they hold: the blank one becomes an empty
    // name, "big wall " keeps its trailing space, the carriage returns go, and the fifth line is
    // left unread.
    const TObjectListData list = List("4\r\nfloor\r\nbig wall \r\n\r\nfloor\r\nnot read\r\n");
    const std::vector<std::string> names = {"floor", "big wall ", "", "floor"};
    EXPECT_EQ(list.ModelNames, names);
    EXPECT_EQ(list.Folder, "Sys\\Saves\\");
    EXPECT_TRUE(List("0\nfloor\n").ModelNames.empty());
    // The folder keeps its last separator, of either kind, so a file name can be appended
    // directly; a bare file name gives an empty folder.
    EXPECT_EQ(PathFolder("Sys\\Saves\\ObjList.drasklst"), "Sys\\Saves\\");
    EXPECT_EQ(PathFolder("/tmp/x/ObjList.drasklst"), "/tmp/x/");
    EXPECT_EQ(PathFolder("ObjList.drasklst"), "");
    EXPECT_EQ(ObjectFilePath("Sys\\Saves\\", "big wall"), "Sys\\Saves\\big wall.draskobj");
}

TEST(MapFile, StartPointAndPlacements) {
    // A decimal comma is accepted, so 10,5 reads as 10.5, and text after the sixth reserved value
    // is ignored.
    const TMapData map =
        Map("0 10,5 -2 \n2\nfloor 0 0 0 " + Zeros6 + "\nfloor 10 0 0 1 2 3 4 5 6 and a note\n");
    EXPECT_EQ(map.StartPoint.x, 0);
    EXPECT_EQ(map.StartPoint.y, 10.5f);
    EXPECT_EQ(map.StartPoint.z, -2);
    ASSERT_EQ(map.Placements.size(), 2u);
    EXPECT_EQ(map.PlacementNames, (std::vector<std::string>{"floor", "floor"}));
    EXPECT_EQ(map.Placements[1].Offset.x, 10);
    EXPECT_EQ(map.Placements[1].Reserved, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(map.PlacementLines, (std::vector<int>{3, 4}));
    EXPECT_EQ(map.FileName, "Sys/Saves/Map1.draskmap");
    EXPECT_TRUE(Map("1 2 3 \n0\n").Placements.empty());
}

TEST(SceneFiles, ErrorsNameFileLineAndToken) {
    struct Case {
        const char* Name;
        // Held as a callable so that the throw happens inside ErrorOf, not while the table is
        // being built.
        std::function<void()> Read;
        std::string Message;
    };
    // Tokens count from 1 within their line and the name is the first, so reserved value 6 is
    // token 1 + 3 + 6 = 10.
    const Case cases[] = {
        {"negative model count", [] { List("-1\n"); },
         "Sys/Saves/ObjList.drasklst:1: expected a model count (a whole number, 0 or more), found \"-1\""},
        {"model count with a space", [] { List("2 \na\nb\n"); },
         "Sys/Saves/ObjList.drasklst:1: expected a model count (a whole number, 0 or more), found \"2 \""},
        {"fewer names than the count", [] { List("3\na\nb\n"); },
         "Sys/Saves/ObjList.drasklst:4: expected model name 3 of 3, found the end of the file"},
        {"start point without final space", [] { Map("0 10 0\n0\n"); },
         "Sys/Saves/Map1.draskmap:1: expected a number (token 3: start point z), found \"\""},
        {"empty map", [] { Map(""); },
         "Sys/Saves/Map1.draskmap:1: expected a number (token 1: start point x), found the end of the file"},
        {"negative placement count", [] { Map("0 0 0 \n-2\n"); },
         "Sys/Saves/Map1.draskmap:2: expected a placement count (a whole number, 0 or more), found \"-2\""},
        {"bad offset", [] { Map("0 0 0 \n1\nfloor 1 x 0 " + Zeros6); },
         "Sys/Saves/Map1.draskmap:3: expected a number (token 3: offset y), found \"x\""},
        {"reserved value missing", [] { Map("0 0 0 \n1\nfloor 1 0 0 0 0 0 0 0 \n"); },
         "Sys/Saves/Map1.draskmap:3: expected a number (token 10: reserved value 6), found \"\""},
        {"name with a space", [] { Map("0 0 0 \n1\nbig wall 0 0 0 " + Zeros6); },
         "Sys/Saves/Map1.draskmap:3: expected a number (token 2: offset x), found \"wall\""},
        {"fewer placements than the count", [] { Map("0 0 0 \n2\nfloor 0 0 0 " + Zeros6 + "\n"); },
         "Sys/Saves/Map1.draskmap:4: expected placement line 2 of 2, found the end of the file"},
        {"placement naming no model",
         [] {
             // This text parses without error; the first placement matches, so the check must
             // report the second one's line, 4.
             CheckPlacements(Map("0 0 0 \n2\nfloor 0 0 0 " + Zeros6 + "\nFloor 0 0 0 " + Zeros6), {"floor"});
         },
         "Sys/Saves/Map1.draskmap:4: model \"Floor\" is not in the object list (names match exactly, case "
         "included)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorOf(c.Read), c.Message);
    }
}

TEST(SceneFiles, FindModelIsExactAndLaterDuplicatesWin) {
    const std::vector<std::string> names = {"floor", "wall", "floor", "Floor ", ""};
    EXPECT_EQ(FindModelIn(names, "floor"), 2);
    EXPECT_EQ(FindModelIn(names, "wall"), 1);
    EXPECT_EQ(FindModelIn(names, "Floor"), -1) << "a trailing space in the list is part of the name";
    EXPECT_EQ(FindModelIn(names, "WALL"), -1);
    // An empty name is an ordinary entry, found by its index like the others.
    EXPECT_EQ(FindModelIn(names, ""), 4);
    EXPECT_EQ(FindModelIn({}, "floor"), -1);
}

} // namespace
