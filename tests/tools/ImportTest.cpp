// drask-import on models the tests write as OBJ: how triangles become quads, which way the
// quads face, and that the engine reads, checks and stands on what it writes.
#include "import/Import.h"
#include "GeneratedWorld.h"
#include "check/Check.h"
#include "game/Movement.h"
#include "geometry/Collision.h"
#include "mkworld/Image.h"
#include "objects/ObjectFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path TempPath(const std::string& name) {
    return fs::path(testing::TempDir()) / ("import-" + std::to_string(getpid()) + "-" + name);
}

std::string WriteObj(const std::string& name, const std::string& text) {
    const fs::path path = TempPath(name + ".obj");
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// A unit cube from 0 to 2, its faces as quads wound counter-clockwise seen from outside, as
// modelling tools write them.
const char* const CubeObj = "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nv 0 0 2\nv 2 0 2\nv 2 2 2\nv 0 2 2\n"
                            "f 1 4 3 2\nf 5 6 7 8\nf 1 5 8 4\nf 2 3 7 6\nf 4 8 7 3\nf 1 2 6 5\n";
// A 20 x 20 floor at y = 0 facing up, as two triangles.
const char* const FloorObj = "v -10 0 -10\nv 10 0 -10\nv 10 0 10\nv -10 0 10\n"
                             "f 1 3 2\nf 1 4 3\n";
// Three triangles in the plane y = 0 facing up, fanned round one corner: two pair up, one is left.
const char* const FanObj = "v 0 0 0\nv 4 0 0\nv 4 0 -4\nv 0 0 -4\nv -4 0 -4\n"
                           "f 1 2 3\nf 1 3 4\nf 1 4 5\n";

// The side a quad shows, as the engine draws its first triangle (Corner3, Corner1, Corner2):
// the corners run clockwise seen from there, so it is against their right-hand normal.
TVector3 FacingOf(const ImportedQuad& q) {
    const double ax = q.C1.x - q.C3.x, ay = q.C1.y - q.C3.y, az = q.C1.z - q.C3.z;
    const double bx = q.C2.x - q.C3.x, by = q.C2.y - q.C3.y, bz = q.C2.z - q.C3.z;
    return {static_cast<float>(-(ay * bz - az * by)), static_cast<float>(-(az * bx - ax * bz)),
            static_cast<float>(-(ax * by - ay * bx))};
}

TVector3 Centre(const ImportedQuad& q) {
    return {(q.C1.x + q.C2.x + q.C3.x + q.C4.x) / 4, (q.C1.y + q.C2.y + q.C3.y + q.C4.y) / 4,
            (q.C1.z + q.C2.z + q.C3.z + q.C4.z) / 4};
}

bool Same(const TVector3& a, const TVector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST(Import, TrianglesPairIntoQuadsThatFaceOutward) {
    struct Case {
        const char* Name;
        const char* Obj;
        std::size_t Quads;
        int Merged, Lone;
        TVector3 Inside; // every quad faces away from this point
    };
    const Case cases[] = {
        {"cube", CubeObj, 6, 6, 0, {1, 1, 1}},
        {"floor", FloorObj, 1, 1, 0, {0, -1, 0}},
        {"fan", FanObj, 2, 1, 1, {0, -1, -1}},
    };
    for (const Case& c : cases) {
        const ImportedMesh mesh = QuadsFromTriangles(ReadModelTriangles(WriteObj(c.Name, c.Obj), 1), 16);
        ASSERT_EQ(mesh.Quads.size(), c.Quads) << c.Name;
        EXPECT_EQ(mesh.MergedPairs, c.Merged) << c.Name;
        EXPECT_EQ(mesh.LoneTriangles, c.Lone) << c.Name;
        for (const ImportedQuad& q : mesh.Quads) {
            const TVector3 n = FacingOf(q), m = Centre(q);
            const double out = n.x * (m.x - c.Inside.x) + n.y * (m.y - c.Inside.y) + n.z * (m.z - c.Inside.z);
            EXPECT_GT(out, 0) << c.Name << ": a quad faces inward";
        }
    }
}

TEST(Import, AMergedQuadHasTheTrianglesCornersWithCorner4OppositeCorner1) {
    const ImportedMesh floor = QuadsFromTriangles(ReadModelTriangles(WriteObj("floor", FloorObj), 1), 16);
    ASSERT_EQ(floor.Quads.size(), 1u);
    const ImportedQuad& q = floor.Quads[0];
    const TVector3 square[] = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    for (const TVector3& corner : square)
        EXPECT_TRUE(Same(q.C1, corner) || Same(q.C2, corner) || Same(q.C3, corner) || Same(q.C4, corner));
    // Opposite corners lie a diagonal apart, neighbours an edge apart.
    const auto distance = [](TVector3 a, TVector3 b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); };
    EXPECT_NEAR(distance(q.C1, q.C4), 20 * std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(distance(q.C2, q.C3), 20 * std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(distance(q.C1, q.C2), 20, 1e-4);
    // 20 units at one texture every 16: the extent is 1.25.
    EXPECT_FLOAT_EQ(q.Extent, 1.25f);

    const ImportedMesh fan = QuadsFromTriangles(ReadModelTriangles(WriteObj("fan", FanObj), 1), 2);
    ASSERT_EQ(fan.Quads.size(), 2u);
    const ImportedQuad& lone = fan.Quads[1];
    EXPECT_TRUE(Same(lone.C4, lone.C3)) << "the leftover triangle's fourth corner repeats its third";
    EXPECT_FALSE(Same(lone.C1, lone.C2) || Same(lone.C1, lone.C3) || Same(lone.C2, lone.C3));
}

TEST(Import, NonPlanarOrConcavePairsStayTriangles) {
    // A roof ridge: two triangles sharing an edge at an angle.
    const char* const ridge = "v 0 0 0\nv 4 0 0\nv 2 2 2\nv 2 0 4\nf 1 3 2\nf 2 3 4\n";
    // A dart: two coplanar triangles whose union is concave.
    const char* const dart = "v 0 0 0\nv 4 0 0\nv 1 0 -1\nv 0 0 -4\nf 1 2 3\nf 1 3 4\n";
    for (const char* obj : {ridge, dart}) {
        const ImportedMesh mesh = QuadsFromTriangles(ReadModelTriangles(WriteObj("pair", obj), 1), 16);
        EXPECT_EQ(mesh.MergedPairs, 0) << obj;
        EXPECT_EQ(mesh.LoneTriangles, 2) << obj;
    }
}

// A material library whose first line is a map before any material: Assimp's reader crashes on
// it.
const char* const CrashingMtl = "map_Ks wood.png\n";

TEST(Import, BrokenOrEmptyModelsAreRefusedNamingTheFile) {
    struct Case {
        const char* Name;
        const char* Obj;
        const char* Says;
        const char* Mtl = nullptr; // a material library beside the model, which it names
    };
    const Case cases[] = {
        {"index", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", "cannot be read"},
        {"nofaces", "v 0 0 0\nv 1 0 0\n", ""},
        {"flat", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", ""},
        // The reader runs in a child process: its crash (an address fault; in the sanitizer build
        // the sanitizer's report and exit) is a refusal, and the tool goes on to say so.
        {"crash", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "the model reader (Assimp) ", CrashingMtl},
    };
    for (const Case& c : cases) {
        std::string obj = c.Obj;
        if (c.Mtl) {
            const fs::path mtl = TempPath(std::string(c.Name) + ".mtl");
            std::ofstream(mtl, std::ios::binary) << c.Mtl;
            obj = "mtllib " + mtl.filename().string() + "\n" + obj;
        }
        const std::string path = WriteObj(c.Name, obj);
        try {
            ReadModelTriangles(path, 1);
            ADD_FAILURE() << c.Name << " was accepted";
        } catch (const ImportError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.Says), std::string::npos) << what;
        }
    }
    EXPECT_THROW(ReadModelTriangles(TempPath("missing.obj").string(), 1), ImportError);
}

// A model reader that runs, waits or allocates without end is stopped by its limit and refused
// with a message naming the model and the limit, told apart from a crash; the tool goes on, and
// the model that ran out of memory reads under limits that leave it room.
TEST(Import, AReaderStoppedByALimitIsARefusalNamingTheModelAndTheLimit) {
    // 160 000 triangles, which take Assimp some 180 MB: far more than the 16 MB below, even
    // when the child can first reuse what this test process has freed but still holds.
    constexpr int Side = 400;
    std::string grid;
    for (int i = 0; i <= Side; ++i)
        for (int j = 0; j <= Side; ++j)
            grid += "v " + std::to_string(i) + " 0 " + std::to_string(j) + "\n";
    for (int i = 0; i < Side; ++i)
        for (int j = 0; j < Side; ++j) {
            const int a = i * (Side + 1) + j + 1;
            grid += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                    std::to_string(a + Side + 2) + "\n";
        }
    const auto child = [](std::function<std::string()> work, ReaderLimits limits) {
        return [=] { RunLimitedChild(work, "runaway.obj", limits); };
    };
    struct Case {
        const char* Name;
        std::function<void()> Read;
        const char* Says;
    };
    const Case cases[] = {
        {"spins",
         child(
             [] {
                 for (volatile unsigned long turn = 0;; turn = turn + 1) {}
                 return std::string();
             },
             {1, 30, 4096}),
         "runaway.obj: the model reader ran out of time (limit 1 s of processor time)"},
        {"sleeps",
         child(
             [] {
                 for (;;)
                     pause();
                 return std::string();
             },
             {30, 1, 4096}),
         "runaway.obj: the model reader ran out of time (limit 1 s on the clock)"},
        {"allocates",
         child(
             [] {
                 std::vector<std::unique_ptr<char[]>> held;
                 for (;;)
                     held.emplace_back(new char[8 << 20]);
                 return std::string();
             },
             {30, 30, 64}),
         "runaway.obj: the model reader ran out of memory (limit 64 MB)"},
        // An abort, which the sanitizers leave to the signal in their build too.
        {"crashes",
         child(
             [] {
                 std::abort();
                 return std::string("S");
             },
             {}),
         "runaway.obj: the model reader (Assimp) crashed on this file (Aborted)"},
        {"assimp",
         [&] {
             ReadModelTrianglesFromMemory(grid, "obj", "grid.obj", 1, {30, 30, 16});
         },
         "grid.obj: the model reader ran out of memory (limit 16 MB)"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        try {
            c.Read();
            ADD_FAILURE() << c.Name << " was accepted";
        } catch (const ImportError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.Says, 0), 0u) << c.Name << ": " << e.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.Name;
    }
    EXPECT_EQ(ReadModelTrianglesFromMemory(grid, "obj", "grid.obj", 1, {30, 30, 1024}).size(),
              std::size_t{Side * Side});
}

// The same text from memory gives the same triangles as from its file, and reaches no other file:
// the material library it names, which the reader would crash on, is never opened.
TEST(Import, AModelInMemoryReadsAsItsFileDoes) {
    for (const char* obj : {CubeObj, FanObj}) {
        const auto fromFile = ReadModelTriangles(WriteObj("file", obj), 2);
        const auto fromMemory = ReadModelTrianglesFromMemory(obj, "obj", "memory.obj", 2);
        ASSERT_EQ(fromMemory.size(), fromFile.size()) << obj;
        for (std::size_t i = 0; i < fromFile.size(); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(Same(fromMemory[i].P[k], fromFile[i].P[k])) << obj << " triangle " << i;
    }
    const fs::path mtl = TempPath("memory.mtl");
    std::ofstream(mtl, std::ios::binary) << CrashingMtl;
    const std::string named = "mtllib " + mtl.string() + "\nmtllib memory.mtl\nmtllib model.mtl\n" + FloorObj;
    EXPECT_EQ(ReadModelTrianglesFromMemory(named, "obj", "memory.obj", 1).size(), 2u);
    try {
        ReadModelTrianglesFromMemory("v 0 0 0\n", "obj", "points.obj", 1);
        ADD_FAILURE() << "a model without faces was accepted";
    } catch (const ImportError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("points.obj: ", 0), 0u) << e.what();
    }
}

TEST(Import, TheEngineReadsChecksAndStandsOnTheImportedFloor) {
    const std::string world = GenerateTestWorld("import");
    const fs::path saves = fs::path(world) / "Sys" / "Saves";
    const std::string textures = ReadAll(saves / "textures.drasktex");
    const fs::path png = TempPath("paint.png");
    std::string error;
    ASSERT_TRUE(WritePNG(png.string(), Image(8, 8, Pixel{200, 30, 30, 255}), false, error)) << error;

    ImportOptions options;
    options.Model = WriteObj("floor", FloorObj);
    options.OutDir = world;
    options.Name = "slab";
    options.Texture = png.string();
    options.Scale = 2; // 40 x 40
    std::ostringstream out;
    ASSERT_NO_THROW(RunImport(options, out));

    // The texture list gained one entry at its end; the quad uses it.
    const int listed = std::stoi(textures);
    const std::string newTextures = ReadAll(saves / "textures.drasktex");
    EXPECT_EQ(std::stoi(newTextures), listed + 1);
    EXPECT_NE(newTextures.find("\n" + png.filename().string() + "0"), std::string::npos) << newTextures;
    EXPECT_TRUE(fs::exists(saves / "textures" / png.filename()));
    const std::string cwd = fs::current_path().string();
    fs::current_path(world);
    const TObjectFileData slab = ReadObjectFile("Sys\\Saves\\slab.draskobj");
    fs::current_path(cwd);
    ASSERT_EQ(slab.Quads.size(), 1u);
    EXPECT_EQ(slab.Quads[0].Layers[0].Texture, listed);
    EXPECT_FLOAT_EQ(slab.Quads[0].Layers[0].TexScale, 2.5f) << "40 units at 16 a texture";

    // Placed far above the arena, where nothing else is, and checked as the engine reads it.
    const fs::path map = saves / "Map1.draskmap";
    std::string mapText = ReadAll(map);
    const std::size_t countStart = mapText.find('\n') + 1;
    const std::size_t countEnd = mapText.find('\n', countStart);
    const int placements = std::stoi(mapText.substr(countStart, countEnd - countStart));
    mapText.replace(countStart, countEnd - countStart, std::to_string(placements + 1));
    mapText += "slab 0 200 0 0 0 0 0 0 0 \n";
    std::ofstream(map, std::ios::binary) << mapText;
    std::ostringstream report, summary;
    const CheckResult result = CheckGameFolder(world, report, summary);
    EXPECT_EQ(result.Errors, 0) << report.str();
    EXPECT_EQ(result.Warnings, 0) << report.str();

    // The engine's world order and physics: a viewer dropped onto the slab stops on it.
    TRender render;
    for (const TQuadRecord& q : slab.Quads)
        AddQuad(render, q.Corner3, q.Corner1, q.Corner2, q.Corner4, 0, 1);
    DeriveMesh(render);
    TCamera camera;
    PlayerState player;
    camera.Position = {5, 30, -5};
    for (int i = 0; i < 300; ++i)
        StepPhysics(render, 16, camera, player);
    EXPECT_TRUE(player.OnGround);
    EXPECT_GE(camera.Position.y, ViewerRadius - 1e-3);
    EXPECT_LT(camera.Position.y, ViewerRadius + GroundProbeDepth);
    // From below it is the back side, which the engine neither draws nor collides with.
    EXPECT_FALSE(SphereContact(render, {5, -3.9f, -5}, {0, 0, 0}, ViewerRadius));
    EXPECT_TRUE(SphereContact(render, {5, 3.9f, -5}, {0, 0, 0}, ViewerRadius));
}

TEST(Import, ALeftoverTriangleDrawsOneTriangleAndItsDegenerateHalfNeverCollides) {
    // Only the leftover triangle of the fan, lying 0..4 in x and -4..0 in z.
    const char* const one = "v 0 0 0\nv 4 0 0\nv 4 0 -4\nf 1 2 3\n";
    const ImportedMesh mesh = QuadsFromTriangles(ReadModelTriangles(WriteObj("one", one), 1), 16);
    ASSERT_EQ(mesh.Quads.size(), 1u);
    const ImportedQuad& q = mesh.Quads[0];
    TRender render;
    AddQuad(render, q.C3, q.C1, q.C2, q.C4, 0, 1);
    DeriveMesh(render);
    ASSERT_EQ(render.Objects[0].Planes.size(), 2u);
    const TVector3 degenerate = render.Objects[0].Planes[1].Normal;
    EXPECT_EQ(degenerate.x * degenerate.x + degenerate.y * degenerate.y + degenerate.z * degenerate.z, 0);
    // Above the triangle it holds; beside it, where only the degenerate half's corners are, not.
    EXPECT_TRUE(SphereContact(render, {3, 3.9f, -1}, {0, 0, 0}, ViewerRadius));
    EXPECT_FALSE(SphereContact(render, {-6, 3.9f, 2}, {0, 0, 0}, ViewerRadius));
}

// Every file of a folder with its bytes, by path inside it.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadAll(entry.path());
    return files;
}

std::string Png(const std::string& name, Pixel colour) {
    const fs::path png = TempPath(name);
    fs::create_directories(png.parent_path());
    std::string error;
    EXPECT_TRUE(WritePNG(png.string(), Image(4, 4, colour), false, error)) << error;
    return png.string();
}

// A game folder whose texture list holds the game's own planks.png, which the floor uses.
struct SmallGame {
    explicit SmallGame(const std::string& name) : Folder(TempPath(name)) {
        fs::remove_all(Folder);
        fs::create_directories(Folder / "Sys" / "Saves" / "textures");
        fs::copy_file(Png("own/planks.png", Pixel{120, 80, 40, 255}), Textures() / "planks.png");
        std::ofstream(Folder / "Sys" / "Saves" / "textures.drasktex", std::ios::binary) << "1\nplanks.png0\n";
    }
    fs::path Textures() const { return Folder / "Sys" / "Saves" / "textures"; }
    ImportOptions Options(const std::string& texture) const {
        ImportOptions o;
        o.Model = WriteObj("floor", FloorObj);
        o.OutDir = Folder.string();
        o.Name = "slab";
        o.Texture = texture;
        return o;
    }
    int TextureOfTheSlab() const {
        const std::string cwd = fs::current_path().string();
        fs::current_path(Folder);
        const TObjectFileData slab = ReadObjectFile("Sys\\Saves\\slab.draskobj");
        fs::current_path(cwd);
        return slab.Quads.at(0).Layers.at(0).Texture;
    }
    fs::path Folder;
};

// A picture of the same name as one of the game's, with other bytes, is never put in its place:
// without a choice the import stops and names both files; a name given or picked keeps both.
// The same bytes are the same picture and are used as they are; an import run again changes
// nothing.
TEST(Import, AFileOfTheGameFolderIsNeverReplaced) {
    const std::string otherPlanks = Png("art/planks.png", Pixel{200, 30, 30, 255});
    const std::string samePlanks = Png("copy/planks.png", Pixel{120, 80, 40, 255});
    struct Accepted {
        const char* Name;
        std::string Texture;
        std::function<void(ImportOptions&)> Choose;
        const char* Copy; // the file the slab's texture is
        int Index;
        const char* Says;
    };
    const Accepted accepted[] = {
        {"same bytes", samePlanks, [](ImportOptions&) {}, "planks.png", 0, "is the same picture as"},
        {"a name given", otherPlanks, [](ImportOptions& o) { o.TextureName = "red-planks.png"; },
         "red-planks.png", 1, "copied"},
        {"a name picked", otherPlanks, [](ImportOptions& o) { o.RenameTexture = true; }, "planks-2.png", 1,
         "planks.png is another picture, so the copy is named planks-2.png"},
    };
    for (const Accepted& c : accepted) {
        const SmallGame game(std::string("accepted-") + c.Name);
        const std::string own = ReadAll(game.Textures() / "planks.png");
        ImportOptions options = game.Options(c.Texture);
        c.Choose(options);
        std::ostringstream out;
        ASSERT_NO_THROW(RunImport(options, out)) << c.Name;
        EXPECT_NE(out.str().find(c.Says), std::string::npos) << c.Name << ": " << out.str();
        EXPECT_EQ(ReadAll(game.Textures() / "planks.png"), own) << c.Name;
        EXPECT_EQ(ReadAll(game.Textures() / c.Copy), ReadAll(c.Texture)) << c.Name;
        EXPECT_EQ(game.TextureOfTheSlab(), c.Index) << c.Name;
        EXPECT_EQ(std::stoi(ReadAll(game.Folder / "Sys" / "Saves" / "textures.drasktex")), 1 + c.Index)
            << c.Name;

        const auto before = Snapshot(game.Folder);
        std::ostringstream again;
        ASSERT_NO_THROW(RunImport(options, again)) << c.Name;
        EXPECT_EQ(Snapshot(game.Folder), before) << c.Name << ": the same import again changes nothing";
        EXPECT_NE(again.str().find("already holds this model"), std::string::npos) << again.str();
    }

    struct Refused {
        const char* Name;
        std::function<void(const SmallGame&, ImportOptions&)> Prepare;
        std::vector<std::string> Says;
    };
    const Refused refused[] = {
        {"a texture of that name",
         [&](const SmallGame&, ImportOptions& o) { o.Texture = otherPlanks; },
         {"/Sys/Saves/textures/planks.png already exists with other content than " + otherPlanks +
              " and is left as it is",
          "--texture-name NAME", "--rename-texture"}},
        // The model's file clashes, with a new texture that would otherwise be copied and listed.
        {"an object file of that name",
         [&](const SmallGame& game, ImportOptions& o) {
             o.Texture = otherPlanks;
             o.TextureName = "red.png";
             std::ofstream(game.Folder / "Sys" / "Saves" / "slab.draskobj") << "slab\nsomeone's model\n0\n";
         },
         {"/Sys/Saves/slab.draskobj already exists with other content than ", "floor.obj gives it",
          "another name with --name NAME"}},
        // The last write fails after the copy, the texture list and the object file were
        // written: they are taken back, so an import is whole or not there.
        {"an object list that cannot be replaced",
         [&](const SmallGame& game, ImportOptions& o) {
             o.Texture = otherPlanks;
             o.TextureName = "red.png";
             const fs::path list = game.Folder / "Sys" / "Saves" / "ObjList.drasklst";
             fs::remove(list);
             fs::create_directory(list);
         },
         {"ObjList.drasklst: cannot be replaced (Is a directory); nothing of this import was kept"}},
        {"a name of another format",
         [&](const SmallGame&, ImportOptions& o) {
             o.Texture = otherPlanks;
             o.TextureName = "planks.jpg";
         },
         {"--texture-name \"planks.jpg\": the copy of " + otherPlanks + " must end in .png"}},
        {"a name with a folder",
         [&](const SmallGame&, ImportOptions& o) {
             o.Texture = otherPlanks;
             o.TextureName = "../planks.png";
         },
         {"--texture-name \"../planks.png\": a texture's name must be a file name without folders"}},
        {"a name the lists cannot hold",
         [&](const SmallGame&, ImportOptions& o) {
             o.Texture = otherPlanks;
             o.TextureName = "\xE6\x9C\xA8.png";
         },
         {"Windows-1251"}},
        {"a name without a texture",
         [&](const SmallGame&, ImportOptions& o) { o.TextureName = "red.png"; },
         {"--texture-name names the copy of a texture: give the image with --texture FILE"}},
    };
    for (const Refused& c : refused) {
        const SmallGame game(std::string("refused-") + c.Name);
        ImportOptions options = game.Options("");
        c.Prepare(game, options);
        const auto before = Snapshot(game.Folder);
        std::ostringstream out;
        try {
            RunImport(options, out);
            ADD_FAILURE() << c.Name << " was accepted";
        } catch (const ImportError& e) {
            for (const std::string& part : c.Says)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << c.Name << ": " << e.what();
        }
        EXPECT_EQ(Snapshot(game.Folder), before) << c.Name << ": nothing is written";
    }
}

// The tool as a map maker runs it: the refusal on standard error with status 1, and the options
// that resolve it in the help.
TEST(Import, TheToolSaysWhyItStopsAndHowToGoOn) {
    const SmallGame game("tool");
    const std::string texture = Png("tool-art/planks.png", Pixel{10, 200, 10, 255});
    const std::string log = TempPath("tool.log").string();
    const auto run = [&](const std::string& args) {
        const int status =
            std::system((std::string(DRASK_IMPORT_PATH) + " " + args + " > '" + log + "' 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const auto before = Snapshot(game.Folder);
    const std::string args = "'" + WriteObj("tool", FloorObj) + "' '" + game.Folder.string() +
                             "' --name slab --texture '" + texture + "'";
    EXPECT_EQ(run(args), 1);
    EXPECT_EQ(ReadAll(log).rfind("drask-import: " + (game.Folder / "Sys/Saves/textures/planks.png").string() +
                                     " already exists with other content than " + texture,
                                 0),
              0u)
        << ReadAll(log);
    EXPECT_EQ(Snapshot(game.Folder), before);

    EXPECT_EQ(run(args + " --texture-name green.png"), 0) << ReadAll(log);
    EXPECT_EQ(ReadAll(game.Textures() / "green.png"), ReadAll(texture));
    EXPECT_EQ(run("--help"), 0);
    EXPECT_NE(ReadAll(log).find("--texture-name NAME"), std::string::npos);
    EXPECT_NE(ReadAll(log).find("--rename-texture"), std::string::npos);
}

// A mistake in the options is named on its own line, every missing one by its name and what it
// is for, and one more line points at --help; nothing is imported.
TEST(Import, AMistakeInTheOptionsNamesItselfAndPointsAtTheHelp) {
    const std::string model = WriteObj("options", FloorObj), folder = TempPath("options-game").string();
    const std::string hint = "Try 'drask-import --help' for the options.\n";
    const struct {
        std::string Args;
        std::string Output;
    } cases[] = {
        {"'" + model + "' '" + folder + "'",
         "drask-import: --name NAME is missing: the model's name in the object list and the map\n"},
        {"'" + model + "' --name slab",
         "drask-import: OUTDIR is missing: the game folder that receives the model\n"},
        {"--name slab", "drask-import: MODEL is missing: the model file to import\n"
                        "drask-import: OUTDIR is missing: the game folder that receives the model\n"},
        {"'" + model + "' '" + folder + "' --name slab --size 3",
         "drask-import: unknown option \"--size\"\n"},
        {"'" + model + "' '" + folder + "' --name slab extra",
         "drask-import: unexpected argument \"extra\": one MODEL and one OUTDIR are imported at a time\n"},
        {"'" + model + "' '" + folder + "' --name", "drask-import: --name needs a value\n"},
        {"'" + model + "' '" + folder + "' --name slab --tile big",
         "drask-import: --tile needs a number, found \"big\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        std::string out, err;
        EXPECT_EQ(RunCaught(std::string(DRASK_IMPORT_PATH) + " " + c.Args, out, err), 2);
        EXPECT_EQ(out + err, c.Output + hint);
        EXPECT_FALSE(fs::exists(folder));
    }
}

} // namespace
