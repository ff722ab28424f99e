// drask-light on the generated demo world: the same bytes on any number of threads, a bake that
// replaces an earlier one whole, one tile per drawing surface keyed to it, and the refusals; and
// the demo world as the generator bakes it.
#include "GeneratedWorld.h"
#include "common/DataError.h"
#include "common/GameFolder.h"
#include "light/Light.h"
#include "map/SceneFiles.h"
#include "map/SceneIdentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
// One line of each kind, so a bake has an ambient, a sun and a lamp to work with. The tests that
// use it write it over whatever list the folder holds.
const char* const Lights = "ambient 0.1 0.1 0.12\n"
                           "sun 0.3 -1 0.2  1 0.95 0.8  0.9\n"
                           "light 0 6 0  1 0.8 0.5  2 20\n";

// Runs the tool as its own process and returns its exit status, with standard output caught and
// dropped. `options` goes to the shell unquoted, so "--threads 1" arrives as two arguments and an
// empty string as none; the two paths are quoted.
int Bake(const std::string& dir, const std::string& options, std::string& err) {
    std::string out;
    return RunCaught(ShellQuote(DRASK_LIGHT_PATH) + " " + options + " " + ShellQuote(dir), out, err);
}

// Builds the world in this process from the folder's own scene, as the yardstick for the tool's
// index. The base names are relative to the game folder, so the working directory, which the whole
// process shares, is moved for the read and put back before the bake.
TObj WorldOf(const std::string& dir) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    const TSceneData scene = ReadSceneData(ObjectListBase, MapBase);
    fs::current_path(previous);
    return BakeWorld(scene);
}

// Chunk by chunk, and surface by surface within each. The order matters: tile t of an index is
// compared with entry t here.
std::vector<std::string> KeysOf(const TObj& world) {
    std::vector<std::string> keys;
    for (std::uint32_t c = 0; c < world.Surfaces.Chunks.size(); ++c)
        for (std::uint32_t s = 0; s < world.Surfaces.Chunks[c].Surfaces.size(); ++s)
            keys.push_back(SurfaceKey(world, c, s));
    return keys;
}
} // namespace

TEST(DraskLight, SameBytesOnAnyThreadsAndASecondBakeReplacesTheFirst) {
    const std::string dir = GenerateTestWorld("drask-light-threads");
    WriteAll(fs::path(dir) / "Sys/Saves/Lights.drasklit", Lights);
    const std::string out = (fs::path(dir) / SlashPath(LightmapFolder)).string();
    std::string err;
    ASSERT_EQ(Bake(dir, "--threads 1", err), 0) << err;
    EXPECT_EQ(err, "") << "no terminal: nothing but the final line, on standard output";
    const auto first = FolderSnapshot(out);
    // Without this, two bakes that wrote nothing would compare as equal.
    ASSERT_TRUE(first.count(LightmapIndexName) && first.count("page0.png"));

    // What an earlier bake with more pages and another index would have left.
    WriteAll(fs::path(out) / "page7.png", "stale");
    WriteAll(fs::path(out) / LightmapIndexName, "stale");
    ASSERT_EQ(Bake(dir, "--threads 2", err), 0) << err;
    const auto second = FolderSnapshot(out);
    // File by file: a page's bytes are too many to print.
    EXPECT_EQ(second.size(), first.size()) << "a file left over or missing";
    // The sizes already match, so finding each of the first bake's names here also shows that the
    // second has no other name.
    for (const auto& [name, bytes] : first)
        EXPECT_TRUE(second.count(name) && second.at(name) == bytes) << name << " differs";
}

