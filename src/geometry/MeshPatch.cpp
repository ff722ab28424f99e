// Re-deriving only the quads that moved, and what depends on them.
#include "geometry/MeshPatch.h"

#include <cmath>

namespace {
// The frames of one quad's four vertices, as ComputeVertexFrames derives them: quads own their
// vertices, so nothing outside the quad contributes.
void QuadFrames(TObj& obj, std::uint32_t q) {
    for (std::uint32_t v = 4 * q; v < 4 * q + 4; ++v)
        obj.VertexFrames[v] = TVertexFrame{};
    for (std::uint32_t t = 2 * q; t < 2 * q + 2; ++t) {
        const std::uint32_t idx[3] = {obj.Triangles[t].First, obj.Triangles[t].Second,
                                      obj.Triangles[t].Third};
        const TVector3 n = TriangleNormal(obj.Vertices[idx[2]], obj.Vertices[idx[1]], obj.Vertices[idx[0]]);
        for (std::uint32_t i : idx) {
            obj.VertexFrames[i].Position = obj.Vertices[i];
            obj.VertexFrames[i].TexCoord = obj.TexCoords[i];
            obj.VertexFrames[i].Normal = n;
        }
        const TVector3 &p0 = obj.Vertices[idx[0]], &p1 = obj.Vertices[idx[1]], &p2 = obj.Vertices[idx[2]];
        const TTexCoord &t0 = obj.TexCoords[idx[0]], &t1 = obj.TexCoords[idx[1]], &t2 = obj.TexCoords[idx[2]];
        const TVector3 e1 = VectorSub(p1, p0), e2 = VectorSub(p2, p0);
        const float du1 = t1.U - t0.U, dv1 = t1.V - t0.V, du2 = t2.U - t0.U, dv2 = t2.V - t0.V;
        const float r = 1.0f / (du1 * dv2 - du2 * dv1);
        const TVector3 tangent = VectorScale(VectorSub(VectorScale(e1, dv2), VectorScale(e2, dv1)), r);
        const TVector3 bitangent = VectorScale(VectorSub(VectorScale(e2, du1), VectorScale(e1, du2)), r);
        for (std::uint32_t i : idx) {
            obj.VertexFrames[i].Tangent = VectorAdd(obj.VertexFrames[i].Tangent, tangent);
            obj.VertexFrames[i].Bitangent = VectorAdd(obj.VertexFrames[i].Bitangent, bitangent);
        }
    }
    for (std::uint32_t v = 4 * q; v < 4 * q + 4; ++v) {
        obj.VertexFrames[v].Tangent = Normalize(obj.VertexFrames[v].Tangent);
        obj.VertexFrames[v].Bitangent = Normalize(obj.VertexFrames[v].Bitangent);
    }
}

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
} // namespace

bool MoveQuads(TRender& store, std::uint32_t firstQuad, const std::vector<TVector3>& corners) {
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
    const bool framed = obj.VertexFrames.size() == obj.Vertices.size();
    for (std::uint32_t q = firstQuad; q < firstQuad + quads; ++q) {
        if (framed) QuadFrames(obj, q);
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
    }
    return true;
}
