// Storing quads as indexed triangles and deriving the mesh's bounds, planes and frames.
#include "geometry/MeshStore.h"

#include "common/LoadThreads.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {
// Appends one quad's vertices, triangles and texture coordinates: each entry is written once,
// and each list grows by at most one allocation (a quad's own mesh is exactly one quad).
void AppendQuadLists(TObj& obj, const TVector3 (&corners)[4], float extent) {
    const auto base = static_cast<std::uint32_t>(obj.Vertices.size());
    obj.Vertices.insert(obj.Vertices.end(), corners, corners + 4);
    obj.Triangles.insert(obj.Triangles.end(),
                         {TTriangle{base, base + 1, base + 2}, TTriangle{base, base + 2, base + 3}});
    obj.TexCoords.insert(obj.TexCoords.end(), {TTexCoord{0, extent}, TTexCoord{0, 0}, TTexCoord{extent, 0},
                                               TTexCoord{extent, extent}});
}

// Planes are not sized here: derivation writes one per triangle, and nothing reads them before.
void ResizeLists(TObj& obj) {
    obj.Vertices.resize(obj.VertexCount);
    obj.Triangles.resize(obj.TriangleCount);
    obj.TexCoords.resize(obj.TexCoordCount);
    obj.QuadTextures.resize(obj.TriangleCount / 2);
}

// Do the lists hold exactly what the counters say (as AddQuad keeps them)?
bool ListsMatchCounts(const TObj& obj) {
    return obj.Vertices.size() == obj.VertexCount && obj.Triangles.size() == obj.TriangleCount &&
           obj.TexCoords.size() == obj.TexCoordCount && obj.QuadTextures.size() * 2 == obj.TriangleCount;
}

// The object's box: what drawing and the chunks read first.
void DeriveBox(TObj& obj) {
    if (obj.VertexCount == 0)
        obj.BoxMin = obj.BoxMax = TVector3{};
    else
        PointsBox(obj.Vertices.data(), obj.VertexCount, obj.BoxMin, obj.BoxMax);
}

