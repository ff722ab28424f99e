// The demo level as the engine sees it: every placed quad merged into one world mesh the way a
// scene load does, then checked by its plane normals and by walking the viewer sphere through
// it with the game's own movement and physics steps.
#include "game/Movement.h"
#include "geometry/Collision.h"
#include "geometry/MeshStore.h"
#include "mkworld/Level.h"
#include "mkworld/MkWorld.h"
#include "objects/QuadMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

TVector3 Plus(TVector3 a, TVector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// The world mesh of the demo map, assembled as a scene load does: each model's object file text
// read back into quad records, placed through AppendQuad.
const TRender& DemoWorld() {
    static const TRender world = [] {
        TRender w;
        const DemoLevel& level = BuildDemoLevel();
        for (const LevelPlacement& p : level.Placements)
            for (const LevelModel& m : level.Models)
                if (m.Name == p.Model) {
                    DataFile file(ObjectFileText(m), m.Name + ObjectFileExtension);
                    for (const TQuadRecord& q : ParseObjectFile(file).Quads)
                        AppendQuad(w, q, p.Offset);
                }
        DeriveMesh(w);
        return w;
    }();
    return world;
}

// Height of the upward-facing triangle t above (x, z), if (x, z) lies inside its footprint.
bool SurfaceAbove(const TObj& obj, std::size_t t, float x, float z, float& height) {
    const TPlane& plane = obj.Planes[t];
    if (plane.Normal.y <= 0.01f) return false;
    const TTriangle& tri = obj.Triangles[t];
    const TVector3 a = obj.Vertices[tri.First], b = obj.Vertices[tri.Second], c = obj.Vertices[tri.Third];
    auto side = [x, z](TVector3 p, TVector3 q) { return (q.x - p.x) * (z - p.z) - (q.z - p.z) * (x - p.x); };
    const float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
    const bool inside = (s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0);
    if (!inside) return false;
    height = -(plane.Normal.x * x + plane.Normal.z * z + plane.D) / plane.Normal.y;
    return true;
}

// The viewer sphere moved by the game's own key and physics steps, at heading 0, with 16 ms
// frames: -z is forward (W), +x to the right (D).
struct Viewer {
    TCamera Camera;
    PlayerState Player;

    void Step(const TRender& world, float dirX, float dirZ, bool jump) {
        bool keys[256] = {};
        keys['W'] = dirZ < 0;
        keys['S'] = dirZ > 0;
        keys['A'] = dirX < 0;
        keys['D'] = dirX > 0;
        keys[' '] = jump;
        ReadMovementKeys(keys, FrameMs, Camera, Player);
        StepPhysics(world, FrameMs, Camera, Player);
    }

    void Walk(const TRender& world, float dirX, float dirZ, int frames) {
        for (int i = 0; i < frames; ++i)
            Step(world, dirX, dirZ, false);
    }

    static constexpr float FrameMs = 16;
};

} // namespace

TEST(DemoLevel, FloorsFaceUpAndWallsFaceTheOpenArena) {
    const TRender& world = DemoWorld();
    ASSERT_EQ(world.ObjectCount, 1u);
    const TObj& obj = world.Objects[0];
    int floors = 0, slopes = 0, walls = 0;
    for (std::size_t t = 0; t < obj.TriangleCount; ++t) {
        const TVector3 n = obj.Planes[t].Normal;
        if (n.x == 0 && n.y == 0 && n.z == 0) continue; // the degenerate half of a triangle quad
        const TTriangle& tri = obj.Triangles[t];
        const TVector3 a = obj.Vertices[tri.First], b = obj.Vertices[tri.Second], c = obj.Vertices[tri.Third];
        const TVector3 centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        if (std::fabs(n.y) > 0.99f) {
            EXPECT_GT(n.y, 0) << "horizontal triangle " << t << " at height " << centre.y << " faces down";
            ++floors;
            continue;
        }
        if (std::fabs(n.y) > 0.01f) {
            EXPECT_GT(n.y, 0) << "sloped triangle " << t << " faces down";
            ++slopes;
            continue;
        }
        ++walls;
        // Half a unit in front of a wall is open space: inside the arena, under no surface.
        const TVector3 front = Plus(centre, {n.x * 0.5f, 0, n.z * 0.5f});
        EXPECT_LT(std::fabs(front.x), ArenaHalf) << "triangle " << t << " faces out of the arena";
        EXPECT_LT(std::fabs(front.z), ArenaHalf) << "triangle " << t << " faces out of the arena";
        for (std::size_t u = 0; u < obj.TriangleCount; ++u) {
            float height;
            if (SurfaceAbove(obj, u, front.x, front.z, height)) {
                EXPECT_LT(height, front.y) << "triangle " << t << " at (" << centre.x << ", " << centre.y
                                           << ", " << centre.z << ") faces into a solid under triangle " << u;
            }
        }
    }
    EXPECT_GT(floors, 300);
    EXPECT_EQ(slopes, 4);
    EXPECT_GT(walls, 300);
}

TEST(DemoLevel, StartPointDropsOntoTheFloor) {
    const DemoLevel& level = BuildDemoLevel();
    Viewer v;
    v.Camera.Position = Plus(level.Start, {0, 4, 0});
    EXPECT_GT(level.Start.y, 0);
    v.Walk(DemoWorld(), 0, 0, 60);
    EXPECT_TRUE(v.Player.OnGround);
    // The ground probe reaches 0.15 below the sphere, so it may come to rest that much higher.
    EXPECT_GE(v.Camera.Position.y, 4 - 1e-3);
    EXPECT_LT(v.Camera.Position.y, 4.15);
}

