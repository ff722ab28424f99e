// A scene loaded on two threads against the same scene loaded on one: the world mesh (its
// arrays, planes, boxes, chunks and grid cells) and the models' quads and boxes byte for byte,
// and the same first error, in file order, whichever files are broken.
#include "GLFixture.h"
#include "common/DataError.h"
#include "common/GameFolder.h"
#include "common/LoadThreads.h"
#include "map/Map.h"
#include "mkworld/MkWorld.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

template <typename T> void Append(std::vector<unsigned char>& out, const T* data, std::size_t count) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + count * sizeof(T));
}
template <typename T> void Append(std::vector<unsigned char>& out, const std::vector<T>& v) {
    const std::uint64_t size = v.size();
    Append(out, &size, 1);
    Append(out, v.data(), v.size());
}
template <typename T> void AppendValue(std::vector<unsigned char>& out, const T& value) {
    Append(out, &value, 1);
}

// Every byte a load leaves in the world mesh that drawing and collision read.
std::vector<unsigned char> WorldBytes(const TRender& world) {
    std::vector<unsigned char> out;
    AppendValue(out, world.ObjectCount);
    AppendValue(out, world.BoxMin);
    AppendValue(out, world.BoxMax);
    for (std::uint32_t o = 0; o < ObjectsInUse(world); ++o) {
        const TObj& obj = world.Objects[o];
        for (std::uint32_t count : {obj.VertexCount, obj.TriangleCount, obj.PlaneCount, obj.TexCoordCount})
            AppendValue(out, count);
        Append(out, obj.Vertices);
        Append(out, obj.Triangles);
        Append(out, obj.TexCoords);
        Append(out, obj.QuadTextures);
        Append(out, obj.Planes);
        Append(out, obj.VertexFrames);
        AppendValue(out, obj.Texture);
        AppendValue(out, obj.BoxMin);
        AppendValue(out, obj.BoxMax);
        AppendValue(out, obj.Centre);
        AppendValue(out, obj.Radius);
        const TCollisionGrid& grid = obj.Grid;
        AppendValue(out, grid.TriangleCount);
        AppendValue(out, grid.CellSize);
        Append(out, grid.SlotKeys);
        Append(out, grid.SlotCells);
        Append(out, grid.CellStarts);
        Append(out, grid.Entries);
        Append(out, grid.Wide);
        const TWorldChunks& chunks = obj.Chunks;
        AppendValue(out, chunks.SourceTriangles);
        Append(out, chunks.Chunks);
        Append(out, chunks.Runs);
        Append(out, chunks.Indices);
    }
    return out;
}

// The models' quads (corners, colours, layers) and collision boxes.
std::vector<unsigned char> ModelBytes() {
    std::vector<unsigned char> out;
    for (const auto& model : MapModule().Models) {
        out.insert(out.end(), model->Name.begin(), model->Name.end());
        const TGLPremitives& primitives = *model->Primitives[0];
        AppendValue(out, primitives.QuadCount);
        for (std::int32_t q = 0; q < primitives.QuadCount; ++q) {
            const TQuad& quad = primitives.Quads[static_cast<std::size_t>(q)];
            for (const TVector3* c : {&quad.Corner1, &quad.Corner2, &quad.Corner3, &quad.Corner4})
                AppendValue(out, *c);
            Append(out, quad.Colors, 4);
            for (const TQuadLayer& layer : quad.Layers) {
                AppendValue(out, layer.Texture);
                AppendValue(out, layer.TexScale);
            }
        }
        AppendValue(out, model->Collision->Count);
        Append(out, model->Collision->Boxes);
        AppendValue(out, static_cast<std::int32_t>(model->DisplayLists[0] > 0));
    }
    return out;
}

class LoadThreadsTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        ResetMapState();
        Previous = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(Previous);
        std::error_code ignored;
        if (!Folder.empty()) fs::remove_all(Folder, ignored);
        ResetMapState();
        ResetLoadThreads();
    }
    void Generate(const std::string& name, std::size_t largeTriangles) {
        Folder = fs::path(testing::TempDir()) / (name + "-" + std::to_string(getpid()));
        fs::remove_all(Folder);
        std::string error;
        ASSERT_TRUE(GenerateWorld(Folder.string(), error, largeTriangles)) << error;
        fs::current_path(Folder);
    }
    // The load's world and models with `threads` load threads, as bytes.
    std::pair<std::vector<unsigned char>, std::vector<unsigned char>> LoadWith(unsigned threads) {
        LoadThreads().Threads = threads;
        TRender world;
        LoadScene(world);
        return {WorldBytes(world), ModelBytes()};
    }
    // The message of the error a load with `threads` load threads stops at.
    std::string ErrorWith(unsigned threads) {
        LoadThreads().Threads = threads;
        TRender world;
        try {
            LoadScene(world);
        } catch (const DataError& e) {
            return e.what();
        }
        return "no error";
    }

    fs::path Previous, Folder;
};

