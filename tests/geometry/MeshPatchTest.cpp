// Moving part of a derived world in place (MoveQuads) against deriving the same quads afresh:
// the bounds, planes, frames, drawing chunks and every collision query must come out the same;
// and the crosshair's pick.
#include "geometry/MeshPatch.h"
#include "geometry/RayPick.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>

namespace {
TVector3 V(float x, float y, float z) {
    return MakeVector(x, y, z);
}

// A floor of 2 x 2 tiles with boxes of 8 standing on it: enough for a grid, several chunks,
// and wide triangles (the big backdrop quad).
struct Layout {
    std::vector<TVector3> Corners; // four per quad, in store order
    std::vector<std::int32_t> Textures;
};

// Quads go in as 3600 floor tiles (60 x 60, covering -60..60 in x and z), then 12 boxes of three
// quads each, then the backdrop: 3637 in all. Tile (i, k) is quad 60i + k. The move cases below
// name quads by these positions, so a change to the counts or the order here shifts what they
// move.
Layout MakeLayout() {
    Layout l;
    const auto quad = [&](TVector3 a, TVector3 b, TVector3 c, TVector3 d, std::int32_t t) {
        l.Corners.insert(l.Corners.end(), {a, b, c, d});
        l.Textures.push_back(t);
    };
    for (int i = 0; i < 60; ++i)
        for (int k = 0; k < 60; ++k) {
            const float x = 2.0f * i - 60, z = 2.0f * k - 60;
            // Textures change in patches of 4 x 4 tiles, 8 units on a side, and cycle through 0 to
            // 2. Tile (5, 9) gets (1 + 2) % 3 = 0. Neighbouring patches differ, so one chunk can
            // hold several texture runs.
            quad(V(x, 0, z), V(x + 2, 0, z), V(x + 2, 0, z + 2), V(x, 0, z + 2), (i / 4 + k / 4) % 3);
        }
    for (int b = 0; b < 12; ++b) {
        // Boxes stand in four columns and three rows, with x from -20, -10, 0 or 10 and z from
        // -18, -6 or 6. At 8 wide they leave gaps of 2 in x and 4 in z. Each has a top and the two
        // sides that face along z.
        const float x = 10.0f * (b % 4) - 20, z = 12.0f * (b / 4) - 18, s = 8;
        quad(V(x, s, z), V(x + s, s, z), V(x + s, s, z + s), V(x, s, z + s), 5);
        quad(V(x, 0, z), V(x, s, z), V(x + s, s, z), V(x + s, 0, z), 6);
        quad(V(x, 0, z + s), V(x + s, 0, z + s), V(x + s, s, z + s), V(x, s, z + s), 6);
    }
    // 10000 units wide against a floor of 120, this quad also sets the world's box: its z of -200
    // is the lowest in the layout.
    quad(V(-5000, -50, -200), V(5000, -50, -200), V(5000, 5000, -200), V(-5000, 5000, -200), 7);
    return l;
}

// Quads are appended in layout order, so quad q of the store is quad q of the layout. Setting
// ObjectCount to zero makes the first AddQuad start the object afresh. Derivation comes before the
// chunks, which are built from the derived object.
void Fill(TRender& store, const Layout& l) {
    store.ObjectCount = 0;
    for (std::size_t q = 0; q < l.Textures.size(); ++q)
        AddQuad(store, l.Corners[4 * q], l.Corners[4 * q + 1], l.Corners[4 * q + 2], l.Corners[4 * q + 3],
                l.Textures[q], 1);
    DeriveMesh(store);
    BuildWorldChunks(store.Objects[0]);
}

// Comparing bytes is stricter than ==: 0.0 and -0.0 differ, while a NaN matches a NaN with the
// same bits. A patch that is off by one rounding step fails here.
bool SameBits(const TVector3& a, const TVector3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Sizes are asserted before the loops that index both worlds, so a mismatch ends the comparison
// instead of reading past an end. A failed ASSERT returns from this helper but not from the test
// that called it.
void ExpectSameWorld(const TRender& patched, const TRender& fresh) {
    const TObj &p = patched.Objects[0], &f = fresh.Objects[0];
    ASSERT_EQ(p.Vertices.size(), f.Vertices.size());
    // Frames are derived when asked for: asked of both, they agree.
    TObj patchedCopy = p, freshCopy = f;
    const std::vector<TVertexFrame>& pf = VertexFramesOf(patchedCopy);
    const std::vector<TVertexFrame>& ff = VertexFramesOf(freshCopy);
    ASSERT_EQ(pf.size(), p.Vertices.size());
    ASSERT_EQ(ff.size(), f.Vertices.size());
    for (std::size_t i = 0; i < p.Vertices.size(); ++i) {
        ASSERT_TRUE(SameBits(p.Vertices[i], f.Vertices[i])) << i;
        ASSERT_TRUE(SameBits(pf[i].Normal, ff[i].Normal)) << i;
        ASSERT_TRUE(SameBits(pf[i].Tangent, ff[i].Tangent)) << i;
        ASSERT_TRUE(SameBits(pf[i].Position, ff[i].Position)) << i;
    }
    ASSERT_EQ(p.Planes.size(), f.Planes.size());
    for (std::size_t t = 0; t < p.Planes.size(); ++t) {
        ASSERT_TRUE(SameBits(p.Planes[t].Normal, f.Planes[t].Normal)) << t;
        ASSERT_EQ(p.Planes[t].D, f.Planes[t].D) << t;
    }
    EXPECT_TRUE(SameBits(p.BoxMin, f.BoxMin));
    EXPECT_TRUE(SameBits(p.BoxMax, f.BoxMax));
    EXPECT_TRUE(SameBits(p.Centre, f.Centre));
    EXPECT_EQ(p.Radius, f.Radius);
    EXPECT_TRUE(SameBits(patched.BoxMin, fresh.BoxMin));
    EXPECT_TRUE(SameBits(patched.BoxMax, fresh.BoxMax));

    // Current chunks are a precondition for the comparison: MoveQuads has to leave them matching
    // the moved mesh without a call to BuildWorldChunks afterwards.
    ASSERT_TRUE(WorldChunksCurrent(p));
    EXPECT_EQ(p.Chunks.Indices, f.Chunks.Indices);
    ASSERT_EQ(p.Chunks.Chunks.size(), f.Chunks.Chunks.size());
    for (std::size_t c = 0; c < p.Chunks.Chunks.size(); ++c) {
        EXPECT_TRUE(SameBits(p.Chunks.Chunks[c].BoxMin, f.Chunks.Chunks[c].BoxMin)) << c;
        EXPECT_TRUE(SameBits(p.Chunks.Chunks[c].BoxMax, f.Chunks.Chunks[c].BoxMax)) << c;
        EXPECT_EQ(p.Chunks.Chunks[c].FirstRun, f.Chunks.Chunks[c].FirstRun) << c;
        EXPECT_EQ(p.Chunks.Chunks[c].RunCount, f.Chunks.Chunks[c].RunCount) << c;
    }
    ASSERT_EQ(p.Chunks.Runs.size(), f.Chunks.Runs.size());
    for (std::size_t r = 0; r < p.Chunks.Runs.size(); ++r) {
        EXPECT_EQ(p.Chunks.Runs[r].Texture, f.Chunks.Runs[r].Texture) << r;
        EXPECT_EQ(p.Chunks.Runs[r].FirstTriangle, f.Chunks.Runs[r].FirstTriangle) << r;
        EXPECT_EQ(p.Chunks.Runs[r].TriangleCount, f.Chunks.Runs[r].TriangleCount) << r;
    }

    // The grid's cells may be numbered otherwise; what it answers may not differ.
    ASSERT_NE(p.Grid.TriangleCount, 0u);
    EXPECT_EQ(p.Grid.Wide, f.Grid.Wide);
    // The fixed seed repeats the same points on each run. They range 10 units past the floor's
    // edge and from below the floor to well above the boxes' tops at 8, so some queries meet empty
    // space.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-70, 70), height(-2, 20);
    std::vector<std::uint32_t> a(GridQueryCapacity), b(GridQueryCapacity);
    for (int i = 0; i < 4000; ++i) {
        const TVector3 point = V(pos(rng), height(rng), pos(rng));
        // A third of the queries use twice the reach, which takes in more of the grid and returns
        // longer lists.
        const float reach = i % 3 == 0 ? 9.0f : 4.5f;
        const std::int64_t na =
            QueryCollisionGrid(p.Grid, p.Vertices, p.Triangles, point, reach, 0, a.data());
        const std::int64_t nb =
            QueryCollisionGrid(f.Grid, f.Vertices, f.Triangles, point, reach, 0, b.data());
        // Equal counts come first, then equal entries in the same order. The order of the answer
        // is therefore part of what a patched grid must keep, not just the set of triangles.
        ASSERT_EQ(na, nb) << point.x << " " << point.y << " " << point.z;
        for (std::int64_t k = 0; k < na; ++k)
            ASSERT_EQ(a[static_cast<std::size_t>(k)], b[static_cast<std::size_t>(k)]);
    }
}

// The move is given in whole quads: Count quads from FirstQuad on, each corner shifted by Delta.
struct MoveCase {
    const char* Name;
    std::uint32_t FirstQuad, Count;
    TVector3 Delta;
};

// GoogleTest finds this overload by argument lookup and shows the name when a case fails; without
// it the parameter would be printed as raw bytes.
void PrintTo(const MoveCase& c, std::ostream* out) {
    *out << c.Name;
}

class MoveQuadsMatchesAFreshDerivation : public ::testing::TestWithParam<MoveCase> {};

// The same move is made twice: in place on a derived store, and in the layout from which a second
// store is derived. MoveQuads takes the corners' new positions, not the offset, so both stores
// receive identical floats and can be compared bit for bit.
TEST_P(MoveQuadsMatchesAFreshDerivation, InEveryDerivedPart) {
    const MoveCase& c = GetParam();
    Layout layout = MakeLayout();
    TRender patched;
    Fill(patched, layout);
    std::vector<TVector3> moved;
    // For the first box, FirstQuad 3600 and Count 3 give corners 14400 to 14411.
    for (std::uint32_t i = 4 * c.FirstQuad; i < 4 * (c.FirstQuad + c.Count); ++i) {
        const TVector3 p = layout.Corners[i];
        layout.Corners[i] = V(p.x + c.Delta.x, p.y + c.Delta.y, p.z + c.Delta.z);
        moved.push_back(layout.Corners[i]);
    }
    ASSERT_TRUE(MoveQuads(patched, c.FirstQuad, moved));
    TRender fresh;
    Fill(fresh, layout);
    ExpectSameWorld(patched, fresh);
}

// The 60 x 60 floor tiles come first, so the boxes are quads 3600 to 3635 and the backdrop is
// 3636.
const std::uint32_t Boxes = 3600; // the first box quad; three per box
// The cases differ in what the move disturbs. Tiles 100 to 139 run across two columns and hold all
// three floor textures. The backdrop going from z -200 to -150 makes the world's box shrink, which
// growing the old box could not give. Tile 0 shifted by 2 lands exactly on tile 60.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveQuadsMatchesAFreshDerivation,
    ::testing::Values(MoveCase{"a box one step within its chunk", Boxes, 3, {1, 0, 0}},
                      MoveCase{"a box into other chunks and cells", Boxes + 3, 3, {70, 0, -45}},
                      MoveCase{"a box up off the floor", Boxes + 6, 3, {0, 16, 0}},
                      MoveCase{"two boxes at once, past the world's edge", Boxes + 9, 6, {-200, 3, 0}},
                      MoveCase{"floor tiles of several textures", 100, 40, {0.5f, -0.25f, 8}},
                      MoveCase{"the backdrop, a wide triangle pair", 3636, 1, {0, 0, 50}},
                      MoveCase{"a tile to where another lies", 0, 1, {2, 0, 0}},
                      MoveCase{"nothing moved", 5, 1, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) {
        std::string name;
        for (const char* p = info.param.Name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(MoveQuads, MovingBackGivesTheOriginalAndBadRangesChangeNothing) {
    const Layout layout = MakeLayout();
    TRender patched, fresh;
    Fill(patched, layout);
    Fill(fresh, layout);
    std::vector<TVector3> away(layout.Corners.begin() + 4 * Boxes, layout.Corners.begin() + 4 * (Boxes + 3));
    for (TVector3& p : away)
        p = V(p.x + 40, p.y, p.z + 40);
    ASSERT_TRUE(MoveQuads(patched, Boxes, away));
    // The original corners are handed back, not the moved ones less 40, so rounding cannot leave a
    // difference.
    const std::vector<TVector3> back(layout.Corners.begin() + 4 * Boxes,
                                     layout.Corners.begin() + 4 * (Boxes + 3));
    ASSERT_TRUE(MoveQuads(patched, Boxes, back));
    ExpectSameWorld(patched, fresh);

    // Eight corners are two quads, 3636 and 3637, and the store ends at 3636. The first quad would
    // fit, so this also shows that a range is refused whole.
    EXPECT_FALSE(MoveQuads(patched, 3636, std::vector<TVector3>(8))) << "past the last quad";
    EXPECT_FALSE(MoveQuads(patched, 0, std::vector<TVector3>(3))) << "not whole quads";
    TRender empty;
    EXPECT_FALSE(MoveQuads(empty, 0, std::vector<TVector3>(4)));
    // The refused calls carried corners at the origin; had any been stored, this second comparison
    // would find it.
    ExpectSameWorld(patched, fresh);
}

// Each ray is tested against two stacked quads, at y 0 and y 5, that both face up. A downward ray
// can hit them and an upward one passes through.
TEST(RayPick, TheNearestFrontFaceAndNothingThroughTheBack) {
    TRender store;
    // A floor seen from above (front up) and, nearer the eye, a ceiling whose front faces up too:
    // from below the ceiling is a back face and the ray sees through it.
    AddQuad(store, V(-10, 0, -10), V(10, 0, -10), V(10, 0, 10), V(-10, 0, 10), 0, 1);
    AddQuad(store, V(-10, 5, -10), V(10, 5, -10), V(10, 5, 10), V(-10, 5, 10), 0, 1);
    DeriveMesh(store);
    const TObj& obj = store.Objects[0];
    ASSERT_GT(obj.Planes[0].Normal.y, 0) << "the floor's front faces up";
    double distance = 0;
    struct Case {
        const char* Name;
        TVector3 Origin, Direction;
        std::int64_t Quad; // -1: nothing
        double Distance;
    };
    // Distance counts lengths of the direction vector, which need not be a unit: from y 3 with
    // direction (0, -2, 0) the floor is at 3 / 2 = 1.5. The ray at (10, 10) runs through a corner
    // that both triangles of the quad share, and either one counts as quad 1.
    for (const Case& c : {Case{"from above: the upper quad", V(1, 20, 1), V(0, -1, 0), 1, 15},
                          Case{"between them: the floor", V(1, 3, 1), V(0, -2, 0), 0, 1.5},
                          Case{"from below, looking up: both are back faces", V(1, -3, 1), V(0, 1, 0), -1, 0},
                          Case{"beside the quads", V(30, 20, 1), V(0, -1, 0), -1, 0},
                          Case{"on a shared edge counts", V(10, 20, 10), V(0, -1, 0), 1, 15},
                          Case{"looking away", V(1, 20, 1), V(0, 1, 0), -1, 0}}) {
        const std::int64_t hit = FirstTriangleHit(obj, c.Origin, c.Direction, distance);
        // A quad is two consecutive triangles, so half the triangle's index is the quad: triangles
        // 2 and 3 belong to quad 1. Any negative result means no hit, and the distance is then not
        // looked at.
        EXPECT_EQ(hit < 0 ? -1 : hit / 2, c.Quad) << c.Name;
        if (c.Quad >= 0) {
            EXPECT_NEAR(distance, c.Distance, 1e-9) << c.Name;
        }
    }
}
} // namespace

namespace {
// Both stores hold the same mesh, and emptying one's chunks leaves FirstTriangleHit without them
// there. Triangle and distance must match exactly, so chunks may speed up the search but not
// change which of several hits wins.
TEST(RayPick, ChunksGiveTheSameHitsAsAPlainScan) {
    TRender chunked, plain;
    Fill(chunked, MakeLayout());
    Fill(plain, MakeLayout());
    plain.Objects[0].Chunks = TWorldChunks{};
    ASSERT_TRUE(WorldChunksCurrent(chunked.Objects[0]));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-80, 80), height(0.5f, 30), dir(-1, 1);
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        const TVector3 origin = V(pos(rng), height(rng), pos(rng));
        // The shift of -0.3 puts the vertical part in -1.3..0.7, so more rays head down to the
        // floor than up past it.
        const TVector3 direction = V(dir(rng), dir(rng) - 0.3f, dir(rng));
        double a = 0, b = 0;
        const std::int64_t ha = FirstTriangleHit(chunked.Objects[0], origin, direction, a);
        const std::int64_t hb = FirstTriangleHit(plain.Objects[0], origin, direction, b);
        ASSERT_EQ(ha, hb) << i;
        if (ha >= 0) {
            ASSERT_EQ(a, b);
            ++hits;
        }
    }
    // Without a minimum number of hits the test could pass on rays that all miss.
    EXPECT_GT(hits, 500) << "many rays meet the floor or a box";
}
} // namespace