TEST(DemoLevel, StairsAndRampLeadOntoThePlatform) {
    const TRender& world = DemoWorld();
    const float onPlatform = PlatformHeight + 4;
    {
        Viewer v; // at the foot of the stairs, walking north up them
        v.Camera.Position = {-16, 4, -25};
        v.Walk(world, 0, -1, 400);
        EXPECT_LT(v.Camera.Position.z, -66);
        EXPECT_NEAR(v.Camera.Position.y, onPlatform, 0.2);
        EXPECT_TRUE(v.Player.OnGround);
    }
    {
        Viewer v; // east of the ramp, walking west up it
        v.Camera.Position = {80, 4, -80};
        v.Walk(world, -1, 0, 400);
        EXPECT_LT(v.Camera.Position.x, 30);
        EXPECT_NEAR(v.Camera.Position.y, onPlatform, 0.2);
    }
}

TEST(DemoLevel, WallsAndCratesStopTheViewerAndACrateCanBeJumpedOn) {
    const TRender& world = DemoWorld();
    {
        Viewer v;
        v.Camera.Position = {80, 4, 60};
        v.Walk(world, 1, 0, 300);
        EXPECT_NEAR(v.Camera.Position.x, ArenaHalf - 4, 0.05);
        EXPECT_NEAR(v.Camera.Position.y, 4, 0.05);
    }
    // The crate at (56, 0, 17) spans z 17..23; approach its south face.
    Viewer v;
    v.Camera.Position = {59, 4, 36};
    v.Walk(world, 0, -1, 200);
    EXPECT_NEAR(v.Camera.Position.z, 23 + 4, 0.05) << "the crate blocks a walking viewer";
    v.Step(world, 0, -1, true);
    v.Walk(world, 0, -1, 120);
    EXPECT_NEAR(v.Camera.Position.y, CrateSize + 4, 0.2) << "jumping forward lands on the crate";
    EXPECT_LT(v.Camera.Position.z, 23);
}

TEST(LargeLevels, ScatteredFieldPlacesChunksPillarsAndCratesFacingOut) {
    // The million-triangle size gives the 20 x 20 chunks with three pillars and six crates each;
    // the smallest size one chunk.
    const struct {
        std::size_t Triangles;
        std::size_t Chunks, Pillars, Crates;
    } sizes[] = {{1000000, 400, 1200, 2400}, {1, 1, 3, 6}};
    for (const auto& size : sizes) {
        const DemoLevel level = BuildScatteredLevel(size.Triangles);
        std::map<std::string, std::size_t> placed, quads;
        for (const LevelModel& m : level.Models)
            quads[m.Name] = m.Quads.size();
        std::size_t triangles = 0;
        for (const LevelPlacement& p : level.Placements) {
            ++placed[p.Model];
            triangles += 2 * quads.at(p.Model);
        }
        EXPECT_EQ(placed["floor_chunk"], size.Chunks);
        EXPECT_EQ(placed["field_pillar"], size.Pillars);
        EXPECT_EQ(placed["field_crate"], size.Crates);
        EXPECT_GE(triangles, size.Triangles);
    }

    // Floors face up; pillars and crates face away from their own middle (so their outsides show
    // and collide), and within a chunk they stand apart, clear of the corner the start point is in.
    const DemoLevel level = BuildScatteredLevel(1);
    for (const LevelModel& m : level.Models) {
        TVector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (const LevelQuad& q : m.Quads)
            for (const TVector3& c : {q.C1, q.C2, q.C3, q.C4}) {
                lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
                hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
            }
        const TVector3 middle{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        for (const LevelQuad& q : m.Quads) {
            const TVector3 u{q.C3.x - q.C1.x, q.C3.y - q.C1.y, q.C3.z - q.C1.z};
            const TVector3 v{q.C2.x - q.C1.x, q.C2.y - q.C1.y, q.C2.z - q.C1.z};
            const TVector3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            const TVector3 out{(q.C1.x + q.C4.x) / 2 - middle.x, (q.C1.y + q.C4.y) / 2 - middle.y,
                               (q.C1.z + q.C4.z) / 2 - middle.z};
            if (m.Name == "floor_chunk")
                EXPECT_GT(n.y, 0) << m.Name;
            else
                EXPECT_GT(n.x * out.x + n.y * out.y + n.z * out.z, 0) << m.Name;
        }
    }
    struct Footprint {
        float X0, Z0, X1, Z1;
    };
    std::vector<Footprint> standing;
    for (const LevelPlacement& p : level.Placements) {
        if (p.Model == "floor_chunk") continue;
        const float side = p.Model == "field_pillar" ? 2 : CrateSize;
        const float x = p.Offset.x - level.Placements[0].Offset.x,
                    z = p.Offset.z - level.Placements[0].Offset.z;
        EXPECT_TRUE(x >= 6 && z >= 6 && x + side <= FieldBlockSize && z + side <= FieldBlockSize)
            << p.Model << " at " << x << ", " << z;
        for (const Footprint& f : standing)
            EXPECT_TRUE(x >= f.X1 || x + side <= f.X0 || z >= f.Z1 || z + side <= f.Z0)
                << p.Model << " at " << x << ", " << z << " overlaps another";
        standing.push_back({x, z, x + side, z + side});
    }
}
