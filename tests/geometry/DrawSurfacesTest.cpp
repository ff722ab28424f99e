// The world's drawing surfaces: which quads merge and which stay as stored, every quad drawn by
// exactly one surface with its own texture mapping, no drawn vertex left in the middle of another
// drawn edge, and an edit's update agreeing with a fresh build.
#include "geometry/MeshPatch.h"
#include "geometry/MeshStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>

namespace {
TVector3 V(float x, float y, float z) {
    return MakeVector(x, y, z);
}

// A floor tile of side s at (x, y, z), seen from above, as the generator stores floors.
void Tile(TRender& store, float x, float y, float z, float s, std::int32_t texture, float extent = 1) {
    AddQuad(store, V(x, y, z + s), V(x, y, z), V(x + s, y, z), V(x + s, y, z + s), texture, extent);
}

// A field of n x n tiles of side s from (x0, z0); texture and height chosen per tile.
void Field(
    TRender& store, int n, float s, float x0, float z0, const std::function<std::int32_t(int, int)>& texture,
    const std::function<float(int, int)>& height = [](int, int) { return 0.0f; }) {
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            Tile(store, x0 + s * i, height(i, k), z0 + s * k, s, texture(i, k));
}

TRender Derived(TRender store) {
    DeriveWorldMesh(store);
    return store;
}

std::size_t SurfaceCount(const TObj& obj) {
    std::size_t n = 0;
    for (const TSurfaceChunk& c : obj.Surfaces.Chunks)
        n += c.Surfaces.size();
    return n;
}

// Every quad of the object belongs to exactly one surface.
void ExpectEveryQuadOnce(const TObj& obj) {
    std::vector<int> seen(obj.QuadTextures.size(), 0);
    for (const TSurfaceChunk& c : obj.Surfaces.Chunks)
        for (const TDrawSurface& s : c.Surfaces)
            for (std::uint32_t i = s.FirstQuad; i < s.FirstQuad + s.QuadCount; ++i) {
                ASSERT_LT(c.Quads[i], seen.size());
                ++seen[c.Quads[i]];
                EXPECT_EQ(obj.QuadTextures[c.Quads[i]], s.Texture);
            }
    for (std::size_t q = 0; q < seen.size(); ++q)
        EXPECT_EQ(seen[q], 1) << "quad " << q;
}

struct DrawnTriangle {
    TVector3 P[3];
    TTexCoord T[3];
};

std::vector<DrawnTriangle> Drawn(const TObj& obj) {
    std::vector<DrawnTriangle> out;
    for (const TSurfaceChunk& c : obj.Surfaces.Chunks)
        for (std::size_t i = 0; i < c.Indices.size(); i += 3) {
            DrawnTriangle t;
            for (int k = 0; k < 3; ++k)
                t.P[k] = c.Vertices[c.Indices[i + k]], t.T[k] = c.TexCoords[c.Indices[i + k]];
            out.push_back(t);
        }
    return out;
}

// Drawn vertices lying strictly inside a drawn triangle's edge: where a crack can open.
std::size_t TJunctions(const std::vector<DrawnTriangle>& triangles) {
    std::set<std::tuple<float, float, float>> points;
    for (const DrawnTriangle& t : triangles)
        for (const TVector3& p : t.P)
            points.emplace(p.x, p.y, p.z);
    std::size_t found = 0;
    for (const DrawnTriangle& t : triangles)
        for (int k = 0; k < 3; ++k) {
            const TVector3 a = t.P[k], b = t.P[(k + 1) % 3];
            const TVector3 d = VectorSub(b, a);
            const double length2 = double{d.x} * d.x + double{d.y} * d.y + double{d.z} * d.z;
            for (const auto& [x, y, z] : points) {
                const TVector3 ap = VectorSub(V(x, y, z), a);
                const double s = (double{ap.x} * d.x + double{ap.y} * d.y + double{ap.z} * d.z) / length2;
                if (!(s > 1e-6 && s < 1 - 1e-6)) continue;
                const double ex = ap.x - s * d.x, ey = ap.y - s * d.y, ez = ap.z - s * d.z;
                if (ex * ex + ey * ey + ez * ez < 1e-10 * length2) ++found;
            }
        }
    return found;
}

// The texture coordinates a drawn vertex has must be the ones its quad gives that point: u and
// v affine over each quad, up to whole numbers (the texture repeats).
void ExpectMappingKept(const TObj& obj) {
    for (const TSurfaceChunk& c : obj.Surfaces.Chunks)
        for (const TDrawSurface& s : c.Surfaces) {
            if (s.QuadCount < 2) continue;
            const std::uint32_t q = c.Quads[s.FirstQuad];
            // Quad q's corner p2 (index 4q + 1) and its u and v gradients from p3 and p1.
            const TVector3 p1 = obj.Vertices[4 * q], p2 = obj.Vertices[4 * q + 1],
                           p3 = obj.Vertices[4 * q + 2];
            const TTexCoord t1 = obj.TexCoords[4 * q], t2 = obj.TexCoords[4 * q + 1],
                            t3 = obj.TexCoords[4 * q + 2];
            const auto at = [&](const TVector3& p) {
                const TVector3 e1 = VectorSub(p3, p2), e2 = VectorSub(p1, p2), d = VectorSub(p, p2);
                const double a = DotProduct(d, e1) / DotProduct(e1, e1),
                             b = DotProduct(d, e2) / DotProduct(e2, e2);
                return std::make_pair(t2.U + a * (t3.U - t2.U) + b * (t1.U - t2.U),
                                      t2.V + a * (t3.V - t2.V) + b * (t1.V - t2.V));
            };
            for (int k = 0; k < 4; ++k) {
                const auto [u, v] = at(s.Corners[k]);
                EXPECT_NEAR(s.TexCoords[k].U - u, std::round(s.TexCoords[k].U - u), 1e-4);
                EXPECT_NEAR(s.TexCoords[k].V - v, std::round(s.TexCoords[k].V - v), 1e-4);
            }
        }
}

TEST(DrawSurfaces, ATiledFloorOfOneTextureIsOneRectangleOfTwoTriangles) {
    TRender store;
    Field(store, 8, 2, 0, 0, [](int, int) { return 3; });
    const TRender world = Derived(store);
    const TObj& obj = world.Objects[0];
    ASSERT_TRUE(DrawSurfacesCurrent(obj));
    ASSERT_EQ(SurfaceCount(obj), 1u);
    const TDrawSurface& s = obj.Surfaces.Chunks[0].Surfaces[0];
    EXPECT_EQ(s.QuadCount, 64u);
    EXPECT_EQ(obj.Surfaces.TriangleCount, 2u);
    // Seen from above, as the tiles face.
    EXPECT_NEAR(s.Normal.y, 1, 1e-6);
    std::set<std::pair<float, float>> corners;
    for (const TVector3& c : s.Corners)
        corners.emplace(c.x, c.z);
    EXPECT_EQ(corners, (std::set<std::pair<float, float>>{{0, 0}, {16, 0}, {0, 16}, {16, 16}}));
    ExpectEveryQuadOnce(obj);
    ExpectMappingKept(obj);
    // The drawn triangles turn the way the tiles' own do: seen from above, clockwise.
    for (const DrawnTriangle& t : Drawn(obj))
        EXPECT_GT(TriangleNormal(t.P[0], t.P[1], t.P[2]).y, 0.99f);
}

// Worlds where some quads must stay apart, with the number of surfaces they make.
struct ApartCase {
    const char* Name;
    std::function<void(TRender&)> Build;
    std::size_t Surfaces;
};

const ApartCase ApartCases[] = {
    {"two textures side by side",
     [](TRender& s) { Field(s, 4, 2, 0, 0, [](int i, int) { return i < 2 ? 1 : 2; }); }, 2},
    {"floors at two heights",
     [](TRender& s) {
         Field(
             s, 4, 2, 0, 0, [](int, int) { return 1; }, [](int i, int) { return i < 2 ? 0.0f : 1.0f; });
     },
     2},
    {"the same plane facing both ways",
     [](TRender& s) {
         Tile(s, 0, 0, 0, 2, 1);
         Tile(s, 2, 0, 0, 2, 1);
         AddQuad(s, V(4, 0, 0), V(4, 0, 2), V(6, 0, 2), V(6, 0, 0), 1, 1); // faces down
         AddQuad(s, V(6, 0, 0), V(6, 0, 2), V(8, 0, 2), V(8, 0, 0), 1, 1);
     },
     2},
    {"tiles each showing half the texture (no whole-number shift)",
     [](TRender& s) {
         for (int i = 0; i < 4; ++i)
             Tile(s, 2.0f * i, 0, 0, 2, 1, 0.5f);
     },
     4},
    {"a texture turned a quarter on one tile",
     [](TRender& s) {
         Tile(s, 0, 0, 0, 2, 1);
         AddQuad(s, V(2, 0, 0), V(4, 0, 0), V(4, 0, 2), V(2, 0, 2), 1, 1); // same plane, corners turned
     },
     2},
    {"a triangle stored as a quad beside tiles",
     [](TRender& s) {
         Tile(s, 0, 0, 0, 2, 1);
         Tile(s, 2, 0, 0, 2, 1);
         AddQuad(s, V(4, 0, 2), V(4, 0, 0), V(6, 0, 0), V(6, 0, 0), 1, 1);
     },
     2},
    {"tiles overlapping by half",
     [](TRender& s) {
         Tile(s, 0, 0, 0, 2, 1);
         Tile(s, 1, 0, 0, 2, 1);
     },
     2},
};

TEST(DrawSurfaces, QuadsThatWouldChangeThePictureStayApart) {
    for (const ApartCase& c : ApartCases) {
        SCOPED_TRACE(c.Name);
        TRender store;
        c.Build(store);
        const TRender world = Derived(store);
        const TObj& obj = world.Objects[0];
        ASSERT_TRUE(DrawSurfacesCurrent(obj));
        EXPECT_EQ(SurfaceCount(obj), c.Surfaces);
        ExpectEveryQuadOnce(obj);
        ExpectMappingKept(obj);
    }
}

TEST(DrawSurfaces, MergedEdgesTakeInTheCornersOfTheirNeighbours) {
    // A floor that merges into one rectangle, and along its far edge a row of small tiles of
    // alternating textures that merge with nothing: their corners lie on the rectangle's edge.
    TRender store;
    Field(store, 4, 2, 0, 0, [](int, int) { return 1; });
    for (int i = 0; i < 8; ++i)
        Tile(store, 1.0f * i, 0, 8, 1, 2 + i % 2);
    // A wall standing on the floor's near edge, from x 3 to 5: its foot's corners are on that
    // edge too.
    AddQuad(store, V(3, 0, 0), V(3, 2, 0), V(5, 2, 0), V(5, 0, 0), 4, 1);
    const TRender world = Derived(store);
    const TObj& obj = world.Objects[0];
    ASSERT_TRUE(DrawSurfacesCurrent(obj));
    EXPECT_EQ(SurfaceCount(obj), 1u + 8 + 1);
    const std::vector<DrawnTriangle> drawn = Drawn(obj);
    EXPECT_EQ(TJunctions(drawn), 0u);
    // Without the fix the floor would be 2 triangles; with it, one per point of its outline.
    EXPECT_EQ(drawn.size(), (4u + 7 + 2) + 8 * 2 + 2);
    ExpectEveryQuadOnce(obj);
    ExpectMappingKept(obj);
}

TEST(DrawSurfaces, FieldsOfPatchesAcrossChunksLeaveNoCrack) {
    // Patches of random texture and height over several chunks, tiles of two sizes: the tiles
    // themselves meet corner to corner, so a drawn T-junction would be one the merge made.
    std::mt19937 rng(7);
    TRender store;
    std::map<std::pair<int, int>, std::pair<int, int>> patch; // texture, height per 8 x 8 patch
    const auto of = [&](int px, int pz) {
        auto it = patch.find({px, pz});
        if (it == patch.end())
            it = patch.emplace(std::make_pair(px, pz), std::make_pair(int(rng() % 3), int(rng() % 2))).first;
        return it->second;
    };
    Field(
        store, 80, 2, -60, -60, [&](int i, int k) { return of(i / 4, k / 4).first; },
        [&](int i, int k) { return static_cast<float>(of(i / 4, k / 4).second); });
    const TRender world = Derived(store);
    const TObj& obj = world.Objects[0];
    ASSERT_TRUE(DrawSurfacesCurrent(obj));
    ASSERT_GT(obj.Surfaces.Chunks.size(), 4u);
    EXPECT_LT(obj.Surfaces.TriangleCount, obj.TriangleCount / 4);
    ExpectEveryQuadOnce(obj);
    ExpectMappingKept(obj);
    const std::vector<DrawnTriangle> drawn = Drawn(obj);
    EXPECT_EQ(TJunctions(drawn), 0u);
    // Fans from a corner and about the centre turn the way the tiles do, and none is flat.
    for (const DrawnTriangle& t : drawn)
        EXPECT_GT(TriangleNormal(t.P[0], t.P[1], t.P[2]).y, 0.99f);
}

TEST(DrawSurfaces, AnEditUpdatesOnlyWhatItTouchedAndAgreesWithAFreshBuild) {
    TRender store;
    Field(store, 48, 2, -48, -48, [](int i, int k) { return (i / 4 + k / 4) % 3; });
    // A small placement of 2 x 2 tiles of its own texture, moved across a chunk border.
    const std::uint32_t first = static_cast<std::uint32_t>(store.Objects[0].QuadTextures.size());
    Field(store, 2, 2, 10, 10, [](int, int) { return 5; });
    TRender world = Derived(store);
    std::vector<TVector3> corners(world.Objects[0].Vertices.begin() + 4 * first,
                                  world.Objects[0].Vertices.begin() + 4 * (first + 4));
    for (TVector3& c : corners)
        c = VectorAdd(c, V(56, 0.5f, 0));
    const std::uint64_t before = world.Objects[0].Surfaces.Generation;
    ASSERT_TRUE(MoveQuads(world, first, corners));
    const TObj& moved = world.Objects[0];
    ASSERT_TRUE(DrawSurfacesCurrent(moved));
    EXPECT_NE(moved.Surfaces.Generation, before);

    TRender fresh = world;
    DeriveWorldMesh(fresh);
    const TObj& built = fresh.Objects[0];
    ASSERT_EQ(moved.Surfaces.Chunks.size(), built.Surfaces.Chunks.size());
    for (std::size_t c = 0; c < built.Surfaces.Chunks.size(); ++c) {
        const TSurfaceChunk &a = moved.Surfaces.Chunks[c], &b = built.Surfaces.Chunks[c];
        EXPECT_EQ(a.Key, b.Key);
        EXPECT_EQ(a.Quads, b.Quads) << "chunk " << c;
        ASSERT_EQ(a.Surfaces.size(), b.Surfaces.size()) << "chunk " << c;
        for (std::size_t s = 0; s < a.Surfaces.size(); ++s)
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(a.Surfaces[s].Corners[k].x, b.Surfaces[s].Corners[k].x);
                EXPECT_EQ(a.Surfaces[s].Corners[k].y, b.Surfaces[s].Corners[k].y);
                EXPECT_EQ(a.Surfaces[s].Corners[k].z, b.Surfaces[s].Corners[k].z);
            }
    }
    ExpectEveryQuadOnce(moved);
    EXPECT_EQ(TJunctions(Drawn(moved)), 0u);
}
} // namespace
