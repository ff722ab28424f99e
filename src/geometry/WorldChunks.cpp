// Grouping a mesh object's quads into chunks on x and z for culled drawing.
#include "geometry/WorldChunks.h"

#include "geometry/MeshStore.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

namespace {
std::atomic<std::uint64_t> NextGeneration{1};

// Sorts after every real cell: quads that belong nowhere.
constexpr std::uint64_t NowhereKey = ~std::uint64_t{0};

struct PlacedQuad {
    std::uint64_t Key;
    std::int32_t Texture;
    std::uint32_t Quad;
    bool operator<(const PlacedQuad& o) const {
        if (Key != o.Key) return Key < o.Key;
        if (Texture != o.Texture) return Texture < o.Texture;
        return Quad < o.Quad;
    }
};

std::uint64_t CellKey(double x, double z, double size) {
    const double cx = std::floor(x / size), cz = std::floor(z / size);
    // Far outside any playable world: one chunk per clamped edge is good enough there.
    static constexpr double Limit = 1 << 30;
    const auto clamp = [](double v) {
        return static_cast<std::int64_t>(std::min(std::max(v, -Limit), Limit));
    };
    return (static_cast<std::uint64_t>(clamp(cx) + (1ll << 31)) << 32) |
           static_cast<std::uint64_t>(clamp(cz) + (1ll << 31));
}

void Grow(TWorldChunk& chunk, const TVector3& v) {
    chunk.BoxMin = {MinSingle(chunk.BoxMin.x, v.x), MinSingle(chunk.BoxMin.y, v.y),
                    MinSingle(chunk.BoxMin.z, v.z)};
    chunk.BoxMax = {MaxSingle(chunk.BoxMax.x, v.x), MaxSingle(chunk.BoxMax.y, v.y),
                    MaxSingle(chunk.BoxMax.z, v.z)};
}

// The chunk of quad q: the cell of its centre on x and z, or nowhere for a non-finite corner.
std::uint64_t QuadKey(const TObj& obj, std::uint32_t q, float chunkSize) {
    const TTriangle& a = obj.Triangles[2 * q];
    const TTriangle& b = obj.Triangles[2 * q + 1];
    double minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
    bool finite = true;
    for (std::uint32_t i : {a.First, a.Second, a.Third, b.First, b.Second, b.Third}) {
        const TVector3& v = obj.Vertices[i];
        finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
        minX = std::min<double>(minX, v.x), maxX = std::max<double>(maxX, v.x);
        minZ = std::min<double>(minZ, v.z), maxZ = std::max<double>(maxZ, v.z);
    }
    return finite ? CellKey((minX + maxX) / 2, (minZ + maxZ) / 2, chunkSize) : NowhereKey;
}

// Chunks, runs and indices from quads sorted by chunk, texture and stored order.
void EmitChunks(TObj& obj, const std::vector<PlacedQuad>& placed) {
    TWorldChunks& out = obj.Chunks;
    out.Indices.resize(static_cast<std::size_t>(obj.TriangleCount) * 3);
    std::uint32_t written = 0; // triangles
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const PlacedQuad& p = placed[i];
        const bool newChunk = i == 0 || p.Key != placed[i - 1].Key;
        if (newChunk) {
            TWorldChunk chunk;
            chunk.FirstRun = static_cast<std::uint32_t>(out.Runs.size());
            const TVector3& first = obj.Vertices[obj.Triangles[2 * p.Quad].First];
            chunk.BoxMin = chunk.BoxMax = first;
            out.Chunks.push_back(chunk);
        }
        TWorldChunk& chunk = out.Chunks.back();
        if (newChunk || p.Texture != placed[i - 1].Texture) {
            out.Runs.push_back(TChunkRun{p.Texture, written, 0});
            ++chunk.RunCount;
        }
        for (std::uint32_t t = 2 * p.Quad; t < 2 * p.Quad + 2; ++t) {
            const TTriangle& tri = obj.Triangles[t];
            for (std::uint32_t v : {tri.First, tri.Second, tri.Third})
                Grow(chunk, obj.Vertices[v]);
            std::uint32_t* slot = &out.Indices[3 * static_cast<std::size_t>(written)];
            slot[0] = tri.First, slot[1] = tri.Second, slot[2] = tri.Third;
            ++written;
        }
        out.Runs.back().TriangleCount += 2;
    }
    // Quads with a corner at infinity or NaN would spoil a box; theirs is the whole object's.
    if (!placed.empty() && placed.back().Key == NowhereKey) {
        out.Chunks.back().BoxMin = obj.BoxMin;
        out.Chunks.back().BoxMax = obj.BoxMax;
    }
    out.SourceTriangles = obj.TriangleCount;
    out.Generation = NextGeneration.fetch_add(1);
}
} // namespace