TEST(DraskLight, TheIndexHasOneTilePerSurfaceKeyedToIt) {
    const std::string dir = GenerateTestWorld("drask-light-index");
    // Folders named in another case, which the engine's readers find all the same: the
    // lightmaps go beside the scene, not into a second tree of the built-in spelling.
    fs::rename(fs::path(dir) / "Sys", fs::path(dir) / "sys");
    WriteAll(fs::path(dir) / "sys/Saves/Lights.drasklit", Lights);
    std::string err;
    ASSERT_EQ(Bake(dir, "--ao off", err), 0) << err;
    // Holds only where file names are case-sensitive; elsewhere "Sys" would find the renamed
    // folder.
    EXPECT_FALSE(fs::exists(fs::path(dir) / "Sys"));
    const fs::path lightmaps = fs::path(dir) / "sys/Saves/Lightmaps";
    std::istringstream index(ReadAll(lightmaps / LightmapIndexName));
    std::string line, word;
    std::getline(index, line);
    EXPECT_EQ(line, LightmapIndexTag);
    std::getline(index, line);
    // A match at position 0 makes this a test of how the line begins, so the scene's identity
    // after it is left open.
    EXPECT_EQ(line.rfind("stamp scene ", 0), 0u) << line;
    EXPECT_NE(line.find(" texel 0.5 ao off bounce off"), std::string::npos) << line;
    std::size_t pages = 0, tiles = 0;
    // Reading by word passes over line ends, so the counts and the page names can be taken without
    // minding how they are split into lines.
    index >> word >> pages;
    ASSERT_EQ(word, "pages");
    for (std::size_t p = 0; p < pages; ++p) {
        index >> word;
        EXPECT_TRUE(fs::exists(lightmaps / word)) << word;
    }
    index >> word >> tiles;
    ASSERT_EQ(word, "tiles");
    // The count was read by word and its line end is still waiting. Without this read the first
    // tile would come out as an empty line.
    std::getline(index, line);

    const std::vector<std::string> keys = KeysOf(WorldOf(dir));
    ASSERT_GT(keys.size(), 0u);
    EXPECT_EQ(tiles, keys.size());
    // The size is tested before a line is read. The other way round, one tile too many would be
    // swallowed here and the check after the loop would miss it.
    for (std::size_t t = 0; t < keys.size() && std::getline(index, line); ++t) {
        std::istringstream fields(line);
        std::vector<std::string> values;
        while (fields >> word)
            values.push_back(word);
        // Stops before the fields are indexed. The first is the key and the second the page; the
        // others are only counted.
        ASSERT_EQ(values.size(), 15u) << line;
        EXPECT_EQ(values[0], keys[t]) << "tile " << t;
        // Pages count from 0, so with 2 pages only 0 and 1 pass.
        EXPECT_LT(std::stoul(values[1]), pages) << line;
    }
    EXPECT_FALSE(std::getline(index, line)) << "more tiles than surfaces";
}

TEST(DraskLight, MovedQuadsChangeTheirSurfacesKeysOnly) {
    const std::string dir = GenerateTestWorld("drask-light-keys");
    std::vector<std::string> a = KeysOf(WorldOf(dir));
    // The map's last placement moved one unit up.
    const fs::path mapFile = fs::path(dir) / (SlashPath(MapBase) + MapExtension);
    std::string map = ReadAll(mapFile);
    // The search starts before the final line end, or it would find that one. In "a\nb\n", 4
    // characters long, it starts at 2, finds the break at 1 and gives 2, where "b" begins. With a
    // single line nothing is found, and npos + 1 wraps to 0, the start.
    const std::size_t last = map.rfind('\n', map.size() - 2) + 1;
    std::istringstream fields(map.substr(last));
    std::string name;
    float x, y, z;
    fields >> name >> x >> y >> z;
    // Replaces the line through to the end of the file; whatever followed the position becomes six
    // zeros.
    map.replace(last, std::string::npos,
                name + " " + std::to_string(x) + " " + std::to_string(y + 1) + " " + std::to_string(z) +
                    " 0 0 0 0 0 0 \n");
    WriteAll(mapFile, map);
    std::vector<std::string> b = KeysOf(WorldOf(dir));

    // set_intersection needs both sides sorted. Sorting also drops the surfaces' order, so a key
    // counts as kept wherever it now stands.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::string> kept;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(kept));
    EXPECT_LT(kept.size(), a.size()) << "a moved surface keeps no key";
    EXPECT_GT(kept.size(), a.size() / 2) << "surfaces that did not move keep theirs";
}

