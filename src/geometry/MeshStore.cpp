// Storing quads as indexed triangles and deriving the mesh's bounds, planes and frames.
#include "geometry/MeshStore.h"

#include <cmath>
#include <limits>

namespace {
void StoreQuad(TObj& obj, std::uint32_t base, const TVector3 (&corners)[4], float extent) {
    for (std::uint32_t i = 0; i < 4; ++i)
        obj.Vertices[base + i] = corners[i];
    obj.Triangles[base / 2] = TTriangle{base, base + 1, base + 2};
    obj.Triangles[base / 2 + 1] = TTriangle{base, base + 2, base + 3};
    obj.TexCoords[base] = TTexCoord{0, extent};
    obj.TexCoords[base + 1] = TTexCoord{0, 0};
    obj.TexCoords[base + 2] = TTexCoord{extent, 0};
    obj.TexCoords[base + 3] = TTexCoord{extent, extent};
}

void ResizeLists(TObj& obj) {
    obj.Vertices.resize(obj.VertexCount);
    obj.Triangles.resize(obj.TriangleCount);
    obj.Planes.resize(obj.PlaneCount);
    obj.TexCoords.resize(obj.TexCoordCount);
    obj.QuadTextures.resize(obj.TriangleCount / 2);
}

void DeriveObject(TObj& obj) {
    const std::uint32_t count = obj.VertexCount;
    if (count == 0) {
        obj.BoxMin = obj.BoxMax = obj.Centre = TVector3{};
        obj.Radius = 0;
    } else {
        PointsBox(obj.Vertices.data(), count, obj.BoxMin, obj.BoxMax);
    }

    obj.Planes.resize(obj.TriangleCount);
    for (std::uint32_t t = 0; t < obj.TriangleCount; ++t) {
        const TTriangle& tri = obj.Triangles[t];
        obj.Planes[t] =
            PlaneFromTriangle(obj.Vertices[tri.First], obj.Vertices[tri.Second], obj.Vertices[tri.Third]);
    }

    if (count == 0) return;
    TVector3 sum;
    for (std::uint32_t i = 0; i < count; ++i)
        sum = VectorAdd(sum, obj.Vertices[i]);
    obj.Centre = VectorDivide(sum, static_cast<float>(count));
    // Starts below any squared distance, so even coincident vertices give radius 0.
    float radius = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float d = DistanceSquared(obj.Centre, obj.Vertices[i]);
        if (d > radius) radius = d;
    }
    obj.Radius = std::sqrt(radius);
}

// The collision grid and drawing chunks describe the triangles they were built over; a stored
// quad makes them stale. Checked first because appends come by the hundred thousand.
void DropIndexes(TObj& obj) {
    if (obj.Grid.TriangleCount != 0 || !obj.Grid.Entries.empty() || !obj.Grid.Wide.empty() ||
        !obj.Grid.CellStarts.empty() || !obj.Grid.SlotKeys.empty())
        ClearCollisionGrid(obj.Grid);
    if (!obj.Chunks.Chunks.empty() || !obj.Chunks.Runs.empty() || !obj.Chunks.Indices.empty())
        obj.Chunks = TWorldChunks{};
}

// Object 0 as a fresh empty object, its lists' memory kept for the quads that follow.
void StartObjectZero(TRender& store) {
    if (store.Objects.empty()) {
        store.Objects.resize(1);
        return;
    }
    TObj& obj = store.Objects[0];
    std::vector<TVector3> vertices = std::move(obj.Vertices);
    std::vector<TTriangle> triangles = std::move(obj.Triangles);
    std::vector<TTexCoord> texCoords = std::move(obj.TexCoords);
    std::vector<std::int32_t> quadTextures = std::move(obj.QuadTextures);
    std::vector<TPlane> planes = std::move(obj.Planes);
    obj = TObj{};
    vertices.clear();
    triangles.clear();
    texCoords.clear();
    quadTextures.clear();
    planes.clear();
    obj.Vertices = std::move(vertices);
    obj.Triangles = std::move(triangles);
    obj.TexCoords = std::move(texCoords);
    obj.QuadTextures = std::move(quadTextures);
    obj.Planes = std::move(planes);
}
} // namespace

void PointsBox(const TVector3* points, std::size_t count, TVector3& lo, TVector3& hi) {
    lo = hi = points[0];
    for (std::size_t i = 0; i < count; ++i) {
        const TVector3& v = points[i];
        lo = {MinSingle(lo.x, v.x), MinSingle(lo.y, v.y), MinSingle(lo.z, v.z)};
        hi = {MaxSingle(hi.x, v.x), MaxSingle(hi.y, v.y), MaxSingle(hi.z, v.z)};
    }
}

void ReserveQuads(TRender& store, std::size_t quads) {
    if (store.ObjectCount == 0 || store.Objects.empty()) StartObjectZero(store);
    TObj& obj = store.Objects[0];
    const std::size_t more = std::size_t{obj.VertexCount} / 4 + quads;
    obj.Vertices.reserve(4 * more);
    obj.Triangles.reserve(2 * more);
    obj.TexCoords.reserve(4 * more);
    obj.Planes.reserve(4 * more);
    obj.QuadTextures.reserve(more);
}

