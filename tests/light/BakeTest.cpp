// The lightmap baker on small worlds with known light: falloff of a lamp, shadows of a pillar,
// faces turned away, occlusion inside a closed box, packing over pages, and the same bytes from
// any number of threads. Every bake is also checked for its layout: tiles inside their pages and
// apart, borders repeating the edge, texel centres where the mapping says.
#include "light/Bake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {
TVector3 V(float x, float y, float z) {
    return MakeVector(x, y, z);
}

// A quad of corners a b c d facing `front`, whichever way round they were given.
void Face(TRender& store, TVector3 a, TVector3 b, TVector3 c, TVector3 d, TVector3 front,
          std::int32_t texture = 1) {
    if (DotProduct(TriangleNormal(a, b, c), front) < 0) std::swap(b, d);
    AddQuad(store, a, b, c, d, texture, 1);
}

// A floor of side s at height y from (x0, z0), facing up.
void Floor(TRender& store, float x0, float z0, float s, float y = 0, std::int32_t texture = 1) {
    Face(store, V(x0, y, z0), V(x0 + s, y, z0), V(x0 + s, y, z0 + s), V(x0, y, z0 + s), V(0, 1, 0), texture);
}

// A closed box from lo to hi, its faces turned out (a pillar) or in (a room).
void Box(TRender& store, TVector3 lo, TVector3 hi, bool inward) {
    const float turn = inward ? -1.0f : 1.0f;
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            float q[4][3];
            const float ua[4] = {l[a], h[a], h[a], l[a]}, ub[4] = {l[b], l[b], h[b], h[b]};
            for (int k = 0; k < 4; ++k) {
                q[k][axis] = side ? h[axis] : l[axis];
                q[k][a] = ua[k];
                q[k][b] = ub[k];
            }
            float n[3] = {0, 0, 0};
            n[axis] = (side ? 1.0f : -1.0f) * turn;
            Face(store, V(q[0][0], q[0][1], q[0][2]), V(q[1][0], q[1][1], q[1][2]),
                 V(q[2][0], q[2][1], q[2][2]), V(q[3][0], q[3][1], q[3][2]), V(n[0], n[1], n[2]));
        }
}

const TDrawSurface& SurfaceOf(const TObj& world, const LightmapTile& tile) {
    return world.Surfaces.Chunks[tile.Chunk].Surfaces[tile.Surface];
}

TVector3 Centre(const LightmapTile& t, int i, int j) {
    return VectorAdd(t.Origin, VectorAdd(VectorScale(t.StepU, i + 0.5f), VectorScale(t.StepV, j + 0.5f)));
}

std::array<int, 3> Texel(const LightmapBake& bake, const LightmapTile& t, int x, int y) {
    const LightmapPage& page = bake.Pages[static_cast<std::size_t>(t.Page)];
    const std::uint8_t* p = &page.Rgb[(static_cast<std::size_t>(t.Y + y) * page.Width + t.X + x) * 3];
    return {p[0], p[1], p[2]};
}

// Inner texel (i, j): the border is around it.
std::array<int, 3> Inner(const LightmapBake& bake, const LightmapTile& t, int i, int j) {
    return Texel(bake, t, i + 1, j + 1);
}

