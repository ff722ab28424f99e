// Drawing a mesh store culled against the frustum of the last ExtractFrustum: object by object,
// and within an object that has current world chunks, chunk by chunk. Needs a current OpenGL
// context.
#pragma once

#include "geometry/MeshStore.h"
#include "geometry/VectorMath.h"

#include <cstdint>
#include <utility>
#include <vector>

// Draws every object in use whose box, moved by `offset`, passes BoxInFrustum, translated by
// `offset`. Within an object, each run of consecutive quads sharing a texture is bound once
// and drawn with one glDrawElements, so a one-texture object is one call. An object with
// current chunks (see WorldChunks.h) is instead drawn chunk by chunk: each chunk whose box
// passes the same test draws its runs, from buffer objects where the context offers them
// (OpenGL 1.5 or GL_ARB_vertex_buffer_object), from client arrays otherwise. Only vertex and
// texture-coordinate arrays are supplied; blending, lighting, colour and texturing are the
// caller's. Both client arrays are disabled, and no buffer object is left bound, on return.
// Recorded into a display list, the frustum test happens once, at recording.
void DrawMesh(const TRender& store, const TVector3& offset);
// DrawMesh with every object taken as passing the frustum test: for a store that its caller
// filled with only what passed a finer test of its own (quad by quad).
void DrawMeshAccepted(const TRender& store, const TVector3& offset);

// Hands OpenGL now what DrawMesh of `store` would upload or pin on its first draw: the vertices,
// texture coordinates and chunk indices of object 0, when its chunks are current and buffer
// objects are used. A load calls it while the rest of the world is still derived, so the first
// frame does not wait for it. Leaves no buffer object bound. Does nothing without a current
// context.
// With `verticesStreamed`, the caller has handed over every vertex of object 0 already, through
// BeginVertexUpload and UploadVertices, and only the chunk indices are uploaded.
void PrepareMeshDrawing(const TRender& store, bool verticesStreamed = false);

// The world's arrays are about to change or go (a load, an edit): buffers pinned to them let go
// of them first, and the next draw pins them again. Needs the context current when anything is
// pinned.
void ReleaseMeshMemory();

// A load that stores a world's quads on another thread hands OpenGL their vertices and texture
// coordinates as they come, while this thread would otherwise wait: BeginVertexUpload sizes the
// buffer for `vertexCount` vertices and returns whether buffer objects are in use at all (without
// them there is nothing to hand over); UploadVertices copies vertices [first, first + count) of
// object 0 from the given arrays. Until PrepareMeshDrawing, no uploaded copy counts as current.
bool BeginVertexUpload(std::uint32_t vertexCount);
void UploadVertices(std::uint32_t first, std::uint32_t count, const TVector3* vertices,
                    const TTexCoord* texCoords);

