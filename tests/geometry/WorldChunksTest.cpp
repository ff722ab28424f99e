// Grouping a world's quads into drawing chunks: every triangle once, in the chunk of its quad's
// centre, sorted into runs of one texture, with bounds that hold it; and the cases that get no
// chunks or a chunk of their own.
#include "geometry/MeshStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <tuple>

namespace {
TVector3 V(float x, float y, float z) {
    return MakeVector(x, y, z);
}

bool Inside(const TVector3& p, const TWorldChunk& c) {
    return p.x >= c.BoxMin.x && p.x <= c.BoxMax.x && p.y >= c.BoxMin.y && p.y <= c.BoxMax.y &&
           p.z >= c.BoxMin.z && p.z <= c.BoxMax.z;
}

TEST(WorldChunks, EveryTriangleOnceInItsCellSortedByTexture) {
    // Tiles of random size and texture scattered over 300 x 300, some quads far larger than a
    // chunk, and one with a NaN corner.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> pos(-150, 150), size(0.5f, 20), height(-5, 5);
    TRender store;
    for (int i = 0; i < 2000; ++i) {
        const float x = pos(rng), z = pos(rng), s = i % 100 == 0 ? 200.0f : size(rng), y = height(rng);
        AddQuad(store, V(x, y, z), V(x + s, y, z), V(x + s, y, z + s), V(x, y, z + s),
                static_cast<std::int32_t>(rng() % 5) - 1, 1);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    AddQuad(store, V(0, 0, 0), V(nan, 0, 0), V(1, 0, 1), V(0, 0, 1), 2, 1);
    DeriveMesh(store);
    TObj& obj = store.Objects[0];
    BuildWorldChunks(obj, 64);
    ASSERT_TRUE(WorldChunksCurrent(obj));
    const TWorldChunks& chunks = obj.Chunks;
    ASSERT_EQ(chunks.Indices.size(), 3u * obj.TriangleCount);
    EXPECT_GT(chunks.Chunks.size(), 20u);

    std::multiset<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> stored, chunked;
    for (const TTriangle& t : obj.Triangles)
        stored.insert({t.First, t.Second, t.Third});
    std::map<std::uint32_t, std::pair<std::int64_t, std::int64_t>> cellOfQuad;
    std::uint32_t expectedFirst = 0;
    for (std::size_t c = 0; c < chunks.Chunks.size(); ++c) {
        const TWorldChunk& chunk = chunks.Chunks[c];
        const bool last = c + 1 == chunks.Chunks.size();
        std::set<std::int32_t> textures;
        for (std::uint32_t r = chunk.FirstRun; r < chunk.FirstRun + chunk.RunCount; ++r) {
            const TChunkRun& run = chunks.Runs[r];
            EXPECT_EQ(run.FirstTriangle, expectedFirst) << "runs follow each other without gaps";
            expectedFirst += run.TriangleCount;
            EXPECT_TRUE(textures.insert(run.Texture).second) << "one run per texture in a chunk";
            for (std::uint32_t t = run.FirstTriangle; t < run.FirstTriangle + run.TriangleCount; ++t) {
                const std::uint32_t* idx = &chunks.Indices[3 * t];
                chunked.insert({idx[0], idx[1], idx[2]});
                // Vertex 4q .. 4q + 3 belong to quad q.
                EXPECT_EQ(obj.QuadTextures[idx[0] / 4], run.Texture);
                const std::uint32_t quad = idx[0] / 4;
                bool finite = true;
                for (std::uint32_t v = 4 * quad; v < 4 * quad + 4; ++v)
                    finite = finite && std::isfinite(obj.Vertices[v].x);
                if (!finite) {
                    EXPECT_TRUE(last) << "a quad with a NaN corner goes into the last chunk";
                    continue;
                }
                for (int k = 0; k < 3; ++k)
                    EXPECT_TRUE(Inside(obj.Vertices[idx[k]], chunk)) << "chunk " << c;
                const TVector3 a = obj.Vertices[4 * quad], b = obj.Vertices[4 * quad + 2];
                const std::pair<std::int64_t, std::int64_t> cell{
                    static_cast<std::int64_t>(std::floor((double(a.x) + b.x) / 2 / 64)),
                    static_cast<std::int64_t>(std::floor((double(a.z) + b.z) / 2 / 64))};
                cellOfQuad[quad] = cell;
            }
        }
        // Every quad of a chunk shares one cell.
        std::set<std::pair<std::int64_t, std::int64_t>> cells;
        for (std::uint32_t r = chunk.FirstRun; r < chunk.FirstRun + chunk.RunCount; ++r)
            for (std::uint32_t t = chunks.Runs[r].FirstTriangle;
                 t < chunks.Runs[r].FirstTriangle + chunks.Runs[r].TriangleCount; ++t)
                if (cellOfQuad.count(chunks.Indices[3 * t] / 4))
                    cells.insert(cellOfQuad[chunks.Indices[3 * t] / 4]);
        EXPECT_LE(cells.size(), 1u) << "chunk " << c;
    }
    EXPECT_EQ(chunked, stored) << "every triangle exactly once";
    // The NaN quad sorts last, alone, bounded by the object's box.
    const TWorldChunk& nowhere = chunks.Chunks.back();
    EXPECT_EQ(nowhere.RunCount, 1u);
    EXPECT_EQ(chunks.Runs[nowhere.FirstRun].TriangleCount, 2u);
    EXPECT_EQ(nowhere.BoxMin.x, obj.BoxMin.x);
    EXPECT_EQ(nowhere.BoxMax.z, obj.BoxMax.z);

    // Storing another quad makes them stale; building again makes them current with a new
    // generation, so an uploaded copy is replaced.
    const std::uint64_t generation = chunks.Generation;
    AddQuad(store, V(0, 0, 0), V(1, 0, 0), V(1, 0, 1), V(0, 0, 1), 0, 1);
    EXPECT_FALSE(WorldChunksCurrent(store.Objects[0]));
    DeriveMesh(store);
    BuildWorldChunks(store.Objects[0], 64);
    EXPECT_TRUE(WorldChunksCurrent(store.Objects[0]));
    EXPECT_NE(store.Objects[0].Chunks.Generation, generation);
}

TEST(WorldChunks, OrderIsByCellThenTextureThenStoredOrder) {
    // Groups are met out of order (cells visited backwards, textures shuffled, negative ones
    // too), more of them than the grouping's first table holds, plus non-finite quads: the
    // chunks must list the triangles exactly as a plain sort by cell, texture and quad does.
    std::mt19937 rng(7);
    TRender store;
    for (int i = 0; i < 6000; ++i) {
        const float x = 40.0f * static_cast<float>(29 - i % 30) - 600,
                    z = 40.0f * static_cast<float>((i / 30) % 30) - 600;
        const float s = i % 7 == 0 ? 90.0f : 3.0f;
        AddQuad(store, V(x, 0, z), V(x + s, 0, z), V(x + s, 0, z + s), V(x, 0, z + s),
                static_cast<std::int32_t>(rng() % 9) - 3, 1);
        if (i % 1500 == 0) {
            const float inf = std::numeric_limits<float>::infinity();
            AddQuad(store, V(0, 0, 0), V(1, 0, 0), V(1, 0, inf), V(0, 0, 1), static_cast<std::int32_t>(i % 4),
                    1);
        }
    }
    DeriveMesh(store);
    TObj& obj = store.Objects[0];
    BuildWorldChunks(obj, 64);
    ASSERT_TRUE(WorldChunksCurrent(obj));

    // (finite?, cell x, cell z, texture, quad), sorted: the reference order.
    std::vector<std::tuple<bool, std::int64_t, std::int64_t, std::int32_t, std::uint32_t>> reference;
    for (std::uint32_t q = 0; q < obj.QuadTextures.size(); ++q) {
        double minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
        bool finite = true;
        for (std::uint32_t v = 4 * q; v < 4 * q + 4; ++v) {
            const TVector3& p = obj.Vertices[v];
            finite = finite && std::isfinite(p.x) && std::isfinite(p.z);
            minX = std::min<double>(minX, p.x), maxX = std::max<double>(maxX, p.x);
            minZ = std::min<double>(minZ, p.z), maxZ = std::max<double>(maxZ, p.z);
        }
        const auto cell = [finite](double lo, double hi) {
            return finite ? static_cast<std::int64_t>(std::floor((lo + hi) / 2 / 64)) : 0;
        };
        reference.emplace_back(!finite, cell(minX, maxX), cell(minZ, maxZ), obj.QuadTextures[q], q);
    }
    std::sort(reference.begin(), reference.end());
    std::vector<std::uint32_t> expected;
    std::size_t groups = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const std::uint32_t q = std::get<4>(reference[i]);
        for (std::uint32_t t = 2 * q; t < 2 * q + 2; ++t)
            expected.insert(expected.end(),
                            {obj.Triangles[t].First, obj.Triangles[t].Second, obj.Triangles[t].Third});
        if (i == 0 || std::get<0>(reference[i]) != std::get<0>(reference[i - 1]) ||
            std::get<1>(reference[i]) != std::get<1>(reference[i - 1]) ||
            std::get<2>(reference[i]) != std::get<2>(reference[i - 1]) ||
            std::get<3>(reference[i]) != std::get<3>(reference[i - 1]))
            ++groups;
    }
    EXPECT_GT(groups, 1024u) << "the fixture must outgrow the grouping's first table";
    EXPECT_EQ(obj.Chunks.Indices, expected);
    EXPECT_EQ(obj.Chunks.Runs.size(), groups) << "one run per cell and texture";
}

TEST(WorldChunks, NoChunksWithoutQuads) {
    TObj empty;
    BuildWorldChunks(empty, 64);
    EXPECT_FALSE(WorldChunksCurrent(empty));

    // Triangles that are not stored as quads have no texture per quad to sort by.
    TRender store;
    AddQuad(store, V(0, 0, 0), V(1, 0, 0), V(1, 0, 1), V(0, 0, 1), 0, 1);
    TObj& obj = store.Objects[0];
    obj.QuadTextures.clear();
    BuildWorldChunks(obj, 64);
    EXPECT_FALSE(WorldChunksCurrent(obj));
}
} // namespace