void ExpectWellFormed(const TObj& world, const LightmapBake& bake) {
    std::size_t surfaces = 0;
    for (const TSurfaceChunk& c : world.Surfaces.Chunks)
        surfaces += c.Surfaces.size();
    ASSERT_EQ(bake.Tiles.size(), surfaces);
    for (const LightmapPage& page : bake.Pages) {
        EXPECT_LE(page.Width, LightmapPageSize);
        EXPECT_LE(page.Height, LightmapPageSize);
        EXPECT_EQ(page.Width & (page.Width - 1), 0) << "a power of two";
        EXPECT_EQ(page.Height & (page.Height - 1), 0) << "a power of two";
        ASSERT_EQ(page.Rgb.size(), static_cast<std::size_t>(page.Width) * page.Height * 3);
    }
    for (std::size_t a = 0; a < bake.Tiles.size(); ++a) {
        const LightmapTile& t = bake.Tiles[a];
        ASSERT_LT(static_cast<std::size_t>(t.Page), bake.Pages.size());
        const LightmapPage& page = bake.Pages[static_cast<std::size_t>(t.Page)];
        ASSERT_GE(t.Width, 3);
        ASSERT_GE(t.Height, 3);
        ASSERT_TRUE(t.X >= 0 && t.Y >= 0 && t.X + t.Width <= page.Width && t.Y + t.Height <= page.Height);
        for (std::size_t b = a + 1; b < bake.Tiles.size(); ++b) {
            const LightmapTile& o = bake.Tiles[b];
            const bool apart = o.Page != t.Page || o.X >= t.X + t.Width || t.X >= o.X + o.Width ||
                               o.Y >= t.Y + t.Height || t.Y >= o.Y + o.Height;
            EXPECT_TRUE(apart) << "tiles " << a << " and " << b << " overlap";
        }
        // The border repeats the nearest inner texel, corners included.
        for (int y = 0; y < t.Height; ++y)
            for (int x = 0; x < t.Width; ++x) {
                if (x > 0 && y > 0 && x < t.Width - 1 && y < t.Height - 1) continue;
                const int ix = std::min(std::max(x, 1), t.Width - 2),
                          iy = std::min(std::max(y, 1), t.Height - 2);
                ASSERT_EQ(Texel(bake, t, x, y), Texel(bake, t, ix, iy))
                    << "tile " << a << " border " << x << "," << y;
            }
        // Texel centres lie in the surface's plane and map back to themselves.
        const TDrawSurface& s = SurfaceOf(world, t);
        for (int j = 0; j < t.Height - 2; ++j)
            for (int i = 0; i < t.Width - 2; ++i) {
                const TVector3 c = Centre(t, i, j);
                EXPECT_NEAR(DotProduct(s.Normal, c), s.Distance, 1e-3);
                float px, py;
                LightmapTexelOf(t, c, px, py);
                EXPECT_NEAR(px, t.X + 1 + i + 0.5f, 1e-3);
                EXPECT_NEAR(py, t.Y + 1 + j + 0.5f, 1e-3);
            }
    }
}

LightmapBake Bake(const TObj& world, const LightListData& lights, const BakeOptions& options) {
    LightmapBake bake = BakeLightmaps(world, lights, options);
    ExpectWellFormed(world, bake);
    return bake;
}

TObj Derived(TRender& store) {
    DeriveWorldMesh(store);
    return store.Objects[0];
}

PointLight Lamp(TVector3 at, LightColor color, float strength, float radius) {
    PointLight p;
    p.X = at.x, p.Y = at.y, p.Z = at.z;
    p.Color = color, p.Strength = strength, p.Radius = radius;
    return p;
}

int Byte(double c) {
    return static_cast<int>(std::lround(std::min(1.0, std::max(0.0, c)) * 255));
}

// The tile of the surface facing `normal` whose plane passes `distance` from the origin.
const LightmapTile& TileFacing(const TObj& world, const LightmapBake& bake, TVector3 normal, float distance) {
    for (const LightmapTile& t : bake.Tiles) {
        const TDrawSurface& s = SurfaceOf(world, t);
        if (DotProduct(s.Normal, normal) > 0.999f && std::fabs(s.Distance - distance) < 1e-4f) return t;
    }
    ADD_FAILURE() << "no such surface";
    return bake.Tiles.at(0);
}

// A lamp over a floor of side 16, at several texel sizes: each texel holds the lamp's formula at
// its centre, and the centres sit on the grid the texel size gives.
struct FalloffCase {
    float Texel;
    int MaxTileSize;
    int Texels; // per side
};
const FalloffCase FalloffCases[] = {{1, 128, 16}, {3, 128, 6}, {1, 5, 5}, {100, 128, 1}};

