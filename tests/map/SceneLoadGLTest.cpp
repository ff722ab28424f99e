// Whole scene loads from files on disk into the world mesh, and failed loads that change nothing.
#include "GLFixture.h"
#include "map/Map.h"

#include <GL/gl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The 10 x 10 floor square at height 0, texture 3 repeated twice along each edge.
const std::string FloorLine = "0 0 0 10 0 0 0 0 10 10 0 10 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0 0 "
                              "0 0 0 0 0 0 0 0 0 1 1 3 2 1 0 0 2 0 0 0 0 0 0 ";
// A wall along x at z = 0, 4 high, texture 5.
const std::string WallLine = "0 4 0 10 4 0 0 0 0 10 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0 0 "
                             "0 0 0 0 0 0 0 0 0 1 1 5 1 1 0 0 2 0 0 0 0 0 0 ";
// Six numbers follow the model name and the x, y, z offset on a placement line, and these tests
// leave them all zero.
const std::string Zeros6 = "0 0 0 0 0 0 ";

// Each test works in a temporary folder of its own, laid out with Sys/Saves as the built-in paths
// expect, so nothing it writes reaches another test.
class SceneLoad : public GLTest {
  protected:
    // The map state is shared through MapModule(), so it is reset both here and in TearDown.
    // mkdtemp replaces the final XXXXXX in place, so it needs the writable buffer of pattern, and
    // Root takes its copy while pattern is still alive.
    void SetUp() override {
        GLTest::SetUp();
        ResetMapState();
        std::string pattern = testing::TempDir() + "drask-scene-XXXXXX";
        char* folder = pattern.data();
        ASSERT_NE(mkdtemp(folder), nullptr);
        Root = folder;
        fs::create_directories(Root / "Sys" / "Saves");
        SetUpGoodFiles();
    }
    // Writes a full valid set of files, also over files a test has broken. Line ends are mixed on
    // purpose: big wall.draskobj uses bare line feeds, the others carriage return and line feed.
    void SetUpGoodFiles() {
        Write("floor.draskobj", "floor\r\nthe floor example\r\n1\r\n" + FloorLine + "\r\n");
        Write("big wall.draskobj", "Wall\n\n1\n" + WallLine + "\n");
        // The order of this list gives the model indexes: floor is 0 and big wall is 1.
        Write("ObjList.drasklst", "2\r\nfloor\r\nbig wall\r\n");
        Write("Map1.draskmap",
              "0 10 0 \r\n2\r\nfloor 0 0 0 " + Zeros6 + "\r\nfloor 10 0 0 " + Zeros6 + "\r\n");
    }
    void TearDown() override {
        ResetMapState();
        fs::remove_all(Root);
    }

    // Binary mode keeps the line ends as given. The stream is a temporary, so the file is flushed
    // and closed before Write returns and a load right after it sees the whole text.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(Root / "Sys" / "Saves" / name, std::ios::binary) << text;
    }
    // Gives the path without an extension: the base name ObjList stands for the file
    // ObjList.drasklst, and Map1 for Map1.draskmap.
    std::string Base(const char* name) const { return (Root / "Sys" / "Saves" / name).string(); }
    void Load(TRender& world) { LoadScene(world, Base("ObjList"), Base("Map1")); }

    fs::path Root;
};

// Puts positions, texture coordinates and quad textures of the objects in use into one list, so
// that two worlds compare with a single ==. Triangles and planes are left out, so equal lists say
// nothing about those.
std::vector<float> Flat(const TRender& render) {
    std::vector<float> out;
    for (std::uint32_t i = 0; i < ObjectsInUse(render); ++i) {
        for (const TVector3& v : render.Objects[i].Vertices)
            out.insert(out.end(), {v.x, v.y, v.z});
        for (const TTexCoord& t : render.Objects[i].TexCoords)
            out.insert(out.end(), {t.U, t.V});
        for (std::int32_t texture : render.Objects[i].QuadTextures)
            out.push_back(static_cast<float>(texture));
    }
    return out;
}

