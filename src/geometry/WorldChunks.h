// The world's quads grouped for drawing: a grid of square chunks on x and z, each with its
// bounds and its triangles in runs of equal texture, so drawing can cull chunk by chunk and
// the cost of a frame follows what is in view rather than the size of the world. Pure data;
// collision never reads it (it keeps the world as one object).
#pragma once

#include "geometry/VectorMath.h"

#include <cstdint>
#include <vector>

struct TObj;

struct TChunkRun {
    std::int32_t Texture = 0;
    std::uint32_t FirstTriangle = 0; // into TWorldChunks::Triangles
    std::uint32_t TriangleCount = 0;
};

struct TWorldChunk {
    TVector3 BoxMin, BoxMax; // of every corner of its quads
    std::uint64_t Key = 0;   // its cell: what every quad of it has for WorldChunkKeys
    std::uint32_t FirstRun = 0, RunCount = 0;
};

struct TWorldChunks {
    // Tells one build from every other, so drawing knows when its uploaded copy is stale.
    std::uint64_t Generation = 0;
    // The object's triangle count when built; a different count means the chunks are stale.
    std::uint32_t SourceTriangles = 0;
    std::vector<TWorldChunk> Chunks;
    std::vector<TChunkRun> Runs;
    // The object's triangles again, reordered: chunk by chunk, and within a chunk by texture,
    // each group in stored order.
    std::vector<std::uint32_t> Indices; // three per triangle, as OpenGL reads them
    // A generation made by patching generation PatchedFrom (0: built whole) differs from it only
    // in the vertices [PatchVertexFirst, + PatchVertexCount) and the indices [PatchIndexFirst,
    // + PatchIndexCount): drawing that holds PatchedFrom uploads just those.
    std::uint64_t PatchedFrom = 0;
    std::uint32_t PatchVertexFirst = 0, PatchVertexCount = 0;
    std::uint32_t PatchIndexFirst = 0, PatchIndexCount = 0;
};

// Chunk edge in world units. Measured with bench_frame's floor program on the 1M-triangle field
// at its edge: 32, 64 and 128 came within the noise of a shared machine of each other; smaller
// chunks mean more boxes to test and draw calls, larger ones more drawn out of view, and 64 is
// the middle of the range where neither cost dominates.
constexpr float WorldChunkSize = 64.0f;

// Groups the quads of `obj` (triangles 2q and 2q + 1, texture QuadTextures[q]) by the cell of
// their centre on x and z. Quads with a non-finite corner go into one chunk of their own whose
// bounds are the object's box. An object whose triangles are not stored as quads, or that has
// none, gets no chunks. Call after DeriveMesh (it reads the object's box).
void BuildWorldChunks(TObj& obj, float chunkSize = WorldChunkSize);

// Are these chunks current for `obj`?
bool WorldChunksCurrent(const TObj& obj);

// The chunk key of each of quads [firstQuad, firstQuad + count): taken before they move, for
// MoveInWorldChunks. Empty for a range the object does not hold as quads.
std::vector<std::uint64_t> WorldChunkKeys(const TObj& obj, std::uint32_t firstQuad, std::uint32_t count,
                                          float chunkSize = WorldChunkSize);

// After the corners of quads [firstQuad, firstQuad + count) of `obj` changed (the editor moved a
// placement; `keysBefore` from WorldChunkKeys before the change): the same chunks
// BuildWorldChunks would make, by regrouping only the chunks the quads left and entered. When
// no quad changed chunks only those chunks' boxes are derived again; otherwise the stretch of
// chunks between the first and last touched keys is regrouped in place, and the chunks before
// and after it, their runs and indices, stay as they are. The result says what changed since
// the previous generation (PatchedFrom, the index range), so drawing can upload only that.
// Chunks that were not current are built whole.
void MoveInWorldChunks(TObj& obj, std::uint32_t firstQuad, std::uint32_t count,
                       const std::vector<std::uint64_t>& keysBefore, float chunkSize = WorldChunkSize);
