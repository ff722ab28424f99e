// The world's drawing surfaces: within each drawing chunk, neighbouring quads that lie in one
// plane, face the same way, and share a texture and its mapping (up to whole-number shifts, as
// textures repeat) are drawn as one rectangle; every other quad is a surface of its own, drawn as
// stored. A tiled floor of thousands of triangles becomes a few dozen, with the same picture.
// Collision never reads surfaces: it keeps the exact quads. Pure data, like the chunks they follow.
//
// Merged edges are given every corner of a neighbouring surface that lies on them, so no surface
// ends in the middle of another's edge where the two did not before (no cracks along T-junctions).
#pragma once

#include "geometry/VectorMath.h"
#include "geometry/WorldChunks.h"

#include <cstdint>
#include <vector>

struct TObj;

// u = dot(p, UGradient) + UOffset, and the same for v: the texture coordinates of every point of
// the surface's plane.
struct TSurfaceMapping {
    TVector3 UGradient, VGradient;
    double UOffset = 0, VOffset = 0;
};

struct TDrawSurface {
    std::int32_t Texture = 0;
    // The front side's unit normal (the side from which the quads' corners run clockwise) and
    // the plane: dot(Normal, p) = Distance.
    TVector3 Normal;
    float Distance = 0;
    TSurfaceMapping Mapping;
    // The rectangle, around its outline, and the texture coordinates there; for a surface of one
    // quad, that quad's four corners as stored (drawn as triangles 0 1 2 and 0 2 3, as stored).
    TVector3 Corners[4];
    TTexCoord TexCoords[4];
    // Its quads (indices of object quads), in TSurfaceChunk::Quads.
    std::uint32_t FirstQuad = 0, QuadCount = 0;
    // Its drawn vertices and triangles, in its chunk's Vertices and Indices: each surface's are
    // contiguous, in the order of the surfaces.
    std::uint32_t FirstVertex = 0, VertexCount = 0;
    std::uint32_t FirstTriangle = 0, TriangleCount = 0;
};

// The surfaces of one drawing chunk and what drawing reads of them: their own vertices and
// texture coordinates, and triangles (indices into this chunk's vertices) in runs of one texture.
struct TSurfaceChunk {
    std::uint64_t Key = 0; // the drawing chunk's key (TWorldChunk::Key)
    std::vector<TDrawSurface> Surfaces;
    std::vector<std::uint32_t> Quads;
    std::vector<TVector3> Vertices;
    std::vector<TTexCoord> TexCoords;
    std::vector<std::uint32_t> Indices; // three per triangle
    std::vector<TChunkRun> Runs;        // FirstTriangle counts from this chunk's first triangle
    // Every corner of this chunk's surfaces, once, sorted three ways (by y, z, x; by x, z, y; by
    // x, y, z) so the corners on a line along each axis are found by a search. Made only when
    // a merged surface lies in or beside this chunk (its edges search them).
    bool CornersIndexed = false;
    std::vector<TVector3> CornersAlong[3];
    // Baked light, when a lightmap set is attached (light/SurfaceLight.h); all of it is dropped
    // whenever the geometry above is made again. LitFor names the set (0: none); LightCoords has
    // each vertex's place in its surface's page (0 to 1 each way); LitIndices and LitRuns are the
    // triangles again, in runs of one texture and one page (LitPages: -1 for a surface the set
    // has no light for, drawn full-bright).
    std::uint64_t LitFor = 0;
    std::vector<std::uint64_t> SurfaceKeys; // per surface, made when first needed
    std::vector<TTexCoord> LightCoords;
    std::vector<std::uint32_t> LitIndices;
    std::vector<TChunkRun> LitRuns;
    std::vector<std::int32_t> LitPages;
};

struct TDrawSurfaces {
    // The chunk generation (TWorldChunks::Generation) these surfaces were made for, and one of
    // their own that changes whenever they do.
    std::uint64_t ChunksGeneration = 0;
    std::uint64_t Generation = 0;
    std::vector<TSurfaceChunk> Chunks; // one per drawing chunk, in the chunks' order
    std::uint64_t TriangleCount = 0;   // drawn, over all chunks
    // Changes whenever any chunk's baked light is attached or dropped, so an uploaded copy of
    // the light's arrays knows it is stale.
    std::uint64_t LightGeneration = 0;
};

// Makes the surfaces of every drawing chunk of `obj`. The result does not depend on the number
// of load threads. Chunks that are not current, or that hold triangles not paired as AddQuad
// pairs them, get no surfaces (drawing then draws every quad). With `oneThread`, all of it runs
// on the calling thread (a load derives collision on the others meanwhile).
void BuildDrawSurfaces(TObj& obj, bool oneThread = false);

// Are these surfaces current for the object's chunks?
bool DrawSurfacesCurrent(const TObj& obj);

// After the quads of chunks `touchedKeys` (ascending or not) changed and the chunks were
// regrouped (MoveInWorldChunks): the surfaces of those chunks are made again, and the outlines of
// the chunks beside them take in their new corners; every other chunk's surfaces stay. The
// result is what BuildDrawSurfaces would give, except that a neighbour may keep an outline point
// no corner needs any more (harmless: one more vertex on a straight edge). Surfaces that were not
// current are built whole.
void UpdateDrawSurfaces(TObj& obj, const std::vector<std::uint64_t>& touchedKeys);

// After a chunk's baked light was attached or dropped: a new LightGeneration, so drawing uploads
// it again.
void NoteSurfaceLightChanged(TDrawSurfaces& surfaces);
