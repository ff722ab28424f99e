// Sphere collision: the one-sided floor cases, the inside test, large floors without holes, and
// agreement of the grid-driven queries with the plain scan over many random spheres and worlds.
#include "geometry/Collision.h"

#include "common/LoadThreads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace {
TVector3 V(float x, float y, float z) {
    return MakeVector(x, y, z);
}

// Compares bytes, which is stricter than ==: 0 and -0 differ, and a NaN equals itself if its bits
// match.
bool SameBits(const TVector3& a, const TVector3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A 10 by 10 floor at height 0 whose corner order makes it face up. DeriveMesh runs after the last
// quad because the queries work on what it derives from the finished mesh.
TRender FloorQuad() {
    TRender store;
    AddQuad(store, V(0, 0, 0), V(10, 0, 0), V(10, 0, 10), V(0, 0, 10), 0, 1);
    DeriveMesh(store);
    return store;
}

TEST(Collision, FloorQuadCases) {
    struct Case {
        const char* name;
        TVector3 position, offset;
        bool touches;
        // Where the sphere ends up; without a touch this is the starting position.
        TVector3 slidTo;
    };
    // The radius is 4, so a centre at height 3 is pushed up to 4, and one exactly at 4 does not
    // touch. Beyond an edge only half the radius reaches: 1.5 outside touches, 2.5 does not. The
    // offset moves the floor to x from 5 to 15, which puts 16.5 and 17.5 at the same two
    // distances. From below nothing touches.
    const Case cases[] = {
        {"sunk 1 into the floor", {2, 3, 7}, {}, true, {2, 4, 7}},
        {"exactly R above", {2, 4, 7}, {}, false, {2, 4, 7}},
        {"below: one-sided", {2, -3, 7}, {}, false, {2, -3, 7}},
        {"2.5 beyond an edge", {12.5f, 1, 5}, {}, false, {12.5f, 1, 5}},
        {"1.5 beyond an edge", {11.5f, 1, 5}, {}, true, {11.5f, 4, 5}},
        {"over a corner", {0, 1, 0}, {}, true, {0, 4, 0}},
        {"over the diagonal", {5, 1, 5}, {}, true, {5, 4, 5}},
        {"offset floor, 1.5 beyond its edge", {16.5f, 1, 5}, {5, 0, 0}, true, {16.5f, 4, 5}},
        {"offset floor, 2.5 beyond its edge", {17.5f, 1, 5}, {5, 0, 0}, false, {17.5f, 1, 5}},
        {"offset floor, sunk at its far side", {14, 2, 5}, {5, 0, 0}, true, {14, 4, 5}},
    };
    const TRender store = FloorQuad();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SphereContact(store, c.position, c.offset, 4), c.touches);
        // SlideSphere moves the position it is given, so it works on a copy. It must agree with
        // SphereContact on whether there is a touch.
        TVector3 position = c.position;
        EXPECT_EQ(SlideSphere(store, position, c.offset, 4), c.touches);
        EXPECT_FLOAT_EQ(position.x, c.slidTo.x);
        EXPECT_FLOAT_EQ(position.y, c.slidTo.y);
        EXPECT_FLOAT_EQ(position.z, c.slidTo.z);
    }

    // A store without objects must answer no and leave the position bit for bit as it was.
    TRender empty;
    TVector3 position = V(2, 3, 7);
    EXPECT_FALSE(SlideSphere(empty, position, {}, 4));
    EXPECT_FALSE(SphereContact(empty, position, {}, 4));
    EXPECT_TRUE(SameBits(position, V(2, 3, 7)));
}