void BuildWorldChunks(TObj& obj, float chunkSize) {
    obj.Chunks = TWorldChunks{};
    const std::uint32_t quads = static_cast<std::uint32_t>(obj.QuadTextures.size());
    if (quads == 0 || std::uint64_t{quads} * 2 != obj.TriangleCount || !(chunkSize > 0)) return;

    std::vector<PlacedQuad> placed(quads);
    for (std::uint32_t q = 0; q < quads; ++q)
        placed[q] = PlacedQuad{QuadKey(obj, q, chunkSize), obj.QuadTextures[q], q};
    std::sort(placed.begin(), placed.end());
    EmitChunks(obj, placed);
}

bool WorldChunksCurrent(const TObj& obj) {
    return !obj.Chunks.Chunks.empty() && obj.Chunks.SourceTriangles == obj.TriangleCount;
}

void MoveInWorldChunks(TObj& obj, std::uint32_t firstQuad, std::uint32_t count, float chunkSize) {
    const std::uint32_t quads = static_cast<std::uint32_t>(obj.QuadTextures.size());
    if (!WorldChunksCurrent(obj) || std::uint64_t{quads} * 2 != obj.TriangleCount ||
        std::uint64_t{firstQuad} + count > quads || !(chunkSize > 0)) {
        BuildWorldChunks(obj, chunkSize);
        return;
    }
    std::vector<PlacedQuad> moved(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t q = firstQuad + i;
        moved[i] = PlacedQuad{QuadKey(obj, q, chunkSize), obj.QuadTextures[q], q};
    }
    std::sort(moved.begin(), moved.end());

    // The other quads keep their chunk and their place in it: the stored grouping is already in
    // the sorted order the build makes, so it is read back as it stands and the moved quads are
    // merged in, without sorting the world again.
    std::vector<PlacedQuad> kept;
    kept.reserve(quads - count);
    const TWorldChunks& chunks = obj.Chunks;
    for (const TWorldChunk& chunk : chunks.Chunks) {
        std::uint64_t key = 0;
        bool keyKnown = false;
        for (std::uint32_t r = chunk.FirstRun; r < chunk.FirstRun + chunk.RunCount; ++r) {
            const TChunkRun& run = chunks.Runs[r];
            for (std::uint32_t t = run.FirstTriangle; t < run.FirstTriangle + run.TriangleCount; t += 2) {
                const std::uint32_t vertex = chunks.Indices[3 * static_cast<std::size_t>(t)];
                const std::uint32_t q = vertex / 4;
                // Quads not stored four corners apiece cannot be followed back: group afresh.
                if (q >= quads || obj.Triangles[2 * q].First != vertex) {
                    BuildWorldChunks(obj, chunkSize);
                    return;
                }
                if (q >= firstQuad && q < firstQuad + count) continue;
                if (!keyKnown) key = QuadKey(obj, q, chunkSize), keyKnown = true;
                kept.push_back(PlacedQuad{key, run.Texture, q});
            }
        }
    }
    std::vector<PlacedQuad> placed;
    placed.reserve(quads);
    std::merge(kept.begin(), kept.end(), moved.begin(), moved.end(), std::back_inserter(placed));
    obj.Chunks = TWorldChunks{};
    EmitChunks(obj, placed);
}