bool AddQuad(TRender& store, TVector3 p1, TVector3 p2, TVector3 p3, TVector3 p4, std::int32_t texture,
             float extent) {
    if (store.ObjectCount == 0 || store.Objects.empty()) StartObjectZero(store);
    TObj& obj = store.Objects[0];
    if (obj.VertexCount > std::numeric_limits<std::uint32_t>::max() - 4) return false;
    store.ObjectCount = 1;
    store.Objects.resize(1);

    obj.VertexCount += 4;
    obj.TriangleCount += 2;
    obj.TexCoordCount += 4;
    obj.PlaneCount += 4;
    ResizeLists(obj);
    const TVector3 corners[4] = {p1, p2, p3, p4};
    StoreQuad(obj, obj.VertexCount - 4, corners, extent);
    obj.QuadTextures.back() = texture;
    obj.Texture = texture;
    DropIndexes(obj);
    return true;
}

void SetQuad(TRender& store, std::uint32_t index, TVector3 p1, TVector3 p2, TVector3 p3, TVector3 p4,
             std::int32_t texture, float extent) {
    if (index >= store.Objects.size()) return;
    TObj& obj = store.Objects[index];
    obj.VertexCount = 4;
    obj.TriangleCount = 2;
    obj.PlaneCount = 4;
    obj.TexCoordCount = 4;
    ResizeLists(obj);
    const TVector3 corners[4] = {p1, p2, p3, p4};
    StoreQuad(obj, 0, corners, extent);
    obj.QuadTextures[0] = texture;
    obj.Texture = texture;
    DropIndexes(obj);
}

void ComputeVertexFrames(TRender& store) {
    for (std::uint32_t o = 0; o < ObjectsInUse(store); ++o) {
        TObj& obj = store.Objects[o];
        // Frames are rebuilt from nothing, so repeated derivations do not pile up old tangents.
        obj.VertexFrames.assign(obj.Vertices.size(), TVertexFrame{});
        for (std::uint32_t t = 0; t < obj.TriangleCount; ++t) {
            const std::uint32_t idx[3] = {obj.Triangles[t].First, obj.Triangles[t].Second,
                                          obj.Triangles[t].Third};
            // Reversed corners: the frame normal faces away from the front side.
            const TVector3 n =
                TriangleNormal(obj.Vertices[idx[2]], obj.Vertices[idx[1]], obj.Vertices[idx[0]]);
            for (std::uint32_t i : idx) {
                obj.VertexFrames[i].Position = obj.Vertices[i];
                obj.VertexFrames[i].TexCoord = obj.TexCoords[i];
                obj.VertexFrames[i].Normal = n;
            }
            const TVector3 &p0 = obj.Vertices[idx[0]], &p1 = obj.Vertices[idx[1]], &p2 = obj.Vertices[idx[2]];
            const TTexCoord &t0 = obj.TexCoords[idx[0]], &t1 = obj.TexCoords[idx[1]],
                            &t2 = obj.TexCoords[idx[2]];
            const TVector3 e1 = VectorSub(p1, p0), e2 = VectorSub(p2, p0);
            const float du1 = t1.U - t0.U, dv1 = t1.V - t0.V, du2 = t2.U - t0.U, dv2 = t2.V - t0.V;
            // Zero texture area makes r infinite; nothing reads the resulting tangents.
            const float r = 1.0f / (du1 * dv2 - du2 * dv1);
            const TVector3 tangent = VectorScale(VectorSub(VectorScale(e1, dv2), VectorScale(e2, dv1)), r);
            const TVector3 bitangent = VectorScale(VectorSub(VectorScale(e2, du1), VectorScale(e1, du2)), r);
            for (std::uint32_t i : idx) {
                obj.VertexFrames[i].Tangent = VectorAdd(obj.VertexFrames[i].Tangent, tangent);
                obj.VertexFrames[i].Bitangent = VectorAdd(obj.VertexFrames[i].Bitangent, bitangent);
            }
        }
        for (TVertexFrame& frame : obj.VertexFrames) {
            frame.Tangent = Normalize(frame.Tangent);
            frame.Bitangent = Normalize(frame.Bitangent);
        }
    }
}

void DeriveMesh(TRender& store) {
    const std::uint32_t objects = ObjectsInUse(store);
    if (objects == 0) return;
    ComputeVertexFrames(store);
    for (std::uint32_t o = 0; o < objects; ++o) {
        TObj& obj = store.Objects[o];
        DeriveObject(obj);
        if (obj.TriangleCount >= GridMinTriangles)
            BuildCollisionGrid(obj.Grid, obj.Vertices, obj.Triangles, obj.TriangleCount, GridCellSize);
        else
            ClearCollisionGrid(obj.Grid);
        obj.Chunks = TWorldChunks{};
    }
    store.BoxMin = store.Objects[0].BoxMin;
    store.BoxMax = store.Objects[0].BoxMax;
    for (std::uint32_t o = 1; o < objects; ++o) {
        const TObj& obj = store.Objects[o];
        store.BoxMin = {MinSingle(store.BoxMin.x, obj.BoxMin.x), MinSingle(store.BoxMin.y, obj.BoxMin.y),
                        MinSingle(store.BoxMin.z, obj.BoxMin.z)};
        store.BoxMax = {MaxSingle(store.BoxMax.x, obj.BoxMax.x), MaxSingle(store.BoxMax.y, obj.BoxMax.y),
                        MaxSingle(store.BoxMax.z, obj.BoxMax.z)};
    }
}