TEST(Collision, InsideTestByEdgeSides) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TVector3 a = V(0, 0, 0), b = V(10, 0, 0), c = V(10, 0, 10);
    // A large triangle: half of a 400-unit floor quad, split along x = z.
    const TVector3 A = V(-200, 0, -200), B = V(200, 0, -200), C = V(200, 0, 200);
    struct Case {
        const char* Name;
        TVector3 P, A, B, C;
        bool Inside;
    };
    // Points on an edge or corner count as inside. That closes the seam between neighbours: (5, 0,
    // 5) lies on the shared diagonal and belongs to both triangles. The large triangle is the half
    // where x is at least z, so (10, 0, 9.999) is in and (9.999, 0, 10) is out. Height is ignored,
    // as the point is judged by its projection. A NaN or a triangle without area gives false.
    const Case cases[] = {
        {"inside", V(7, 0, 3), a, b, c, true},
        {"inside, other winding", V(7, 0, 3), a, c, b, true},
        {"on the edge ca", V(5, 0, 5), a, b, c, true},
        {"on the same edge of the neighbour", V(5, 0, 5), a, c, V(0, 0, 10), true},
        {"on the edge ab", V(4, 0, 0), a, b, c, true},
        {"at a corner", a, a, b, c, true},
        {"at another corner", c, a, b, c, true},
        {"beyond the edge ca", V(3, 0, 7), a, b, c, false},
        {"beyond the edge ab", V(4, 0, -0.001f), a, b, c, false},
        {"beyond the edge bc", V(10.001f, 0, 5), a, b, c, false},
        {"beyond a corner, in line with an edge", V(11, 0, 0), a, b, c, false},
        {"above the plane: judged where it projects", V(7, 5, 3), a, b, c, true},
        {"a hair inside the long diagonal", V(10, 0, 9.999f), A, B, C, true},
        {"a hair outside the long diagonal", V(9.999f, 0, 10), A, B, C, false},
        {"on the long diagonal", V(37.25f, 0, 37.25f), A, B, C, true},
        {"near a far corner of the large triangle", V(199.99f, 0, 199.98f), A, B, C, true},
        {"NaN point", V(nan, 0, 3), a, b, c, false},
        {"no area: collinear corners", V(5, 0, 0), a, b, V(20, 0, 0), false},
        {"no area: one point", a, a, a, a, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(PointInTriangle(k.P, k.A, k.B, k.C), k.Inside) << k.Name;

    // The edge half of the touch test uses R / 2.
    EXPECT_TRUE(SphereTouchesTriangle(a, b, c, V(11.9f, 0, 5), 4));
    // At x = 12 the centre is exactly R / 2 = 2 beyond the edge at x = 10, and the limit itself
    // does not touch.
    EXPECT_FALSE(SphereTouchesTriangle(a, b, c, V(12, 0, 5), 4));
    EXPECT_TRUE(SphereTouchesTriangle(a, b, c, a, 4));
}

// One big quad facing up, as hand-made maps build floors: the ground probe of a viewer resting
// on it touches everywhere, on the diagonal and along the edges too.
TEST(Collision, LargeFloorQuadsHaveNoHoles) {
    // Both floors are walked in 800 steps a side, 801 points with the far edge. Steps of 0.5 and
    // 1.25 add up without rounding, so the walk meets the edges and the diagonal x = z exactly,
    // where a gap between the two triangles would show.
    const struct { float Size, Step; } floors[] = {{400, 0.5f}, {1000, 1.25f}};
    for (const auto& f : floors) {
        const float half = f.Size / 2;
        TRender store;
        AddQuad(store, V(-half, 0, -half), V(half, 0, -half), V(half, 0, half), V(-half, 0, half), 0, 1);
        DeriveMesh(store);
        long misses = 0, points = 0;
        std::string first;
        for (float x = -half; x <= half; x += f.Step)
            for (float z = -half; z <= half; z += f.Step) {
                ++points;
                // A viewer centre 4 above the floor and its probe 0.15 lower.
                if (SphereContact(store, V(x, 4 - 0.15f, z), {}, 4)) continue;
                // Misses are counted and only the first is kept, so a hole gives one message
                // rather than one for each of many thousand points.
                if (misses++ == 0) first = std::to_string(x) + ", " + std::to_string(z);
            }
        EXPECT_EQ(misses, 0) << f.Size << "-unit floor: " << misses << " of " << points
                             << " points missed, the first at " << first;
    }
}

TEST(Collision, NonFiniteAndDegenerateInputsNeverTouch) {
    TRender store = FloorQuad();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN and infinity in a coordinate must give no touch and no push, rather than spread into the
    // position.
    for (TVector3 p : {V(nan, 1, 1), V(inf, 1, 1), V(2, -inf, 7)}) {
        EXPECT_FALSE(SphereContact(store, p, {}, 4));
        EXPECT_FALSE(SlideSphere(store, p, {}, 4));
    }
    TRender line;
    // All four corners lie on the x axis, so neither triangle has an area or a usable normal. The
    // sphere half a unit above must still not touch.
    AddQuad(line, V(0, 0, 0), V(5, 0, 0), V(10, 0, 0), V(2, 0, 0), 0, 1);
    DeriveMesh(line);
    EXPECT_FALSE(SphereContact(line, V(3, 0.5f, 0), {}, 4));
}

// ---- The grid against the scan ----

using World = std::function<void(TRender&, std::mt19937&)>;

void Quad(TRender& store, TVector3 a, TVector3 b, TVector3 c, TVector3 d) {
    AddQuad(store, a, b, c, d, 0, 1);
}

// Floors on three storeys, tiles of random size, both windings so some face down.
void Floors(TRender& store, std::mt19937& rng) {
    // Tiles stand 12 apart and are smaller than 12, so they leave gaps and do not overlap. The
    // storeys are at heights 0, 9 and 18.
    std::uniform_real_distribution<float> size(1, 12);
    for (int level = 0; level < 3; ++level)
        for (float x = -60; x < 60; x += 12)
            for (float z = -60; z < 60; z += 12) {
                const float y = level * 9.0f, s = size(rng);
                // About one tile in five has its second and fourth corners swapped, which turns it
                // face down; the one-sided test then has to ignore it from above.
                if (rng() % 5 == 0)
                    Quad(store, V(x, y, z), V(x, y, z + s), V(x + s, y, z + s), V(x + s, y, z));
                else
                    Quad(store, V(x, y, z), V(x + s, y, z), V(x + s, y, z + s), V(x, y, z + s));
            }
}

// Upright walls of random length, height and heading.
void Walls(TRender& store, std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-50, 50), length(1, 30), height(1, 15), angle(0, 6.2831853f);
    for (int i = 0; i < 300; ++i) {
        const float x = pos(rng), z = pos(rng), l = length(rng), h = height(rng), a = angle(rng);
        const float dx = std::cos(a) * l, dz = std::sin(a) * l;
        Quad(store, V(x, 0, z), V(x, h, z), V(x + dx, h, z + dz), V(x + dx, 0, z + dz));
    }
}