TEST(LightBake, ALampOverAFloorFallsOffAsItsFormulaSays) {
    TRender store;
    Floor(store, 0, 0, 16);
    const TObj world = Derived(store);
    LightListData lights;
    lights.Ambient = {0.05f, 0.1f, 0.0f};
    const TVector3 at = V(5, 4, 9);
    lights.Lights.push_back(Lamp(at, {1.0f, 0.5f, 0.25f}, 1.5f, 14));
    for (const FalloffCase& c : FalloffCases) {
        SCOPED_TRACE(c.Texel);
        BakeOptions options;
        options.Texel = c.Texel, options.MaxTileSize = c.MaxTileSize, options.AmbientOcclusion = false;
        const LightmapBake bake = Bake(world, lights, options);
        ASSERT_EQ(bake.Tiles.size(), 1u);
        const LightmapTile& t = bake.Tiles[0];
        ASSERT_EQ(t.Width - 2, c.Texels);
        ASSERT_EQ(t.Height - 2, c.Texels);
        const float step = 16.0f / c.Texels;
        for (int j = 0; j < c.Texels; ++j)
            for (int i = 0; i < c.Texels; ++i) {
                const TVector3 p = Centre(t, i, j);
                for (float coordinate : {p.x, p.z}) {
                    const float k = coordinate / step - 0.5f;
                    EXPECT_NEAR(k, std::round(k), 1e-3) << "off the texel grid";
                    EXPECT_TRUE(coordinate > 0 && coordinate < 16);
                }
                const double d = Distance(p, at);
                const double fall = d < 14 ? (1 - d / 14) * (1 - d / 14) * 1.5 * (at.y - p.y) / d : 0;
                const std::array<int, 3> want = {Byte(0.05 + 1.0 * fall), Byte(0.1 + 0.5 * fall),
                                                 Byte(0.25 * fall)};
                const std::array<int, 3> got = Inner(bake, t, i, j);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(got[k], want[k], 1) << "texel " << i << "," << j << " channel " << k;
            }
    }
}

// Does the segment from p along dir (up to length `far`) meet the box [lo, hi]?
bool SegmentMeetsBox(TVector3 p, TVector3 dir, float far, TVector3 lo, TVector3 hi) {
    const float o[3] = {p.x, p.y, p.z}, d[3] = {dir.x, dir.y, dir.z};
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    float t0 = 0, t1 = far;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < 1e-9f) {
            if (o[k] < l[k] || o[k] > h[k]) return false;
            continue;
        }
        float a = (l[k] - o[k]) / d[k], b = (h[k] - o[k]) / d[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a), t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

// A pillar on a floor, lit by a lamp or by the sun: floor texels well inside its shadow hold the
// ambient light alone, those well outside the full light, and the pillar's faces turned away from
// the light hold exactly the ambient light.
struct ShadowCase {
    const char* Name;
    bool Sun;
};
const ShadowCase ShadowCases[] = {{"lamp", false}, {"sun", true}};

TEST(LightBake, APillarShadowsExactlyTheFloorBehindIt) {
    const TVector3 lo = V(14, 0, 14), hi = V(18, 6, 18);
    TRender store;
    Floor(store, 0, 0, 32);
    Box(store, lo, hi, false);
    const TObj world = Derived(store);
    const LightColor ambient{0.1f, 0.2f, 0.3f};
    const TVector3 lampAt = V(10, 12, 10);
    const TVector3 sunWay = Normalize(V(0.6f, -1, 0.4f)); // the way the light travels
    for (const ShadowCase& c : ShadowCases) {
        SCOPED_TRACE(c.Name);
        LightListData lights;
        lights.Ambient = ambient;
        if (c.Sun) {
            lights.HasSun = true;
            lights.Sun.DirX = sunWay.x, lights.Sun.DirY = sunWay.y, lights.Sun.DirZ = sunWay.z;
            lights.Sun.Color = {0.5f, 0.6f, 0.7f}, lights.Sun.Strength = 0.8f;
        } else {
            lights.Lights.push_back(Lamp(lampAt, {0.9f, 0.8f, 0.7f}, 1.0f, 40));
        }
        BakeOptions options;
        options.AmbientOcclusion = false;
        const LightmapBake bake = Bake(world, lights, options);
        // The light's full strength at a floor point, and whether the pillar stands in its way.
        const auto lit = [&](TVector3 q) {
            if (c.Sun) {
                const double s = 0.8 * -sunWay.y;
                return std::array<double, 3>{0.5 * s, 0.6 * s, 0.7 * s};
            }
            const double d = Distance(q, lampAt), f = (1 - d / 40) * (1 - d / 40) * (lampAt.y - q.y) / d;
            return std::array<double, 3>{0.9 * f, 0.8 * f, 0.7 * f};
        };
        const auto shaded = [&](TVector3 q) {
            if (c.Sun) return SegmentMeetsBox(q, VectorScale(sunWay, -1), 1e6f, lo, hi);
            const float d = Distance(q, lampAt);
            return SegmentMeetsBox(q, VectorScale(VectorSub(lampAt, q), 1 / d), d, lo, hi);
        };
        const LightmapTile& floor = TileFacing(world, bake, V(0, 1, 0), 0);
        int inShadow = 0, inLight = 0;
        for (int j = 0; j < floor.Height - 2; ++j)
            for (int i = 0; i < floor.Width - 2; ++i) {
                const TVector3 q = Centre(floor, i, j);
                // Judged only when every point within one texel agrees.
                const bool here = shaded(q);
                bool clear = true;
                for (float dx : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f})
                    for (float dz : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f})
                        clear = clear && shaded(V(q.x + dx, 0, q.z + dz)) == here;
                if (!clear) continue;
                const std::array<double, 3> full = lit(q);
                const std::array<int, 3> want = {Byte(0.1 + (here ? 0 : full[0])),
                                                 Byte(0.2 + (here ? 0 : full[1])),
                                                 Byte(0.3 + (here ? 0 : full[2]))};
                const std::array<int, 3> got = Inner(bake, floor, i, j);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(got[k], want[k], 1)
                        << (here ? "shadow" : "light") << " at " << q.x << "," << q.z;
                ++(here ? inShadow : inLight);
            }
        EXPECT_GT(inShadow, 10);
        EXPECT_GT(inLight, 500);
        // Faces +x, +z and the bottom face away from both lights: ambient, exactly.
        const std::array<int, 3> ambientBytes = {Byte(0.1), Byte(0.2), Byte(0.3)};
        const std::pair<TVector3, float> away[] = {
            {V(1, 0, 0), hi.x}, {V(0, 0, 1), hi.z}, {V(0, -1, 0), -lo.y}};
        for (const auto& [normal, distance] : away) {
            const LightmapTile& t = TileFacing(world, bake, normal, distance);
            for (int j = 0; j < t.Height - 2; ++j)
                for (int i = 0; i < t.Width - 2; ++i)
                    EXPECT_EQ(Inner(bake, t, i, j), ambientBytes);
        }
    }
}