struct MeshDrawingState {
    // Switches for tests and benchmarks: chunked drawing at all, and buffer objects for it.
    bool UseChunks = true;
    bool UseBuffers = true;
    // Buffer objects whose stores are the world's own arrays (GL_AMD_pinned_memory), where the
    // context offers them: nothing is copied to OpenGL or held twice.
    bool UsePinned = true;
    // Draw the world's merged surfaces (fewer, larger triangles with the same picture) instead of
    // every quad: the `[video] draw_less` setting; off draws every quad as stored.
    bool DrawLess = true;
    // With DrawLess, leave out the triangles of chunks beyond the nearest ones that cover no pixel
    // centre this frame (they would make no pixel); off only to compare pictures in tests.
    bool SkipThinTriangles = true;
    // Chunked drawing flushes after about this many triangles (0: never). Measured on the
    // 1M-triangle scattered world with this machine's software renderer: 16384 drew its frames
    // about a quarter faster than no flush and needed 33 MB less at the first game frame; 8192
    // was no better.
    std::uint32_t FlushTriangles = 16384;
    // What the context offers, read on the first chunked draw.
    bool BuffersRead = false;
    bool HasBuffers = false;
    bool HasPinned = false;
    // The one uploaded copy (the world's): its build generation and buffer names.
    std::uint64_t UploadedGeneration = 0;
    std::uint32_t ArrayBuffer = 0, ElementBuffer = 0;
    std::uint32_t TexCoordOffset = 0; // bytes into ArrayBuffer
    // Pinned: ArrayBuffer is the vertices, TexCoordBuffer the texture coordinates and
    // ElementBuffer the chunk indices, each the array at the pointer noted here.
    bool Pinned = false;
    std::uint32_t TexCoordBuffer = 0;
    const void* PinnedVertices = nullptr;
    const void* PinnedTexCoords = nullptr;
    const void* PinnedIndices = nullptr;
    // Vertices the array buffer was sized for by BeginVertexUpload, and how many of them, from
    // the first, UploadVertices has filled in; both 0 once anything else uses the buffer.
    std::uint32_t StreamedCapacity = 0, StreamedVertices = 0;
    // The uploaded copy of the world's drawing surfaces (DrawSurfaces.h): their generation and
    // buffer names, where the texture coordinates start, and where each chunk's indices start.
    std::uint64_t SurfacesUploaded = 0;
    std::uint32_t SurfaceArrayBuffer = 0, SurfaceElementBuffer = 0;
    std::uint32_t SurfaceTexCoordOffset = 0;
    std::vector<std::uint32_t> SurfaceChunkIndex;  // first index of each chunk's triangles
    std::vector<std::uint32_t> SurfaceChunkVertex; // first vertex of each chunk
    // The chunks in view this frame, nearest first: squared distance from the eye, chunk.
    std::vector<std::pair<float, std::uint32_t>> Visible;
    // Their texture runs in drawing order (DrawSurfaceChunks): by distance band, by texture and
    // lightmap page, then nearest first.
    struct TRunDraw {
        std::uint32_t Band; // distance band: 0 nearest
        std::int32_t Texture;
        std::int32_t Page;      // lightmap page, -1 for none
        std::uint32_t Sequence; // place in the nearest-first walk
        std::uint32_t Chunk, Run;
        bool operator<(const TRunDraw& o) const {
            if (Band != o.Band) return Band < o.Band;
            if (Texture != o.Texture) return Texture < o.Texture;
            return Page != o.Page ? Page < o.Page : Sequence < o.Sequence;
        }
    };
    std::vector<TRunDraw> RunOrder;
    // Far chunks' vertices in window coordinates this frame (NaN where the eye cannot project
    // them), where each far chunk's start in it (by chunk), and the triangles of one far run
    // that may cover a pixel centre.
    std::vector<std::pair<float, float>> Projected;
    std::vector<std::uint32_t> ProjectedFirst;
    std::vector<std::uint32_t> KeptIndices;
    // Triangles a far run left out this frame: they covered no pixel centre.
    std::uint64_t TrianglesSkipped = 0;
    // Chunks and triangles drawn by the last chunked DrawMesh, for tests and benchmarks.
    std::uint32_t ChunksDrawn = 0;
    std::uint64_t TrianglesDrawn = 0;

    // Baked light over the merged surfaces: the `[video] lightmaps` switch, and a second texture
    // unit where the context has one (off: a second pass that multiplies, as a context without
    // one draws; for tests).
    bool Lightmaps = true;
    bool UseMultitexture = true;
    // The pages of the lightmap set attached to the world's chunks (TSurfaceChunk::LitFor), as
    // textures, and a white texel for surfaces that have no light in it.
    std::uint64_t LightmapSerial = 0;
    std::vector<std::uint32_t> LightmapTextures;
    std::uint32_t WhiteTexture = 0;
    bool MultitextureRead = false;
    bool HasMultitexture = false;
    // What the uploaded surfaces hold of the light: the set (0: drawn without) and the light's
    // generation; and where the light coordinates start in the array buffer.
    std::uint64_t SurfacesUploadedSerial = 0, SurfacesUploadedLight = 0;
    std::uint32_t SurfaceLightOffset = 0;
    // Lit triangles drawn by the last chunked DrawMesh (with a page), for tests.
    std::uint64_t LitTrianglesDrawn = 0;
};

// One lightmap page: RGB texels, rows from the top, `Width` and `Height` powers of two.
struct LightmapPicture {
    int Width = 0, Height = 0;
    const std::uint8_t* Rgb = nullptr;
};
// Makes `pages` the textures of the lightmap set `serial` (above 0), replacing any earlier ones;
// chunks lit by that set are then drawn with them. Needs a current context.
void SetLightmapPages(const std::vector<LightmapPicture>& pages, std::uint64_t serial);
// No lightmaps any more: every surface is drawn full-bright. Needs a current context when pages
// were set.
void DropLightmapPages();

MeshDrawingState& MeshDrawing();
// Forgets the uploaded copy and the context's capabilities without calling OpenGL (the context
// they belonged to may be gone); the switches return to on.
void ResetMeshDrawing();
