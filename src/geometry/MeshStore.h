// The triangle-mesh store: textured quads go in as four corners, are kept as indexed triangles
// with texture coordinates, and are derived into what drawing and collision read (bounds,
// planes, centre and radius, the collision grid). Vertex frames, which nothing draws or collides
// with, are made only when asked for.
//
// Counts and indices are 32-bit, so a world of any practical size fits in one object. Derived
// data goes stale when quads are stored: owners call DeriveMesh after their last change.
#pragma once

#include "geometry/CollisionGrid.h"
#include "geometry/DrawSurfaces.h"
#include "geometry/VectorMath.h"
#include "geometry/WorldChunks.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Corner indices into the object's Vertices, in drawing order; handed to OpenGL as they are,
// three GL_UNSIGNED_INT each.
struct TTriangle {
    std::uint32_t First = 0, Second = 0, Third = 0;
};
static_assert(sizeof(TTriangle) == 3 * sizeof(std::uint32_t),
              "triangles are read by OpenGL as packed indices");

struct TVertexFrame {
    TVector3 Tangent;
    TVector3 Bitangent;
    TVector3 Normal; // points away from the front side: the reverse of the triangle's plane normal
    TTexCoord TexCoord;
    TVector3 Position;
};

struct TObj {
    std::uint32_t VertexCount = 0;
    std::uint32_t TriangleCount = 0;
    std::uint32_t PlaneCount = 0; // 4 per quad; only sizes Planes until derivation
    std::uint32_t TexCoordCount = 0;
    std::vector<TVector3> Vertices;
    std::vector<TVertexFrame> VertexFrames; // empty until asked for (VertexFramesOf)
    std::vector<TTriangle> Triangles;
    std::vector<TTexCoord> TexCoords;
    std::string Name;
    std::int32_t Texture = 0;               // texture of the quad stored last
    std::vector<std::int32_t> QuadTextures; // texture of each quad, triangles 2q and 2q + 1
    TVector3 BoxMin, BoxMax;
    std::vector<TPlane> Planes;
    TVector3 Centre;
    float Radius = 0;
    TCollisionGrid Grid;
    TWorldChunks Chunks;    // built by world assembly only; drawing ignores them once stale
    TDrawSurfaces Surfaces; // made with the chunks; drawing ignores them once stale
};

class TRender {
  public:
    // Objects 0 .. ObjectCount - 1 are in use. Setting it to 0 empties the store: the next
    // AddQuad starts a fresh object.
    std::uint32_t ObjectCount = 0;
    std::vector<TObj> Objects;
    TVector3 BoxMin, BoxMax;
};

// Objects that take part in derivation, drawing and collision: ObjectCount, but never more than
// the list holds.
inline std::uint32_t ObjectsInUse(const TRender& store) {
    return store.ObjectCount < store.Objects.size() ? store.ObjectCount
                                                    : static_cast<std::uint32_t>(store.Objects.size());
}

// Quads: p1..p4 run around the quad; triangles (p1, p2, p3) and (p1, p3, p4), so the front face
// is the side from which p1, p2, p3 run clockwise. Texture coordinates are (0, S), (0, 0),
// (S, 0), (S, S).

// Appends a quad to object 0. Returns false, storing nothing, only when the object's 32-bit
// vertex count is full. Starting object 0 afresh (a store emptied by ObjectCount 0) keeps the
// memory its lists held, so a store that is refilled does not allocate again.
bool AddQuad(TRender& store, TVector3 p1, TVector3 p2, TVector3 p3, TVector3 p4, std::int32_t texture,
             float extent);

// Makes room for `quads` more quads in object 0, so that many AddQuad calls grow no list. On an
// emptied store (ObjectCount 0) the room is for the object AddQuad starts next.
void ReserveQuads(TRender& store, std::size_t quads);

// Makes existing object `index` hold exactly this one quad. A slot that does not exist is left
// alone (nothing is created).
void SetQuad(TRender& store, std::uint32_t index, TVector3 p1, TVector3 p2, TVector3 p3, TVector3 p4,
             std::int32_t texture, float extent);

// The axis-aligned box of `count` (at least 1) points, as derivation bounds an object: from the
// first point, folded with MinSingle and MaxSingle in order (so NaN corners land where they do
// there).
void PointsBox(const TVector3* points, std::size_t count, TVector3& lo, TVector3& hi);

// Vertex frames (normal, tangent, bitangent) of every vertex of objects in use, into each
// object's VertexFrames.
void ComputeVertexFrames(TRender& store);
// The frames of `obj`'s current vertices, computed now (they cost 56 bytes a vertex, and no part
// of the engine reads them, so derivation does not keep them).
const std::vector<TVertexFrame>& VertexFramesOf(TObj& obj);

// Everything drawing and collision need: object and store boxes, one plane per triangle, centre,
// bounding radius and the collision grid; frames asked for before are dropped. A store with no
// objects is left as it is; an object without vertices gets a zero box, centre and radius. The
// grid of a large object is built on a second load thread beside the rest (LoadThreads.h), with
// the same result as one thread.
void DeriveMesh(TRender& store);
// DeriveMesh, and every object's drawing chunks (WorldChunks.h): what world assembly derives.
// Boxes and chunks are made on the calling thread, then `whenDrawable` (when given) is called
// there, while planes and grids are still being derived beside it: what drawing reads is final
// by then, so a load can hand it to OpenGL meanwhile. While the calling thread waits for the
// rest, it calls `whileWaiting` (when given) as RunSideBySide does.
// With `planesMade`, an object whose Planes already has one entry per triangle keeps them: a load
// made them with AppendPlanes while the quads were still being stored.
// With `drawingMade`, objects whose chunks and surfaces are current keep them and their boxes: a
// load made them with DeriveWorldDrawing on the thread that placed the quads.
void DeriveWorldMesh(TRender& store, const std::function<void()>& whenDrawable = {},
                     const std::function<void()>& whileWaiting = {}, bool planesMade = false,
                     bool drawingMade = false);
// What drawing reads of every object (boxes, drawing chunks and surfaces), as DeriveWorldMesh
// makes it: for a load to make on a thread of its own once every quad is stored.
void DeriveWorldDrawing(TRender& store);

// Appends to `planes` the planes derivation gives triangles [planes.size(), end) of `triangles`
// over `vertices`, so they can be made piece by piece while later triangles are still stored.
void AppendPlanes(std::vector<TPlane>& planes, const TVector3* vertices, const TTriangle* triangles,
                  std::uint32_t end);

// Objects with fewer triangles are scanned directly; a grid would cost more than it saves.
constexpr std::uint32_t GridMinTriangles = 64;

// The viewer is a sphere of this radius around the camera: the game walks it through the world
// and the editor's loads and Ctrl+P place it over the start point.
constexpr float ViewerRadius = 4.0f;

// Cell edge of the collision grid in world units: about the viewer sphere's diameter, so a
// viewer query reads a 2 x 2 x 2 to 3 x 3 x 3 block of cells.
constexpr float GridCellSize = 8.0f;