// Occlusion: inside a closed room every hemisphere ray is stopped, so the ambient light is gone;
// a floor alone under the sky keeps all of it.
TEST(LightBake, AmbientOcclusionDarkensAClosedRoomAndSparesOpenGround) {
    LightListData lights;
    lights.Ambient = {1, 1, 1};
    BakeOptions options;
    options.AoRays = 32, options.AoDistance = 16;

    TRender room;
    Box(room, V(0, 0, 0), V(8, 8, 8), true);
    const TObj inside = Derived(room);
    const LightmapBake dark = Bake(inside, lights, options);
    ASSERT_EQ(dark.Tiles.size(), 6u);
    for (const LightmapTile& t : dark.Tiles)
        for (int j = 0; j < t.Height - 2; ++j)
            for (int i = 0; i < t.Width - 2; ++i)
                for (int v : Inner(dark, t, i, j))
                    EXPECT_LE(v, 3);

    TRender ground;
    Floor(ground, 0, 0, 8);
    const TObj open = Derived(ground);
    const LightmapBake bright = Bake(open, lights, options);
    const LightmapTile& t = bright.Tiles.at(0);
    for (int j = 0; j < t.Height - 2; ++j)
        for (int i = 0; i < t.Width - 2; ++i)
            EXPECT_EQ(Inner(bright, t, i, j), (std::array<int, 3>{255, 255, 255}));
}

// One bounce: a wall lit by nothing but the sunlit floor in front of it sees that floor over the
// lower half of its hemisphere, so it gathers half the floor's light times the reflectance;
// without the bounce it stays black.
struct BounceCase {
    bool Bounce;
    double Mean; // of the wall's texels, 0 to 255
    double Within;
};
const BounceCase BounceCases[] = {{false, 0, 0}, {true, 0.5 * 0.5 * 255, 4}};