TEST(DraskLight, RefusesAFolderItCannotBake) {
    const std::string dir = GenerateTestWorld("drask-light-refusals");
    const fs::path list = fs::path(dir) / "Sys/Saves/Lights.drasklit";
    struct Case {
        const char* Name;
        const char* List; // nullptr: no list at all
        const char* Message;
    };
    const Case cases[] = {
        {"no list", nullptr, "drask-light: no light list Sys/Saves/Lights.drasklit: nothing to bake\n"},
        {"a bad line", "ambient 0.1 0.1 0.1\n\nsun 1 2\n", "drask-light: Sys/Saves/Lights.drasklit:3: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears the list of the case before; removing a file that is not there is no error.
        fs::remove(list);
        if (c.List) WriteAll(list, c.List);
        std::string err;
        EXPECT_EQ(Bake(dir, "", err), 1);
        EXPECT_EQ(err.rfind(c.Message, 0), 0u) << err;
        EXPECT_FALSE(fs::exists(fs::path(dir) / SlashPath(LightmapFolder))) << "nothing written";
    }
}

// The generator's own bake: a light list the reader takes, with a sun, an ambient that leaves no
// shadow black, and lamps; an index stamped with exactly the scene and list beside it, as
// drask-light bakes by default; and a tile for every drawing surface, in order.
TEST(DraskLight, TheDemoWorldIsWrittenBakedFromItsOwnLightList) {
    const std::string dir = GenerateLitTestWorld("drask-light-demo");
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    LightListData lights;
    std::string listName, scene;
    bool listed = false;
    // A DataError is turned into a test failure here so that the working directory is still put
    // back below; later tests in the process would otherwise start in this folder.
    try {
        listed = ReadGameLightList(lights, listName);
        scene = SceneIdentity(ObjectListBase, MapBase);
    } catch (const DataError& e) {
        ADD_FAILURE() << e.what();
    }
    fs::current_path(previous);
    ASSERT_TRUE(listed) << "no light list";
    EXPECT_TRUE(lights.HasSun);
    EXPECT_LT(lights.Sun.DirY, 0) << "a sun above the floor";
    for (float channel : {lights.Ambient.R, lights.Ambient.G, lights.Ambient.B})
        EXPECT_GT(channel, 0) << "shadows left black";
    EXPECT_FALSE(lights.Lights.empty()) << "no lamp";

    const fs::path lightmaps = fs::path(dir) / SlashPath(LightmapFolder);
    std::istringstream index(ReadAll(lightmaps / LightmapIndexName));
    std::string line, word;
    std::getline(index, line);
    EXPECT_EQ(line, LightmapIndexTag);
    std::getline(index, line);
    // The whole line is compared, with the scene's identity and the list's hash worked out afresh
    // from the files on disk. A bake made from any other list or scene would not match.
    EXPECT_EQ(line, "stamp scene " + scene + " lights " +
                        HashText(ReadAll(fs::path(dir) / (SlashPath(LightListBase) + LightListExtension))) +
                        " texel 0.5 ao on bounce off");
    std::size_t pages = 0, tiles = 0;
    index >> word >> pages;
    ASSERT_EQ(word, "pages");
    ASSERT_GT(pages, 0u);
    for (std::size_t p = 0; p < pages; ++p) {
        index >> word;
        EXPECT_TRUE(fs::is_regular_file(lightmaps / word)) << word;
    }
    index >> word >> tiles;
    ASSERT_EQ(word, "tiles");
    std::getline(index, line);
    std::vector<std::string> keys;
    while (std::getline(index, line))
        keys.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(keys.size(), tiles);
    // Comparing the vectors checks number, keys and order at once.
    EXPECT_EQ(keys, KeysOf(WorldOf(dir)));
}
