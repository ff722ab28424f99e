// Re-deriving only the quads that moved, and what depends on them.
#include "geometry/MeshPatch.h"

#include <algorithm>
#include <cmath>

namespace {
// Box, centre and radius over every vertex, folded in the order derivation folds them, so the
// result is bit for bit the one a whole derivation gives: the box and the sum in one pass, the
// radius in a second. A few milliseconds for millions of vertices.
void Bounds(TObj& obj) {
    const std::uint32_t count = obj.VertexCount;
    if (count == 0) return;
    const TVector3* v = obj.Vertices.data();
    TVector3 lo = v[0], hi = v[0], sum;
    for (std::uint32_t i = 0; i < count; ++i) {
        lo = {MinSingle(lo.x, v[i].x), MinSingle(lo.y, v[i].y), MinSingle(lo.z, v[i].z)};
        hi = {MaxSingle(hi.x, v[i].x), MaxSingle(hi.y, v[i].y), MaxSingle(hi.z, v[i].z)};
        sum = VectorAdd(sum, v[i]);
    }
    obj.BoxMin = lo;
    obj.BoxMax = hi;
    obj.Centre = VectorDivide(sum, static_cast<float>(count));
    float radius = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float d = DistanceSquared(obj.Centre, v[i]);
        if (d > radius) radius = d;
    }
    obj.Radius = std::sqrt(radius);
}

// `keys` merged into the ascending `into`, without repeats.
void MergeKeys(std::vector<std::uint64_t>& into, std::vector<std::uint64_t> keys) {
    std::sort(keys.begin(), keys.end());
    const std::size_t old = into.size();
    into.insert(into.end(), keys.begin(), keys.end());
    std::inplace_merge(into.begin(), into.begin() + static_cast<std::ptrdiff_t>(old), into.end());
    into.erase(std::unique(into.begin(), into.end()), into.end());
}

std::vector<std::uint64_t> CellsOf(const TGridPlacements& placements) {
    std::vector<std::uint64_t> cells;
    cells.reserve(placements.Cells.size());
    for (const auto& cell : placements.Cells)
        cells.push_back(cell.first);
    return cells;
}
} // namespace

bool MoveQuads(TRender& store, std::uint32_t firstQuad, const std::vector<TVector3>& corners,
               TMeshTouched* touched) {
    if (ObjectsInUse(store) == 0 || corners.size() % 4 != 0) return false;
    TObj& obj = store.Objects[0];
    const std::uint64_t count = corners.size() / 4;
    if (firstQuad + count > obj.QuadTextures.size() || 2 * (firstQuad + count) > obj.TriangleCount ||
        4 * (firstQuad + count) > obj.VertexCount)
        return false;
    const std::uint32_t quads = static_cast<std::uint32_t>(count);
    // Quads own their four vertices (AddQuad's layout); anything else is derived whole.
    for (std::uint32_t q = firstQuad; q < firstQuad + quads; ++q)
        if (obj.Triangles[2 * q].First != 4 * q) return false;

    const TGridPlacements before =
        CollisionGridPlacements(obj.Grid, obj.Vertices, obj.Triangles, 2 * firstQuad, 2 * quads);
    const bool chunked = WorldChunksCurrent(obj);
    const std::vector<std::uint64_t> chunkKeys =
        chunked ? WorldChunkKeys(obj, firstQuad, quads) : std::vector<std::uint64_t>{};
    for (std::size_t i = 0; i < corners.size(); ++i)
        obj.Vertices[4 * std::size_t{firstQuad} + i] = corners[i];
    // Frames made before describe the old corners; VertexFramesOf makes them again when asked.
    obj.VertexFrames.clear();
    for (std::uint32_t q = firstQuad; q < firstQuad + quads; ++q) {
        for (std::uint32_t t = 2 * q; t < 2 * q + 2 && t < obj.Planes.size(); ++t) {
            const TTriangle& tri = obj.Triangles[t];
            obj.Planes[t] =
                PlaneFromTriangle(obj.Vertices[tri.First], obj.Vertices[tri.Second], obj.Vertices[tri.Third]);
        }
    }
    Bounds(obj);
    store.BoxMin = store.Objects[0].BoxMin;
    store.BoxMax = store.Objects[0].BoxMax;
    for (std::uint32_t o = 1; o < ObjectsInUse(store); ++o) {
        const TObj& other = store.Objects[o];
        store.BoxMin = {MinSingle(store.BoxMin.x, other.BoxMin.x), MinSingle(store.BoxMin.y, other.BoxMin.y),
                        MinSingle(store.BoxMin.z, other.BoxMin.z)};
        store.BoxMax = {MaxSingle(store.BoxMax.x, other.BoxMax.x), MaxSingle(store.BoxMax.y, other.BoxMax.y),
                        MaxSingle(store.BoxMax.z, other.BoxMax.z)};
    }
    ReindexCollisionGrid(obj.Grid, before, obj.Vertices, obj.Triangles, 2 * firstQuad, 2 * quads);
    if (chunked) {
        MoveInWorldChunks(obj, firstQuad, quads, chunkKeys);
        obj.Chunks.PatchVertexFirst = 4 * firstQuad;
        obj.Chunks.PatchVertexCount = 4 * quads;
        std::vector<std::uint64_t> keys;
        MergeKeys(keys, chunkKeys);
        MergeKeys(keys, WorldChunkKeys(obj, firstQuad, quads));
        UpdateDrawSurfaces(obj, keys);
    }
    if (touched) {
        touched->Quads.emplace_back(firstQuad, quads);
        MergeKeys(touched->Cells, CellsOf(before));
        MergeKeys(touched->Cells, CellsOf(CollisionGridPlacements(obj.Grid, obj.Vertices, obj.Triangles,
                                                                  2 * firstQuad, 2 * quads)));
        if (chunked) {
            MergeKeys(touched->Chunks, chunkKeys);
            MergeKeys(touched->Chunks, WorldChunkKeys(obj, firstQuad, quads));
        }
    }
    return true;
}