TEST_F(LoadThreadsTest, TwoThreadsBuildTheSerialWorldByteForByte) {
    const struct {
        const char* Name;
        std::size_t Triangles; // 0: the demo arena
    } worlds[] = {{"threads-demo", 0}, {"threads-field", 60000}};
    for (const auto& w : worlds) {
        SCOPED_TRACE(w.Name);
        Generate(w.Name, w.Triangles);
        const auto serial = LoadWith(1);
        const auto twoThreads = LoadWith(2);
        fs::current_path(Previous);
        ASSERT_GT(serial.first.size(), 1000u);
        EXPECT_TRUE(serial.first == twoThreads.first) << "world mesh bytes differ";
        EXPECT_TRUE(serial.second == twoThreads.second) << "model bytes differ";
        // The load makes planes while quads are still being stored; building the world again
        // from the same models derives them all at once.
        TRender rebuilt;
        BuildWorld(rebuilt);
        EXPECT_TRUE(WorldBytes(rebuilt) == twoThreads.first)
            << "the load's world differs from one built whole";
        // The comparison covers what it claims: a grid and chunks were built and compared.
        TRender world;
        fs::current_path(Folder);
        LoadScene(world);
        fs::current_path(Previous);
        EXPECT_NE(world.Objects[0].Grid.TriangleCount, 0u);
        EXPECT_FALSE(world.Objects[0].Chunks.Chunks.empty());
        EXPECT_TRUE(world.Objects[0].VertexFrames.empty()) << "frames are made only when asked for";
    }
}

// A quad line of a file made bad at its first number, so the file fails at that line.
void Break(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::size_t line = 0;
    for (int i = 0; i < 3; ++i)
        line = text.find('\n', line) + 1; // past the name, the note and the count
    text.insert(line, "x");
    std::ofstream(file, std::ios::binary) << text;
}

TEST_F(LoadThreadsTest, TheFirstErrorInFileOrderWhicheverFilesAreBroken) {
    Generate("threads-errors", 0);
    std::vector<fs::path> objects;
    {
        std::ifstream list(fs::path("Sys") / "Saves" / "ObjList.drasklst");
        std::string line;
        std::getline(list, line);
        while (std::getline(list, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            objects.push_back(fs::path("Sys") / "Saves" / (line + ".draskobj"));
        }
    }
    ASSERT_GE(objects.size(), 4u);
    const fs::path map = fs::path("Sys") / "Saves" / "Map1.draskmap";
    const fs::path backup = Folder / "backup";
    fs::create_directories(backup / "Sys");
    fs::copy(fs::path("Sys"), backup / "Sys", fs::copy_options::recursive);
    const auto restore = [&] {
        fs::remove_all("Sys");
        fs::copy(backup / "Sys", "Sys", fs::copy_options::recursive);
    };
    const std::size_t last = objects.size() - 1, middle = objects.size() / 2;
    const struct {
        const char* Name;
        std::vector<std::size_t> BrokenObjects;
        bool BrokenMap;
        std::string Expected; // a file name the error must name
    } cases[] = {
        {"the last object file and the map", {last}, true, objects[last].filename().string()},
        {"a middle and the last object file", {middle, last}, false, objects[middle].filename().string()},
        {"the first object file and the map", {0}, true, objects[0].filename().string()},
        {"only the map", {}, true, "Map1.draskmap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        restore();
        for (std::size_t i : c.BrokenObjects)
            Break(objects[i]);
        if (c.BrokenMap) {
            std::fstream file(map, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(0);
            file << "q";
        }
        const std::string serial = ErrorWith(1), twoThreads = ErrorWith(2);
        EXPECT_NE(serial, "no error");
        EXPECT_EQ(twoThreads, serial);
        EXPECT_NE(serial.find(c.Expected), std::string::npos) << serial;
    }
    restore();
    EXPECT_EQ(ErrorWith(2), "no error");
}
} // namespace