// Flights of stairs: treads facing up, risers facing the climber, plus a floor.
void Stairs(TRender& store, std::mt19937& rng) {
    std::uniform_real_distribution<float> rise(0.2f, 2.5f), run(0.5f, 4), width(3, 10);
    Quad(store, V(-80, 0, -80), V(80, 0, -80), V(80, 0, 80), V(-80, 0, 80));
    for (int flight = 0; flight < 8; ++flight) {
        // Flights start 18 apart and are less than 10 wide, so they stay clear of each other.
        float x = -70.0f + flight * 18, y = 0, z = -40;
        const float w = width(rng);
        for (int step = 0; step < 20; ++step) {
            const float r = rise(rng), d = run(rng);
            // The riser goes up from the current height, then the tread runs back from its top.
            // Moving y and z on by the same r and d starts the next riser at the back of this
            // tread, without a gap.
            Quad(store, V(x, y, z), V(x, y + r, z), V(x + w, y + r, z), V(x + w, y, z));
            Quad(store, V(x, y + r, z), V(x, y + r, z + d), V(x + w, y + r, z + d), V(x + w, y + r, z));
            y += r;
            z += d;
        }
    }
}

// Dense soup: random quads of every size packed into a small box, degenerate ones and a few
// huge ones included, so cells overflow and the wide list is used.
void Soup(TRender& store, std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-12, 12), small(-3, 3), huge(-400, 400);
    for (int i = 0; i < 3000; ++i) {
        const TVector3 a = V(pos(rng), pos(rng), pos(rng));
        auto near = [&] { return VectorAdd(a, V(small(rng), small(rng), small(rng))); };
        // Over 3000 quads this gives 31 huge ones, counting i = 0. The next branch gives 33 whose
        // corners lie on one line, so they have no area.
        if (i % 97 == 0)
            Quad(store, a, V(huge(rng), huge(rng), huge(rng)), V(huge(rng), huge(rng), huge(rng)), near());
        else if (i % 89 == 0)
            Quad(store, a, VectorAdd(a, V(1, 1, 1)), VectorAdd(a, V(2, 2, 2)), VectorAdd(a, V(3, 3, 3)));
        else
            Quad(store, a, near(), near(), near());
    }
}