// Exact comparison is enough here because the coordinates are small whole numbers, which floats
// hold and add without rounding.
bool Same(const TVector3& a, const TVector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST_F(SceneLoad, TwoPlacementsGiveTheFloorTwiceTheSecondMoved) {
    TRender world;
    Load(world);
    const MapState& state = MapModule();
    EXPECT_EQ(state.ModelCount, 2);
    EXPECT_EQ(state.ModelNames[1], "big wall") << "names with spaces load, though no map can place them";
    EXPECT_EQ(state.Models[0]->Name, "floor");
    EXPECT_TRUE(Same(state.StartPoint, {0, 10, 0}));
    EXPECT_EQ(state.PlacementCount, 2);

    // Both placements end up in one object: 2 floors of 4 corners make 8 vertices, and 2 floors of
    // 2 faces make 4 triangles.
    ASSERT_EQ(world.ObjectCount, 1u);
    const TObj& obj = world.Objects[0];
    ASSERT_EQ(obj.VertexCount, 8u);
    ASSERT_EQ(obj.TriangleCount, 4u);
    // The floor's faces: (0, 0, 10), (0, 0, 0), (10, 0, 0) and (0, 0, 10), (10, 0, 0), (10, 0, 10).
    const TVector3 floor[4] = {{0, 0, 10}, {0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    // Vertices 0 to 3 belong to the first placement and 4 to 7 to the second, in the same corner
    // order, so vertex 4 + i is vertex i plus the offset (10, 0, 0).
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Same(obj.Vertices[i], floor[i])) << i;
        EXPECT_TRUE(Same(obj.Vertices[4 + i], VectorAdd(floor[i], {10, 0, 0})))
            << "moved by the offset " << i;
        // Texture coordinates do not move with the offset.
        EXPECT_EQ(obj.TexCoords[i].U, obj.TexCoords[4 + i].U);
        EXPECT_EQ(obj.TexCoords[i].V, obj.TexCoords[4 + i].V);
    }
    // The corners are looked up through the triangle's indexes, so the test holds the winding of
    // each face and not the index numbers themselves.
    const TTriangle& t0 = obj.Triangles[0];
    const TTriangle& t1 = obj.Triangles[1];
    EXPECT_TRUE(Same(obj.Vertices[t0.First], floor[0]) && Same(obj.Vertices[t0.Second], floor[1]) &&
                Same(obj.Vertices[t0.Third], floor[2]));
    EXPECT_TRUE(Same(obj.Vertices[t1.First], floor[0]) && Same(obj.Vertices[t1.Second], floor[2]) &&
                Same(obj.Vertices[t1.Third], floor[3]));
    // Texture (0, 0) at Corner1 and (2, 2) at Corner4: the texture repeats twice each way.
    EXPECT_EQ(obj.TexCoords[1].U, 0);
    EXPECT_EQ(obj.TexCoords[1].V, 0);
    EXPECT_EQ(obj.TexCoords[3].U, 2);
    EXPECT_EQ(obj.TexCoords[3].V, 2);
    // There is one texture entry per quad, not per triangle, so two floors give two entries.
    EXPECT_EQ(obj.QuadTextures, (std::vector<std::int32_t>{3, 3}));
    // Seen and stood on from above: the faces' planes face up.
    ASSERT_EQ(obj.Planes.size(), 4u);
    // For corners A, B, C of the first face, (C - A) x (B - A) is (10, 0, -10) x (0, 0, -10) = (0,
    // 100, 0), which is up once normalised. The opposite winding would point down. Plane 3 is the
    // last face of the second floor.
    EXPECT_TRUE(Same(obj.Planes[0].Normal, {0, 1, 0}));
    EXPECT_TRUE(Same(obj.Planes[3].Normal, {0, 1, 0}));
}

// A load replaces the world instead of adding to it: appending would leave 16 vertices after the
// second load.
TEST_F(SceneLoad, LoadingTwiceGivesTheSameWorld) {
    TRender world;
    Load(world);
    const std::vector<float> first = Flat(world);
    Load(world);
    EXPECT_EQ(Flat(world), first);
    EXPECT_EQ(world.Objects[0].VertexCount, 8u);
}

// The good scene is loaded first, so the empty one has to clear out real models and a real mesh.
// The start point is still taken from the map, even with no placements.
TEST_F(SceneLoad, EmptyListAndMapGiveAnEmptyWorld) {
    TRender world;
    Load(world);
    Write("ObjList.drasklst", "0\n");
    Write("Map1.draskmap", "1 2 3 \n0\n");
    Load(world);
    EXPECT_EQ(world.ObjectCount, 0u);
    EXPECT_EQ(MapModule().ModelCount, 0);
    EXPECT_TRUE(Same(MapModule().StartPoint, {1, 2, 3}));
}

TEST_F(SceneLoad, FailedLoadsChangeNothing) {
    struct Case {
        const char* Name;
        const char* File;
        std::string Text;
        std::string Message; // what() ends with this
    };
    // Each case replaces one good file. The cut wall line, for example, keeps 40 characters: 12
    // corner numbers and 7 colour numbers, each with its space. Token 20 is then empty, and that
    // is the one the message names.
    const Case cases[] = {
        {"broken map", "Map1.draskmap", "5 5 5 \n1\nfloor 0 0 \n",
         "Map1.draskmap:3: expected a number (token 4: offset z), found \"\""},
        {"model not in the list", "Map1.draskmap",
         "5 5 5 \n2\nfloor 0 0 0 " + Zeros6 + "\nFloor 0 0 0 " + Zeros6 + "\n",
         "Map1.draskmap:4: model \"Floor\" is not in the object list (names match exactly, case included)"},
        {"broken object file", "big wall.draskobj", "Wall\n\n1\n" + WallLine.substr(0, 40) + "\n",
         "big wall.draskobj:4: expected a number (token 20: colour 2 alpha), found \"\""},
        {"object file missing", "ObjList.drasklst", "1\nstone\n",
         "stone.draskobj: cannot be read (No such file or directory)"},
        {"negative model count", "ObjList.drasklst", "-1\n",
         "ObjList.drasklst:1: expected a model count (a whole number, 0 or more), found \"-1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUpGoodFiles();
        TRender world;
        // A good load comes first, so that there is a mesh, a start point and a set of models for
        // the failed load to leave alone.
        Load(world);
        const std::vector<float> mesh = Flat(world);
        const TModel* const floorModel = MapModule().Models[0].get();
        // The list name is kept so that glIsList can show later that the failed load did not
        // delete it.
        const GLuint floorList = static_cast<GLuint>(floorModel->DisplayLists[0]);

        Write(c.File, c.Text);
        // Stays empty if the load throws nothing, and the length check below then fails the case.
        // That check also keeps the subtraction inside substr from wrapping below zero.
        std::string message;
        try {
            Load(world);
        } catch (const DataError& e) {
            message = e.what();
        }
        ASSERT_GE(message.size(), c.Message.size()) << message;
        // Only the end is compared because the message also carries the path, and the temporary
        // folder has a random name.
        EXPECT_EQ(message.substr(message.size() - c.Message.size()), c.Message);

        EXPECT_EQ(Flat(world), mesh);
        // The broken maps start at 5 5 5, so a load that stored the start point before reading the
        // placements would be caught here.
        EXPECT_TRUE(Same(MapModule().StartPoint, {0, 10, 0}));
        EXPECT_EQ(MapModule().PlacementCount, 2);
        ASSERT_EQ(MapModule().ModelCount, 2);
        EXPECT_EQ(MapModule().Models[0].get(), floorModel) << "the same models, not rebuilt ones";
        EXPECT_TRUE(glIsList(floorList));

        // Repaired, the same load goes through: the failure left nothing in its way.
        SetUpGoodFiles();
        // A fresh world must come out equal to the mesh from before the failure, so the check does
        // not lean on what world still holds.
        TRender repaired;
        ASSERT_NO_THROW(Load(repaired));
        EXPECT_EQ(Flat(repaired), mesh);
    }
}

TEST_F(SceneLoad, LikeTheMenuFromTheBuiltInPaths) {
    // floor is listed at indexes 0 and 2, so the lookup by name below has two candidates to choose
    // from.
    Write("ObjList.drasklst", "3\nfloor\nbig wall\nfloor\n");
    const fs::path before = fs::current_path();
    // LoadScene without base names uses paths relative to the current folder, so the test has to
    // stand in Root while it runs.
    fs::current_path(Root);
    TRender world;
    LoadScene(world);
    fs::current_path(before);
    EXPECT_EQ(FindModel("floor"), 2) << "a later duplicate wins";
    EXPECT_EQ(FindModel("Floor"), -1);
    // Builds again from the placements already in the map state, without naming any file. The
    // count stays at 8 because the mesh is replaced.
    BuildWorld(world);
    EXPECT_EQ(world.Objects[0].VertexCount, 8u);

    // A placement naming no model: the error names the map line and the world stays.
    MapModule().PlacementNames[1] = "Floor";
    try {
        BuildWorld(world);
        // Without this, a build that throws nothing would skip the catch block and its checks, and
        // the test would pass.
        ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
        EXPECT_EQ(e.Line(), 4);
        EXPECT_EQ(e.Found(), "Floor");
    }
    EXPECT_EQ(world.Objects[0].VertexCount, 8u);
}

} // namespace