TEST(LightBake, ABounceLightsAWallFromTheFloorInFrontOfIt) {
    TRender store;
    Floor(store, 100, 0, 200);
    Face(store, V(100, 0, 96), V(100, 8, 96), V(100, 8, 104), V(100, 0, 104), V(1, 0, 0));
    const TObj world = Derived(store);
    LightListData lights;
    lights.HasSun = true; // straight down: the wall stands edge-on to it
    lights.Sun.Color = {1, 1, 1};
    for (const BounceCase& c : BounceCases) {
        SCOPED_TRACE(c.Bounce);
        BakeOptions options;
        options.AmbientOcclusion = false, options.Bounce = c.Bounce;
        options.BounceReflectance = 0.5f, options.AoRays = 64;
        const LightmapBake bake = Bake(world, lights, options);
        const LightmapTile& wall = TileFacing(world, bake, V(1, 0, 0), 100);
        double sum = 0;
        for (int j = 0; j < wall.Height - 2; ++j)
            for (int i = 0; i < wall.Width - 2; ++i) {
                const std::array<int, 3> rgb = Inner(bake, wall, i, j);
                EXPECT_TRUE(rgb[0] == rgb[1] && rgb[1] == rgb[2]);
                sum += rgb[0];
            }
        EXPECT_NEAR(sum / ((wall.Width - 2) * (wall.Height - 2)), c.Mean, c.Within);
    }
}

// More tiles than one page holds: the rest go on further pages, none overlapping (checked by
// Bake for every bake).
TEST(LightBake, TilesThatDoNotFitOnePageGoOnTheNext) {
    TRender store;
    for (int k = 0; k < 60; ++k)
        Floor(store, 0, 0, 128, static_cast<float>(k)); // one above the other: none merge
    const TObj world = Derived(store);
    LightListData lights;
    lights.Ambient = {0.5f, 0.5f, 0.5f};
    BakeOptions options;
    options.AmbientOcclusion = false;
    const LightmapBake bake = Bake(world, lights, options);
    ASSERT_EQ(bake.Tiles.size(), 60u);
    EXPECT_GE(bake.Pages.size(), 2u);
    for (const LightmapTile& t : bake.Tiles) {
        EXPECT_EQ(t.Width, 130);
        EXPECT_EQ(Inner(bake, t, 64, 64), (std::array<int, 3>{128, 128, 128}));
    }
}

// The same world on one thread and on several: the same pages and tiles, byte for byte, and
// progress rising to 1 on the calling thread.
TEST(LightBake, TheBakeIsTheSameOnAnyNumberOfThreads) {
    TRender store;
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 6; ++k)
            Floor(store, 4.0f * i, 4.0f * k, 4, 0, 1 + (i + k) % 3);
    Box(store, V(6, 0, 6), V(9, 5, 8), false);
    Box(store, V(15, 0, 12), V(17, 3, 20), false);
    const TObj world = Derived(store);
    LightListData lights;
    lights.Ambient = {0.3f, 0.3f, 0.4f};
    lights.HasSun = true;
    lights.Sun.DirX = 0.5f, lights.Sun.DirY = -0.8f, lights.Sun.DirZ = 0.33f;
    lights.Sun.Color = {1, 0.9f, 0.7f};
    lights.Lights.push_back(Lamp(V(12, 4, 12), {0.2f, 0.5f, 1}, 2, 12));
    BakeOptions options;
    options.Texel = 0.5f, options.AoRays = 16, options.AoDistance = 6, options.Bounce = true;

    std::vector<LightmapBake> bakes;
    for (unsigned threads : {1u, 2u, 3u}) {
        options.Threads = threads;
        std::vector<double> seen;
        bakes.push_back(BakeLightmaps(world, lights, options, [&](double done) { seen.push_back(done); }));
        ExpectWellFormed(world, bakes.back());
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), 1.0);
    }
    for (std::size_t b = 1; b < bakes.size(); ++b) {
        ASSERT_EQ(bakes[b].Tiles.size(), bakes[0].Tiles.size());
        for (std::size_t t = 0; t < bakes[0].Tiles.size(); ++t) {
            const LightmapTile &x = bakes[0].Tiles[t], &y = bakes[b].Tiles[t];
            EXPECT_TRUE(x.Chunk == y.Chunk && x.Surface == y.Surface && x.Page == y.Page && x.X == y.X &&
                        x.Y == y.Y && x.Width == y.Width && x.Height == y.Height);
        }
        ASSERT_EQ(bakes[b].Pages.size(), bakes[0].Pages.size());
        for (std::size_t p = 0; p < bakes[0].Pages.size(); ++p)
            EXPECT_TRUE(bakes[b].Pages[p].Rgb == bakes[0].Pages[p].Rgb) << "page " << p;
    }
}
} // namespace