// Planes, centre and radius: what collision reads beside the grid. With `planesMade`, planes
// already made for every triangle are kept.
void DerivePlanesAndSphere(TObj& obj, bool planesMade) {
    const std::uint32_t count = obj.VertexCount;
    if (count == 0) {
        obj.Centre = TVector3{};
        obj.Radius = 0;
    }

    if (!planesMade || obj.Planes.size() != obj.TriangleCount) {
        // Written once, in place of whatever an earlier derivation left (its memory is kept).
        obj.Planes.clear();
        obj.Planes.reserve(obj.TriangleCount);
        AppendPlanes(obj.Planes, obj.Vertices.data(), obj.Triangles.data(), obj.TriangleCount);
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

// Frames are made only when asked for; any kept from an earlier request describe old vertices.
void DropVertexFrames(TObj& obj) {
    if (obj.VertexFrames.capacity() != 0) std::vector<TVertexFrame>().swap(obj.VertexFrames);
}

// The collision grid and drawing chunks describe the triangles they were built over; a stored
// quad makes them stale. Checked first because appends come by the hundred thousand.
void DropIndexes(TObj& obj) {
    if (obj.Grid.TriangleCount != 0 || !obj.Grid.Entries.empty() || !obj.Grid.Wide.empty() ||
        !obj.Grid.CellStarts.empty() || !obj.Grid.SlotKeys.empty())
        ClearCollisionGrid(obj.Grid);
    if (!obj.Chunks.Chunks.empty() || !obj.Chunks.Runs.empty() || !obj.Chunks.Indices.empty())
        obj.Chunks = TWorldChunks{};
    if (!obj.Surfaces.Chunks.empty()) obj.Surfaces = TDrawSurfaces{};
    DropVertexFrames(obj);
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
    obj.Planes.reserve(2 * more);
    obj.QuadTextures.reserve(more);
}

bool AddQuad(TRender& store, TVector3 p1, TVector3 p2, TVector3 p3, TVector3 p4, std::int32_t texture,
             float extent) {
    if (store.ObjectCount == 0 || store.Objects.empty()) StartObjectZero(store);
    TObj& obj = store.Objects[0];
    if (obj.VertexCount > std::numeric_limits<std::uint32_t>::max() - 4) return false;
    store.ObjectCount = 1;
    store.Objects.resize(1);

    // Lists someone sized past the counters are first cut back to them, as a resize would.
    if (!ListsMatchCounts(obj)) ResizeLists(obj);
    obj.VertexCount += 4;
    obj.TriangleCount += 2;
    obj.TexCoordCount += 4;
    obj.PlaneCount += 4;
    const TVector3 corners[4] = {p1, p2, p3, p4};
    AppendQuadLists(obj, corners, extent);
    obj.QuadTextures.push_back(texture);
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
    obj.Vertices.clear();
    obj.Triangles.clear();
    obj.TexCoords.clear();
    obj.QuadTextures.clear();
    const TVector3 corners[4] = {p1, p2, p3, p4};
    AppendQuadLists(obj, corners, extent);
    obj.QuadTextures.push_back(texture);
    obj.Texture = texture;
    DropIndexes(obj);
}

namespace {
void ComputeObjectFrames(TObj& obj) {
    // Frames are rebuilt from nothing, so repeated requests do not pile up old tangents.
    obj.VertexFrames.assign(obj.Vertices.size(), TVertexFrame{});
    for (std::uint32_t t = 0; t < obj.TriangleCount; ++t) {
        const std::uint32_t idx[3] = {obj.Triangles[t].First, obj.Triangles[t].Second,
                                      obj.Triangles[t].Third};
        // Reversed corners: the frame normal faces away from the front side.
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

// What drawing reads of one object: its box and, with `chunks`, its drawing chunks and surfaces.
// `besideCollision`: collision is derived on the other threads meanwhile, so the surfaces take
// this one alone.
void DeriveDrawn(TObj& obj, bool chunks, bool besideCollision = true) {
    DeriveBox(obj);
    DropVertexFrames(obj);
    if (chunks) {
        BuildWorldChunks(obj);
        BuildDrawSurfaces(obj, besideCollision);
    } else {
        obj.Chunks = TWorldChunks{};
        obj.Surfaces = TDrawSurfaces{};
    }
}

// What collision reads of one object. The grid reads only vertices and triangles and writes only
// the grid, so it is built beside the planes; small objects (a quad drawn on its own) are not
// worth a thread.
void DeriveCollided(TObj& obj, bool planesMade) {
    const auto grid = [&obj] {
        if (obj.TriangleCount >= GridMinTriangles)
            BuildCollisionGrid(obj.Grid, obj.Vertices, obj.Triangles, obj.TriangleCount, GridCellSize);
        else
            ClearCollisionGrid(obj.Grid);
    };
    const auto planes = [&obj, planesMade] { DerivePlanesAndSphere(obj, planesMade); };
    if (obj.TriangleCount >= GridMinTriangles)
        RunSideBySide(planes, grid);
    else
        planes(), grid();
}

// The drawn and the collided halves write different members and read only vertices, triangles
// and quad textures, so they run side by side; `whenDrawable` follows the drawn half on the
// calling thread.
void DeriveStore(TRender& store, bool chunks, const std::function<void()>& whenDrawable,
                 const std::function<void()>& whileWaiting, bool planesMade, bool drawingMade) {
    const std::uint32_t objects = ObjectsInUse(store);
    if (objects == 0) return;
    std::uint64_t triangles = 0;
    for (std::uint32_t o = 0; o < objects; ++o)
        triangles += store.Objects[o].TriangleCount;
    const auto drawn = [&store, objects, chunks, &whenDrawable, drawingMade] {
        for (std::uint32_t o = 0; o < objects; ++o) {
            TObj& obj = store.Objects[o];
            if (drawingMade && chunks && WorldChunksCurrent(obj) && DrawSurfacesCurrent(obj)) continue;
            DeriveDrawn(obj, chunks);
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
        if (whenDrawable) whenDrawable();
    };
    const auto collided = [&store, objects, planesMade] {
        for (std::uint32_t o = 0; o < objects; ++o)
            DeriveCollided(store.Objects[o], planesMade);
    };
    if (triangles >= GridMinTriangles)
        RunSideBySide(drawn, collided, whileWaiting);
    else
        drawn(), collided();
}
} // namespace

void ComputeVertexFrames(TRender& store) {
    for (std::uint32_t o = 0; o < ObjectsInUse(store); ++o)
        ComputeObjectFrames(store.Objects[o]);
}

const std::vector<TVertexFrame>& VertexFramesOf(TObj& obj) {
    ComputeObjectFrames(obj);
    return obj.VertexFrames;
}

void DeriveMesh(TRender& store) {
    DeriveStore(store, false, {}, {}, false, false);
}

void DeriveWorldMesh(TRender& store, const std::function<void()>& whenDrawable,
                     const std::function<void()>& whileWaiting, bool planesMade, bool drawingMade) {
    DeriveStore(store, true, whenDrawable, whileWaiting, planesMade, drawingMade);
}

void DeriveWorldDrawing(TRender& store) {
    // Nothing else is derived yet: the surfaces may take both load threads.
    for (std::uint32_t o = 0; o < ObjectsInUse(store); ++o)
        DeriveDrawn(store.Objects[o], true, false);
}

void AppendPlanes(std::vector<TPlane>& planes, const TVector3* vertices, const TTriangle* triangles,
                  std::uint32_t end) {
    for (std::size_t t = planes.size(); t < end; ++t) {
        const TTriangle& tri = triangles[t];
        planes.push_back(PlaneFromTriangle(vertices[tri.First], vertices[tri.Second], vertices[tri.Third]));
    }
}