// The same floors and walls far from the origin, where float spacing is coarse.
void FarAway(TRender& store, std::mt19937& rng) {
    TRender local;
    Floors(local, rng);
    Walls(local, rng);
    const TObj& obj = local.Objects[0];
    // At 30000 neighbouring floats are about 0.002 apart, and at 45000 about 0.004, so the shifted
    // corners are rounded and tiles and walls become slightly uneven.
    const TVector3 shift = V(30000, -2000, 45000);
    // Relies on each quad having added four vertices in corner order, so every group of four can
    // be passed on as one quad with its winding kept.
    for (std::uint32_t v = 0; v < obj.VertexCount; v += 4)
        Quad(store, VectorAdd(obj.Vertices[v], shift), VectorAdd(obj.Vertices[v + 1], shift),
             VectorAdd(obj.Vertices[v + 2], shift), VectorAdd(obj.Vertices[v + 3], shift));
}

// Counts how many spheres touched and how many were pushed, so the caller can tell that the
// comparison met real contacts.
struct Tally {
    int Touches = 0, Pushes = 0;
};

// Spheres in and around the world's box; many are put just under R from a random triangle's
// plane so the edge and inside cases are all exercised. Radii mostly the viewer's 4.
void CompareQueries(const TRender& store, std::mt19937& rng, int spheres, const TVector3& offset,
                    Tally& tally) {
    const TObj& obj = store.Objects[0];
    const TVector3 lo = obj.BoxMin, hi = obj.BoxMax;
    std::uniform_real_distribution<float> unit(0, 1), jitter(-6, 6);
    // The upper bound is included, hence the - 1. The mesh must have at least one triangle, or the
    // bound would wrap around.
    std::uniform_int_distribution<std::uint32_t> pick(0, obj.TriangleCount - 1);
    for (int i = 0; i < spheres; ++i) {
        // One sphere in four has a radius from 0.5 up to 12.5. These have even i, so the spheres
        // placed at triangles below always use 4.
        const float R = (i % 4 == 0) ? 0.5f + 12 * unit(rng) : 4.0f;
        TVector3 local;
        // Even spheres are spread over the whole box, with 5 units added below and above it, so
        // some miss the mesh entirely.
        if (i % 2 == 0) {
            local = V(lo.x + (hi.x - lo.x) * unit(rng), lo.y - 5 + (hi.y - lo.y + 10) * unit(rng),
                      lo.z + (hi.z - lo.z) * unit(rng));
        } else {
            const std::uint32_t t = pick(rng);
            const TTriangle& tri = obj.Triangles[t];
            const TVector3 centroid =
                VectorScale(VectorAdd(VectorAdd(obj.Vertices[tri.First], obj.Vertices[tri.Second]),
                                      obj.Vertices[tri.Third]),
                            1.0f / 3);
            const TVector3 along = V(jitter(rng), jitter(rng), jitter(rng));
            // Starts at the triangle's centre, shifts by up to 6 on each axis and then moves out
            // along the normal by less than R. That leaves many spheres near enough to touch, some
            // over the face and some beyond an edge.
            local = VectorAdd(VectorAdd(centroid, along), VectorScale(obj.Planes[t].Normal, R * unit(rng)));
        }
        // So far the point is in the mesh's own coordinates. The queries place the mesh at the
        // offset, so the sphere has to move with it.
        const TVector3 position = VectorAdd(local, offset);
        SCOPED_TRACE(::testing::Message() << "sphere " << i << " at (" << position.x << ", " << position.y
                                          << ", " << position.z << ") R " << R);

        // The scan is the reference here: it answers without the grid, so a triangle the grid
        // fails to offer shows as a difference.
        const bool contact = SphereContactScan(store, position, offset, R);
        ASSERT_EQ(SphereContact(store, position, offset, R), contact);
        TVector3 scanned = position, indexed = position;
        const bool pushed = SlideSphereScan(store, scanned, offset, R);
        ASSERT_EQ(SlideSphere(store, indexed, offset, R), pushed);
        // Equal bits, not just close values: each push starts from where the last one ended, so a
        // skipped triangle or another order could show in the final position.
        ASSERT_TRUE(SameBits(indexed, scanned));
        tally.Touches += contact;
        tally.Pushes += pushed;
    }
}

