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

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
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

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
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

TEST(Import, BrokenOrEmptyModelsAreRefusedNamingTheFile) {
    struct Case {
        const char* Name;
        const char* Obj;
        const char* Says;
    };
    const Case cases[] = {
        {"index", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", "cannot be read"},
        {"nofaces", "v 0 0 0\nv 1 0 0\n", ""},
        {"flat", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", ""},
    };
    for (const Case& c : cases) {
        const std::string path = WriteObj(c.Name, c.Obj);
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

} // namespace