TEST(Collision, GridQueriesAgreeWithTheScanExactly) {
    const struct {
        const char* name;
        World build;
    } worlds[] = {
        {"floors", Floors}, {"walls", Walls}, {"stairs", Stairs}, {"soup", Soup}, {"far away", FarAway}};
    // A fixed seed makes a failure repeatable. The worlds share the generator, so adding or moving
    // one changes the random numbers of those after it.
    std::mt19937 rng(20240611);
    for (const auto& world : worlds) {
        SCOPED_TRACE(world.name);
        TRender store;
        world.build(store, rng);
        DeriveMesh(store);
        // Without a grid the comparison would say nothing about the grid queries.
        ASSERT_NE(store.Objects[0].Grid.TriangleCount, 0u) << "the grid was not built";
        Tally tally;
        CompareQueries(store, rng, 3000, V(0, 0, 0), tally);
        // A second round with the mesh moved checks that both ways apply the offset alike.
        CompareQueries(store, rng, 500, V(-7.5f, 3.25f, 120), tally);
        // The comparison means something only if plenty of spheres touch and slide.
        EXPECT_GT(tally.Touches, 500);
        EXPECT_GT(tally.Pushes, 500);
    }
}

// A big mesh's cells are numbered in two halves side by side and the halves joined: the grid
// must be, byte for byte, the one a single pass over all triangles builds.
TEST(Collision, GridBuiltInTwoHalvesIsTheOnePassGrid) {
    std::mt19937 rng(99);
    TRender store;
    // Each round adds 3000 soup quads and 600 far ones until the mesh is big enough. The empty
    // check must come first, because the store has no object before its first quad.
    while (store.Objects.empty() || store.Objects[0].TriangleCount < 70000) {
        Soup(store, rng);
        FarAway(store, rng);
    }
    const TObj& obj = store.Objects[0];
    TCollisionGrid grids[2];
    for (const unsigned threads : {1u, 2u}) {
        LoadThreads().Threads = threads;
        // Called directly on the same vertices and triangles, so the thread count is the only
        // difference. One thread fills grids[0], two fill grids[1].
        BuildCollisionGrid(grids[threads - 1], obj.Vertices, obj.Triangles, obj.TriangleCount, GridCellSize);
    }
    // Restored before the first ASSERT, which could leave the test and pass the changed setting on
    // to later ones.
    ResetLoadThreads();
    const TCollisionGrid &one = grids[0], &two = grids[1];
    // Both the wide list and the cells must be well filled, or equal but nearly empty grids would
    // pass.
    ASSERT_FALSE(one.Wide.empty()) << "the soup's huge quads are too wide for cells";
    ASSERT_GT(one.CellStarts.size(), 1000u);
    EXPECT_EQ(two.TriangleCount, one.TriangleCount);
    // A plain == inside EXPECT_TRUE prints the name of the differing part instead of dumping large
    // arrays.
    EXPECT_TRUE(two.SlotKeys == one.SlotKeys) << "SlotKeys";
    EXPECT_TRUE(two.SlotCells == one.SlotCells) << "SlotCells";
    EXPECT_TRUE(two.CellStarts == one.CellStarts) << "CellStarts";
    EXPECT_TRUE(two.Entries == one.Entries) << "Entries";
    EXPECT_TRUE(two.Wide == one.Wide) << "Wide";
}

TEST(Collision, GridNarrowsAViewerQueryToNearbyTriangles) {
    std::mt19937 rng(7);
    TRender store;
    Floors(store, rng);
    DeriveMesh(store);
    const TObj& obj = store.Objects[0];
    std::uint32_t candidates[GridQueryCapacity];
    const std::int64_t count =
        QueryCollisionGrid(obj.Grid, obj.Vertices, obj.Triangles, V(1, 4, 1), 5.0f, 0, candidates);
    // At least one candidate is also needed because candidates[0] is read below.
    ASSERT_GE(count, 1);
    // The floors have 300 tiles, so fewer than 20 candidates shows that the grid leaves out nearly
    // all of them.
    EXPECT_LT(count, 20);
    // Strictly rising indices mean sorted and without duplicates, even for a triangle that lies in
    // several cells.
    for (std::int64_t i = 1; i < count; ++i)
        EXPECT_LT(candidates[i - 1], candidates[i]);
    // Asking from a later triangle drops the earlier ones.
    const std::int64_t later = QueryCollisionGrid(obj.Grid, obj.Vertices, obj.Triangles, V(1, 4, 1), 5.0f,
                                                  candidates[0] + 1, candidates);
    // The second query starts one past the first candidate, so exactly that one is missing.
    EXPECT_EQ(later, count - 1);
}
} // namespace
