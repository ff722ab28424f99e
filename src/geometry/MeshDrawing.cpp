// Culled drawing of mesh objects in runs of equal texture, and of world chunks from buffer
// objects or client arrays.
#include "geometry/MeshDrawing.h"

#include "geometry/Frustum.h"
#include "platform/Window.h" // OpenGL 1.5 entry points are looked up, not linked
#include "textures/TextureRegistry.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {
MeshDrawingState State;

struct BufferCalls {
    PFNGLGENBUFFERSPROC Gen = nullptr;
    PFNGLBINDBUFFERPROC Bind = nullptr;
    PFNGLBUFFERDATAPROC Data = nullptr;
    PFNGLBUFFERSUBDATAPROC SubData = nullptr;
    PFNGLISBUFFERPROC Is = nullptr;
} Calls;

template <typename T> T Lookup(const char* core, const char* arb) {
    void* p = Platform::GetGLProcAddress(core);
    if (!p) p = Platform::GetGLProcAddress(arb);
    return reinterpret_cast<T>(p);
}

struct MultitextureCalls {
    PFNGLACTIVETEXTUREARBPROC Active = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActive = nullptr;
} Multi;

// A second texture unit is core from OpenGL 1.3 and the same entry points, with an ARB suffix,
// in the extension; without it the light is a second, multiplying pass.
bool MultitextureOffered() {
    if (!State.MultitextureRead) {
        State.MultitextureRead = true;
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        int major = 0, minor = 0;
        if (version) std::sscanf(version, "%d.%d", &major, &minor);
        const bool offered =
            major > 1 || (major == 1 && minor >= 3) ||
            Platform::HasGLExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                                     "GL_ARB_multitexture");
        GLint units = 1;
        if (offered) glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        if (offered && units >= 2) {
            Multi.Active = Lookup<PFNGLACTIVETEXTUREARBPROC>("glActiveTexture", "glActiveTextureARB");
            Multi.ClientActive =
                Lookup<PFNGLCLIENTACTIVETEXTUREARBPROC>("glClientActiveTexture", "glClientActiveTextureARB");
        }
        State.HasMultitexture = Multi.Active && Multi.ClientActive;
    }
    return State.HasMultitexture;
}

// Buffer objects are core from OpenGL 1.5 and have the same entry points, with an ARB suffix, in
// the extension; older contexts keep drawing from client arrays.
void ReadBufferSupport() {
    if (State.BuffersRead) return;
    State.BuffersRead = true;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (version) std::sscanf(version, "%d.%d", &major, &minor);
    const bool offered = major > 1 || (major == 1 && minor >= 5) ||
                         Platform::HasGLExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                                                  "GL_ARB_vertex_buffer_object");
    if (!offered) return;
    Calls.Gen = Lookup<PFNGLGENBUFFERSPROC>("glGenBuffers", "glGenBuffersARB");
    Calls.Bind = Lookup<PFNGLBINDBUFFERPROC>("glBindBuffer", "glBindBufferARB");
    Calls.Data = Lookup<PFNGLBUFFERDATAPROC>("glBufferData", "glBufferDataARB");
    Calls.SubData = Lookup<PFNGLBUFFERSUBDATAPROC>("glBufferSubData", "glBufferSubDataARB");
    Calls.Is = Lookup<PFNGLISBUFFERPROC>("glIsBuffer", "glIsBufferARB");
    State.HasBuffers = Calls.Gen && Calls.Bind && Calls.Data && Calls.SubData && Calls.Is;
    State.HasPinned = State.HasBuffers &&
                      Platform::HasGLExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                                               "GL_AMD_pinned_memory");
}

// The target that makes a buffer object's store the caller's own memory (GL_AMD_pinned_memory).
constexpr GLenum PinnedTarget = 0x9160;

// Lets go of the memory the pinned buffers were given: each gets an empty store of its own.
void Unpin() {
    if (!State.Pinned) return;
    for (const std::uint32_t buffer : {State.ArrayBuffer, State.TexCoordBuffer, State.ElementBuffer}) {
        if (!Calls.Is(buffer)) continue;
        Calls.Bind(GL_ARRAY_BUFFER, buffer);
        Calls.Data(GL_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
    }
    Calls.Bind(GL_ARRAY_BUFFER, 0);
    State.Pinned = false;
    State.UploadedGeneration = 0;
    State.PinnedVertices = State.PinnedTexCoords = State.PinnedIndices = nullptr;
}

// Makes the buffers' stores this object's own arrays, so nothing is copied and nothing is held
// twice. Specified again for every new build or patch of the chunks, so the driver forgets
// anything it worked out from what the arrays held before. False, with nothing pinned, when the
// driver refuses the memory.
bool Pin(const TObj& obj) {
    // Errors left from before would read as the driver refusing; there are a few flags at most.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {}
    for (std::uint32_t* buffer : {&State.ArrayBuffer, &State.TexCoordBuffer, &State.ElementBuffer})
        if (!Calls.Is(*buffer)) Calls.Gen(1, buffer);
    const struct {
        std::uint32_t Buffer;
        const void* Data;
        std::size_t Bytes;
    } stores[] = {
        {State.ArrayBuffer, obj.Vertices.data(), obj.Vertices.size() * sizeof(TVector3)},
        {State.TexCoordBuffer, obj.TexCoords.data(), obj.TexCoords.size() * sizeof(TTexCoord)},
        {State.ElementBuffer, obj.Chunks.Indices.data(), obj.Chunks.Indices.size() * sizeof(std::uint32_t)}};
    State.Pinned = true;
    for (const auto& store : stores) {
        Calls.Bind(PinnedTarget, store.Buffer);
        Calls.Data(PinnedTarget, static_cast<GLsizeiptr>(store.Bytes), store.Data, GL_STATIC_DRAW);
    }
    Calls.Bind(PinnedTarget, 0);
    if (glGetError() != GL_NO_ERROR) {
        Unpin();
        return false;
    }
    State.PinnedVertices = obj.Vertices.data();
    State.PinnedTexCoords = obj.TexCoords.data();
    State.PinnedIndices = obj.Chunks.Indices.data();
    State.TexCoordOffset = 0;
    State.UploadedGeneration = obj.Chunks.Generation;
    return true;
}

// Do the pinned buffers hold this object's arrays as they are now?
bool PinnedCurrent(const TObj& obj) {
    return State.Pinned && State.UploadedGeneration == obj.Chunks.Generation &&
           State.PinnedVertices == obj.Vertices.data() && State.PinnedTexCoords == obj.TexCoords.data() &&
           State.PinnedIndices == obj.Chunks.Indices.data() && Calls.Is(State.ArrayBuffer) &&
           Calls.Is(State.TexCoordBuffer) && Calls.Is(State.ElementBuffer);
}

// Makes the buffers hold this object's vertices, texture coordinates and chunk indices; with
// `verticesStreamed`, the array buffer holds the vertices already when they were all streamed.
void Upload(const TObj& obj, bool verticesStreamed = false) {
    const bool streamed = verticesStreamed && State.StreamedVertices == obj.VertexCount &&
                          State.StreamedCapacity == obj.VertexCount && Calls.Is(State.ArrayBuffer);
    State.StreamedCapacity = State.StreamedVertices = 0;
    if (State.UsePinned && State.HasPinned) {
        if (PinnedCurrent(obj) || Pin(obj)) return;
        // The driver would not take the memory: copies from now on.
        State.HasPinned = false;
    }
    if (!State.Pinned && State.UploadedGeneration == obj.Chunks.Generation && Calls.Is(State.ArrayBuffer) &&
        Calls.Is(State.ElementBuffer))
        return;
    Unpin();
    // A patch of the copy uploaded last (an edit moved a few quads): only what it changed.
    const TWorldChunks& chunks = obj.Chunks;
    if (chunks.PatchedFrom != 0 && State.UploadedGeneration == chunks.PatchedFrom &&
        Calls.Is(State.ArrayBuffer) && Calls.Is(State.ElementBuffer)) {
        Calls.Bind(GL_ARRAY_BUFFER, State.ArrayBuffer);
        if (chunks.PatchVertexCount != 0)
            Calls.SubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(chunks.PatchVertexFirst * sizeof(TVector3)),
                          static_cast<GLsizeiptr>(chunks.PatchVertexCount * sizeof(TVector3)),
                          obj.Vertices.data() + chunks.PatchVertexFirst);
        Calls.Bind(GL_ELEMENT_ARRAY_BUFFER, State.ElementBuffer);
        if (chunks.PatchIndexCount != 0)
            Calls.SubData(GL_ELEMENT_ARRAY_BUFFER,
                          static_cast<GLintptr>(chunks.PatchIndexFirst * sizeof(std::uint32_t)),
                          static_cast<GLsizeiptr>(chunks.PatchIndexCount * sizeof(std::uint32_t)),
                          chunks.Indices.data() + chunks.PatchIndexFirst);
        State.UploadedGeneration = chunks.Generation;
        return;
    }
    // Names from another (closed) context mean nothing in this one.
    if (!Calls.Is(State.ArrayBuffer)) Calls.Gen(1, &State.ArrayBuffer);
    if (!Calls.Is(State.ElementBuffer)) Calls.Gen(1, &State.ElementBuffer);
    const GLsizeiptr vertexBytes = static_cast<GLsizeiptr>(obj.VertexCount * sizeof(TVector3));
    const GLsizeiptr texBytes = static_cast<GLsizeiptr>(obj.VertexCount * sizeof(TTexCoord));
    if (!streamed) {
        Calls.Bind(GL_ARRAY_BUFFER, State.ArrayBuffer);
        Calls.Data(GL_ARRAY_BUFFER, vertexBytes + texBytes, nullptr, GL_STATIC_DRAW);
        Calls.SubData(GL_ARRAY_BUFFER, 0, vertexBytes, obj.Vertices.data());
        Calls.SubData(GL_ARRAY_BUFFER, vertexBytes, texBytes, obj.TexCoords.data());
    }
    Calls.Bind(GL_ELEMENT_ARRAY_BUFFER, State.ElementBuffer);
    Calls.Data(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(obj.Chunks.Indices.size() * sizeof(std::uint32_t)),
               obj.Chunks.Indices.data(), GL_STATIC_DRAW);
    State.TexCoordOffset = static_cast<std::uint32_t>(vertexBytes);
    State.UploadedGeneration = obj.Chunks.Generation;
}

// A software renderer bins what it is sent and draws it all at the next flush. Handed over in
// parts, it draws each part on its own threads while this one sends the next, and it reuses one
// part's memory for the next instead of holding the whole frame.
void FlushWhenDue(std::uint32_t& sinceFlush) {
    if (State.FlushTriangles != 0 && sinceFlush >= State.FlushTriangles) {
        glFlush();
        sinceFlush = 0;
    }
}

// A buffer left bound would turn every later client-array pointer into an offset into it.
void UnbindBuffers() {
    Calls.Bind(GL_ARRAY_BUFFER, 0);
    Calls.Bind(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void DrawChunks(const TObj& obj, const TVector3& offset) {
    ReadBufferSupport();
    const bool buffers = State.UseBuffers && State.HasBuffers;
    if (buffers) {
        Upload(obj);
        Calls.Bind(GL_ARRAY_BUFFER, State.ArrayBuffer);
        Calls.Bind(GL_ELEMENT_ARRAY_BUFFER, State.ElementBuffer);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        // Pinned, the texture coordinates are a buffer of their own.
        if (State.Pinned) Calls.Bind(GL_ARRAY_BUFFER, State.TexCoordBuffer);
        glTexCoordPointer(2, GL_FLOAT, 0,
                          reinterpret_cast<const void*>(std::uintptr_t{State.TexCoordOffset}));
    } else {
        glVertexPointer(3, GL_FLOAT, 0, obj.Vertices.data());
        glTexCoordPointer(2, GL_FLOAT, 0, obj.TexCoords.data());
    }
    State.ChunksDrawn = 0;
    State.TrianglesDrawn = 0;
    std::uint32_t sinceFlush = 0;
    for (const TWorldChunk& chunk : obj.Chunks.Chunks) {
        if (!BoxInFrustum(VectorAdd(chunk.BoxMin, offset), VectorAdd(chunk.BoxMax, offset))) continue;
        ++State.ChunksDrawn;
        for (std::uint32_t r = chunk.FirstRun; r < chunk.FirstRun + chunk.RunCount; ++r) {
            const TChunkRun& run = obj.Chunks.Runs[r];
            State.TrianglesDrawn += run.TriangleCount;
            BindTexture(run.Texture);
            // From a buffer the "pointer" is a byte offset into it; never arithmetic on null.
            const std::size_t first = std::size_t{run.FirstTriangle} * 3;
            const void* indices = buffers ? reinterpret_cast<const void*>(first * sizeof(std::uint32_t))
                                          : static_cast<const void*>(obj.Chunks.Indices.data() + first);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * run.TriangleCount), GL_UNSIGNED_INT,
                           indices);
            sinceFlush += run.TriangleCount;
        }
        FlushWhenDue(sinceFlush);
    }
    if (buffers) UnbindBuffers();
}

// Is this chunk drawn with the light of the pages set now?
bool ChunkLit(const TSurfaceChunk& chunk, bool lighting) {
    return lighting && chunk.LitFor != 0 && chunk.LitFor == State.LightmapSerial;
}

// Makes the surface buffers hold the surfaces as they are now: every chunk's vertices, then every
// chunk's texture coordinates (and with `lighting`, its light coordinates), then the indices of
// all chunks, each chunk's moved past the vertices of the chunks before it.
void UploadSurfaces(const TDrawSurfaces& surfaces, bool lighting) {
    const std::uint64_t serial = lighting ? State.LightmapSerial : 0;
    if (State.SurfacesUploaded == surfaces.Generation && State.SurfacesUploadedSerial == serial &&
        (serial == 0 || State.SurfacesUploadedLight == surfaces.LightGeneration) &&
        Calls.Is(State.SurfaceArrayBuffer) && Calls.Is(State.SurfaceElementBuffer))
        return;
    if (!Calls.Is(State.SurfaceArrayBuffer)) Calls.Gen(1, &State.SurfaceArrayBuffer);
    if (!Calls.Is(State.SurfaceElementBuffer)) Calls.Gen(1, &State.SurfaceElementBuffer);
    std::size_t vertexCount = 0;
    for (const TSurfaceChunk& chunk : surfaces.Chunks)
        vertexCount += chunk.Vertices.size();
    std::vector<std::uint32_t> indices;
    indices.reserve(surfaces.TriangleCount * 3);
    State.SurfaceChunkIndex.clear();
    State.SurfaceChunkVertex.clear();
    const std::size_t vertexBytes = vertexCount * sizeof(TVector3);
    const std::size_t coordBytes = vertexCount * sizeof(TTexCoord);
    const std::size_t lightOffset = vertexBytes + coordBytes;
    Calls.Bind(GL_ARRAY_BUFFER, State.SurfaceArrayBuffer);
    Calls.Data(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lightOffset + (serial != 0 ? coordBytes : 0)),
               nullptr, GL_STATIC_DRAW);
    std::uint32_t base = 0;
    for (const TSurfaceChunk& chunk : surfaces.Chunks) {
        Calls.SubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(base * sizeof(TVector3)),
                      static_cast<GLsizeiptr>(chunk.Vertices.size() * sizeof(TVector3)),
                      chunk.Vertices.data());
        Calls.SubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(vertexBytes + base * sizeof(TTexCoord)),
                      static_cast<GLsizeiptr>(chunk.TexCoords.size() * sizeof(TTexCoord)),
                      chunk.TexCoords.data());
        const bool lit = ChunkLit(chunk, serial != 0);
        // A chunk without light draws a white texel there: any coordinates will do.
        if (serial != 0)
            Calls.SubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(lightOffset + base * sizeof(TTexCoord)),
                          static_cast<GLsizeiptr>(chunk.TexCoords.size() * sizeof(TTexCoord)),
                          lit ? chunk.LightCoords.data() : chunk.TexCoords.data());
        State.SurfaceChunkIndex.push_back(static_cast<std::uint32_t>(indices.size()));
        State.SurfaceChunkVertex.push_back(base);
        for (const std::uint32_t i : lit ? chunk.LitIndices : chunk.Indices)
            indices.push_back(base + i);
        base += static_cast<std::uint32_t>(chunk.Vertices.size());
    }
    Calls.Bind(GL_ARRAY_BUFFER, 0);
    Calls.Bind(GL_ELEMENT_ARRAY_BUFFER, State.SurfaceElementBuffer);
    Calls.Data(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
               indices.data(), GL_STATIC_DRAW);
    Calls.Bind(GL_ELEMENT_ARRAY_BUFFER, 0);
    State.SurfaceTexCoordOffset = static_cast<std::uint32_t>(vertexBytes);
    State.SurfaceLightOffset = static_cast<std::uint32_t>(lightOffset);
    State.SurfacesUploaded = surfaces.Generation;
    State.SurfacesUploadedSerial = serial;
    State.SurfacesUploadedLight = surfaces.LightGeneration;
}

// From this distance band on (DrawSurfaceChunks), a chunk's triangles that cover no pixel centre
// are left out: a floor patch hundreds of units away is a fraction of a pixel tall, and most of
// them fall between two rows of pixel centres, where they would make no pixel at all. Nearer
// triangles are a pixel or more across and all drawn.
constexpr std::uint32_t ThinTriangleBand = 1;
// How far inside the gap between two pixel centres a triangle's box must stay to be left out:
// the renderer rounds window coordinates to 1/256 of a pixel, and its transform may round a
// vertex a little differently from this one.
constexpr float PixelCentreMargin = 1.0f / 64;

// Window coordinates of the chunk's vertices under the extracted view, appended to Projected;
// NaN for a vertex at or behind the eye's plane, whose triangles are always drawn.
void ProjectChunk(const TSurfaceChunk& chunk, const TVector3& offset) {
    const TFrustum& f = FrustumPlanes();
    const float* m = f.Clip;
    const float halfWidth = 0.5f * static_cast<float>(f.Viewport[2]);
    const float halfHeight = 0.5f * static_cast<float>(f.Viewport[3]);
    const float centreX = static_cast<float>(f.Viewport[0]) + halfWidth;
    const float centreY = static_cast<float>(f.Viewport[1]) + halfHeight;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    for (const TVector3& vertex : chunk.Vertices) {
        const float x = vertex.x + offset.x, y = vertex.y + offset.y, z = vertex.z + offset.z;
        const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
        if (!(w > 1e-3f)) {
            State.Projected.emplace_back(nan, nan);
            continue;
        }
        const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
        const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
        State.Projected.emplace_back(centreX + cx / w * halfWidth, centreY + cy / w * halfHeight);
    }
}

// Whether a span of window coordinates [lo, hi] may hold a pixel centre (a half-integer). False
// only when it clearly lies between two.
bool MayHoldCentre(float lo, float hi) {
    return std::floor(hi + PixelCentreMargin - 0.5f) >= std::ceil(lo - PixelCentreMargin - 0.5f);
}

// The run's triangles whose window box holds a pixel centre on both axes, into KeptIndices,
// numbered as the drawing's vertex arrays number them (`base` added).
void KeepCoveringTriangles(const std::uint32_t* chunkIndices, const TChunkRun& run,
                           const std::pair<float, float>* screen, std::uint32_t base) {
    State.KeptIndices.clear();
    const std::uint32_t* index = chunkIndices + std::size_t{run.FirstTriangle} * 3;
    for (std::uint32_t t = 0; t < run.TriangleCount; ++t, index += 3) {
        const auto& a = screen[index[0]];
        const auto& b = screen[index[1]];
        const auto& c = screen[index[2]];
        const bool behind = std::isnan(a.first) || std::isnan(b.first) || std::isnan(c.first);
        if (behind ||
            (MayHoldCentre(std::min({a.first, b.first, c.first}), std::max({a.first, b.first, c.first})) &&
             MayHoldCentre(std::min({a.second, b.second, c.second}),
                           std::max({a.second, b.second, c.second})))) {
            State.KeptIndices.push_back(base + index[0]);
            State.KeptIndices.push_back(base + index[1]);
            State.KeptIndices.push_back(base + index[2]);
        }
    }
}

// Is baked light drawn this frame at all?
bool LightingOn() {
    return State.Lightmaps && State.LightmapSerial != 0 && !State.LightmapTextures.empty();
}

// The lightmap texture of a run's page: a white texel for a surface without light.
std::uint32_t PageTexture(std::int32_t page) {
    return page >= 0 && static_cast<std::size_t>(page) < State.LightmapTextures.size()
               ? State.LightmapTextures[static_cast<std::size_t>(page)]
               : State.WhiteTexture;
}

// The world's chunks drawn from their merged surfaces: the same culling and texture runs as
// DrawChunks, a fraction of the triangles. With baked light, each run also has its lightmap page:
// on the second texture unit, or where there is none, in a second pass that multiplies what the
// first drew, on exactly the pixels it drew (the same triangles, an equal depth).
void DrawSurfaceChunks(const TObj& obj, const TVector3& offset) {
    ReadBufferSupport();
    const bool buffers = State.UseBuffers && State.HasBuffers;
    const TDrawSurfaces& surfaces = obj.Surfaces;
    const bool lighting = LightingOn();
    const bool multi = lighting && State.UseMultitexture && MultitextureOffered();
    if (buffers) {
        UploadSurfaces(surfaces, lighting);
        Calls.Bind(GL_ARRAY_BUFFER, State.SurfaceArrayBuffer);
        Calls.Bind(GL_ELEMENT_ARRAY_BUFFER, State.SurfaceElementBuffer);
    }
    const auto offsetPointer = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    // Pass 0 draws the textures (and the light with a second unit); pass 1 the light alone.
    const auto pointTo = [&](const TSurfaceChunk* chunk, int pass) {
        const bool lit = chunk ? ChunkLit(*chunk, lighting) : false;
        if (buffers) {
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glTexCoordPointer(
                2, GL_FLOAT, 0,
                offsetPointer(pass == 1 ? State.SurfaceLightOffset : State.SurfaceTexCoordOffset));
            if (multi) {
                Multi.ClientActive(GL_TEXTURE1);
                glTexCoordPointer(2, GL_FLOAT, 0, offsetPointer(State.SurfaceLightOffset));
                Multi.ClientActive(GL_TEXTURE0);
            }
            return;
        }
        if (!chunk) return;
        glVertexPointer(3, GL_FLOAT, 0, chunk->Vertices.data());
        glTexCoordPointer(2, GL_FLOAT, 0,
                          pass == 1 && lit ? chunk->LightCoords.data() : chunk->TexCoords.data());
        if (multi) {
            Multi.ClientActive(GL_TEXTURE1);
            glTexCoordPointer(2, GL_FLOAT, 0, lit ? chunk->LightCoords.data() : chunk->TexCoords.data());
            Multi.ClientActive(GL_TEXTURE0);
        }
    };
    if (multi) {
        Multi.ClientActive(GL_TEXTURE1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        Multi.ClientActive(GL_TEXTURE0);
        Multi.Active(GL_TEXTURE1);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        Multi.Active(GL_TEXTURE0);
    }
    pointTo(nullptr, 0);
    // Nearest first, so the depth test turns away what nearer chunks already cover before it is
    // textured: measured on the 1M-triangle field's centre, far first took 15 to 20 % longer.
    State.Visible.clear();
    const TFrustum& frustum = FrustumPlanes();
    for (std::uint32_t c = 0; c < obj.Chunks.Chunks.size(); ++c) {
        const TWorldChunk& box = obj.Chunks.Chunks[c];
        const TVector3 lo = VectorAdd(box.BoxMin, offset), hi = VectorAdd(box.BoxMax, offset);
        if (!BoxInFrustum(lo, hi)) continue;
        float distance = 0;
        if (frustum.HasEye) {
            const TVector3& e = frustum.Eye;
            const float dx = e.x < lo.x ? lo.x - e.x : (e.x > hi.x ? e.x - hi.x : 0);
            const float dy = e.y < lo.y ? lo.y - e.y : (e.y > hi.y ? e.y - hi.y : 0);
            const float dz = e.z < lo.z ? lo.z - e.z : (e.z > hi.z ? e.z - hi.z : 0);
            distance = dx * dx + dy * dy + dz * dz;
        }
        State.Visible.emplace_back(distance, c);
    }
    std::sort(State.Visible.begin(), State.Visible.end());
    State.ChunksDrawn = static_cast<std::uint32_t>(State.Visible.size());
    // Runs go by distance band (one chunk's edge, then twice as far at each band) and by texture
    // within a band, nearest first within a texture. The software renderer copies its whole
    // sampler state into the frame at every texture change: chunk by chunk that was about 460
    // changes and a fifth of the 1M-triangle field's centre frame. Bands keep the near field
    // nearest first, so the depth test still turns away hidden pixels before they are textured.
    State.RunOrder.clear();
    std::uint32_t sequence = 0;
    const auto bandOf = [](float distance) {
        std::uint32_t band = 0;
        for (float limit = WorldChunkSize * WorldChunkSize; distance >= limit && band < 32; limit *= 4)
            ++band;
        return band;
    };
    for (const auto& [distance, c] : State.Visible) {
        const std::uint32_t band = bandOf(distance);
        const TSurfaceChunk& chunk = surfaces.Chunks[c];
        const bool lit = ChunkLit(chunk, lighting);
        const std::vector<TChunkRun>& runs = lit ? chunk.LitRuns : chunk.Runs;
        for (std::uint32_t r = 0; r < runs.size(); ++r)
            State.RunOrder.push_back({band, runs[r].Texture, lit ? chunk.LitPages[r] : -1, sequence++, c, r});
    }
    std::sort(State.RunOrder.begin(), State.RunOrder.end());
    // Far chunks' vertices are projected once for all their runs.
    const bool thinCulling = State.SkipThinTriangles && frustum.Viewport[2] > 0 && frustum.Viewport[3] > 0;
    State.Projected.clear();
    State.ProjectedFirst.resize(surfaces.Chunks.size());
    if (thinCulling)
        for (const auto& [distance, c] : State.Visible)
            if (bandOf(distance) >= ThinTriangleBand) {
                State.ProjectedFirst[c] = static_cast<std::uint32_t>(State.Projected.size());
                ProjectChunk(surfaces.Chunks[c], offset);
            }
    State.TrianglesDrawn = 0;
    State.TrianglesSkipped = 0;
    State.LitTrianglesDrawn = 0;
    const auto drawRuns = [&](int pass) {
        std::uint32_t sinceFlush = 0;
        bool elementBufferBound = buffers;
        std::uint32_t boundPage = 0;
        bool pageBound = false;
        for (const MeshDrawingState::TRunDraw& draw : State.RunOrder) {
            // The light pass draws only what has light.
            if (pass == 1 && draw.Page < 0) continue;
            const TSurfaceChunk& chunk = surfaces.Chunks[draw.Chunk];
            const bool lit = ChunkLit(chunk, lighting);
            const TChunkRun& run = (lit ? chunk.LitRuns : chunk.Runs)[draw.Run];
            const std::uint32_t* chunkIndices = lit ? chunk.LitIndices.data() : chunk.Indices.data();
            if (!buffers) pointTo(&chunk, pass);
            const auto bindTextures = [&] {
                if (pass == 0) BindTexture(run.Texture);
                if (!lighting || (pass == 0 && !multi)) return;
                const std::uint32_t page = PageTexture(draw.Page);
                if (pageBound && page == boundPage) return;
                if (multi) Multi.Active(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_2D, page);
                if (multi) Multi.Active(GL_TEXTURE0);
                boundPage = page;
                pageBound = true;
            };
            std::uint32_t drawn = 0;
            if (thinCulling && draw.Band >= ThinTriangleBand) {
                KeepCoveringTriangles(chunkIndices, run,
                                      State.Projected.data() + State.ProjectedFirst[draw.Chunk],
                                      buffers ? State.SurfaceChunkVertex[draw.Chunk] : 0);
                const std::uint32_t kept = static_cast<std::uint32_t>(State.KeptIndices.size() / 3);
                if (pass == 0) State.TrianglesSkipped += run.TriangleCount - kept;
                if (kept == 0) continue;
                // Client-side indices from here on: the runs are in band order, so this happens once.
                if (elementBufferBound) {
                    Calls.Bind(GL_ELEMENT_ARRAY_BUFFER, 0);
                    elementBufferBound = false;
                }
                bindTextures();
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(State.KeptIndices.size()), GL_UNSIGNED_INT,
                               State.KeptIndices.data());
                drawn = kept;
            } else {
                if (buffers && !elementBufferBound) {
                    Calls.Bind(GL_ELEMENT_ARRAY_BUFFER, State.SurfaceElementBuffer);
                    elementBufferBound = true;
                }
                bindTextures();
                const std::size_t first = std::size_t{run.FirstTriangle} * 3;
                const void* indices =
                    buffers
                        ? offsetPointer((State.SurfaceChunkIndex[draw.Chunk] + first) * sizeof(std::uint32_t))
                        : static_cast<const void*>(chunkIndices + first);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * run.TriangleCount), GL_UNSIGNED_INT,
                               indices);
                drawn = run.TriangleCount;
            }
            if (pass == 0) State.TrianglesDrawn += drawn;
            if (draw.Page >= 0 && (pass == 1 || multi)) State.LitTrianglesDrawn += drawn;
            sinceFlush += drawn;
            FlushWhenDue(sinceFlush);
        }
        if (buffers && !elementBufferBound) Calls.Bind(GL_ELEMENT_ARRAY_BUFFER, State.SurfaceElementBuffer);
    };
    drawRuns(0);
    if (multi) {
        Multi.Active(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        Multi.Active(GL_TEXTURE0);
        Multi.ClientActive(GL_TEXTURE1);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        Multi.ClientActive(GL_TEXTURE0);
    } else if (lighting) {
        // The light multiplies the pixels the first pass drew: the same triangles meet the depth
        // they left, and nothing new is written to it.
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_EQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_ALPHA_TEST);
        glEnable(GL_TEXTURE_2D);
        pointTo(nullptr, 1);
        drawRuns(1);
        glPopAttrib();
    }
    if (buffers) UnbindBuffers();
}

void DrawWhole(const TObj& obj) {
    glVertexPointer(3, GL_FLOAT, 0, obj.Vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, obj.TexCoords.data());
    const auto draw = [&](std::int32_t texture, std::uint32_t first, std::uint32_t count) {
        BindTexture(texture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * count), GL_UNSIGNED_INT,
                       obj.Triangles.data() + first);
    };
    if (obj.QuadTextures.size() * 2 != obj.TriangleCount) {
        // Triangles not stored as quads: there is only the object's texture to go by.
        draw(obj.Texture, 0, obj.TriangleCount);
        return;
    }
    for (std::uint32_t quad = 0; quad < obj.QuadTextures.size();) {
        std::uint32_t end = quad + 1;
        while (end < obj.QuadTextures.size() && obj.QuadTextures[end] == obj.QuadTextures[quad])
            ++end;
        draw(obj.QuadTextures[quad], 2 * quad, 2 * (end - quad));
        quad = end;
    }
}

void DrawObjects(const TRender& store, const TVector3& offset, bool cull) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (std::uint32_t i = 0; i < ObjectsInUse(store); ++i) {
        const TObj& obj = store.Objects[i];
        if (cull && !BoxInFrustum(VectorAdd(obj.BoxMin, offset), VectorAdd(obj.BoxMax, offset))) continue;
        if (obj.TriangleCount == 0) continue;
        glPushMatrix();
        glTranslatef(offset.x, offset.y, offset.z);
        if (State.UseChunks && State.DrawLess && DrawSurfacesCurrent(obj))
            DrawSurfaceChunks(obj, offset);
        else if (State.UseChunks && WorldChunksCurrent(obj))
            DrawChunks(obj, offset);
        else
            DrawWhole(obj);
        glPopMatrix();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
} // namespace

MeshDrawingState& MeshDrawing() {
    return State;
}

void ResetMeshDrawing() {
    State = MeshDrawingState{};
    Calls = BufferCalls{};
    Multi = MultitextureCalls{};
}

void SetLightmapPages(const std::vector<LightmapPicture>& pages, std::uint64_t serial) {
    DropLightmapPages();
    State.LightmapTextures.resize(pages.size());
    if (!pages.empty()) glGenTextures(static_cast<GLsizei>(pages.size()), State.LightmapTextures.data());
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const auto upload = [](std::uint32_t name, int width, int height, const std::uint8_t* rgb) {
        glBindTexture(GL_TEXTURE_2D, name);
        // Light changes slowly across a surface: filtered between texels, never mipmapped (a
        // tile's border is one texel, which a smaller level would blend with its neighbours).
        // No coordinate comes within half a texel of a page's edge, so the clamp never reaches
        // the border colour.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    };
    for (std::size_t p = 0; p < pages.size(); ++p)
        upload(State.LightmapTextures[p], pages[p].Width, pages[p].Height, pages[p].Rgb);
    glGenTextures(1, &State.WhiteTexture);
    const std::uint8_t white[3] = {255, 255, 255};
    upload(State.WhiteTexture, 1, 1, white);
    // Read at a surface's own texture coordinates, anywhere: repeated, never blended with the
    // border colour as a clamped texel would be.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    State.LightmapSerial = serial;
}

void DropLightmapPages() {
    if (!State.LightmapTextures.empty())
        glDeleteTextures(static_cast<GLsizei>(State.LightmapTextures.size()), State.LightmapTextures.data());
    if (State.WhiteTexture != 0) glDeleteTextures(1, &State.WhiteTexture);
    State.LightmapTextures.clear();
    State.WhiteTexture = 0;
    State.LightmapSerial = 0;
}

namespace {
// Can buffer objects be used now? Without a context there is nothing to ask; the first draw
// reads what it offers.
bool BuffersInUse() {
    if (!State.BuffersRead && !glGetString(GL_VERSION)) return false;
    ReadBufferSupport();
    return State.UseChunks && State.UseBuffers && State.HasBuffers;
}
} // namespace

bool BeginVertexUpload(std::uint32_t vertexCount) {
    State.StreamedCapacity = State.StreamedVertices = 0;
    // Pinned buffers copy nothing, so there is nothing to hand over early.
    if (!BuffersInUse() || (State.UsePinned && State.HasPinned)) return false;
    Unpin();
    if (!Calls.Is(State.ArrayBuffer)) Calls.Gen(1, &State.ArrayBuffer);
    // Whatever copy the buffer held is gone.
    State.UploadedGeneration = 0;
    const GLsizeiptr vertexBytes = static_cast<GLsizeiptr>(std::size_t{vertexCount} * sizeof(TVector3));
    const GLsizeiptr texBytes = static_cast<GLsizeiptr>(std::size_t{vertexCount} * sizeof(TTexCoord));
    Calls.Bind(GL_ARRAY_BUFFER, State.ArrayBuffer);
    Calls.Data(GL_ARRAY_BUFFER, vertexBytes + texBytes, nullptr, GL_STATIC_DRAW);
    Calls.Bind(GL_ARRAY_BUFFER, 0);
    State.TexCoordOffset = static_cast<std::uint32_t>(vertexBytes);
    State.StreamedCapacity = vertexCount;
    return true;
}

void UploadVertices(std::uint32_t first, std::uint32_t count, const TVector3* vertices,
                    const TTexCoord* texCoords) {
    // Only a contiguous fill from the start can stand for the whole array later.
    if (State.StreamedCapacity == 0 || first != State.StreamedVertices ||
        count > State.StreamedCapacity - first)
        return;
    Calls.Bind(GL_ARRAY_BUFFER, State.ArrayBuffer);
    Calls.SubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(std::size_t{first} * sizeof(TVector3)),
                  static_cast<GLsizeiptr>(std::size_t{count} * sizeof(TVector3)), vertices + first);
    Calls.SubData(GL_ARRAY_BUFFER,
                  static_cast<GLintptr>(State.TexCoordOffset + std::size_t{first} * sizeof(TTexCoord)),
                  static_cast<GLsizeiptr>(std::size_t{count} * sizeof(TTexCoord)), texCoords + first);
    Calls.Bind(GL_ARRAY_BUFFER, 0);
    State.StreamedVertices = first + count;
}

void ReleaseMeshMemory() {
    if (!State.Pinned) return;
    // What was sent is read by the time the driver is done with it; a renderer that reads memory
    // later than the draw call must finish before the memory changes under it.
    glFinish();
    Unpin();
}

void PrepareMeshDrawing(const TRender& store, bool verticesStreamed) {
    if (!BuffersInUse() || ObjectsInUse(store) == 0) {
        State.StreamedCapacity = State.StreamedVertices = 0;
        return;
    }
    const TObj& obj = store.Objects[0];
    if (obj.TriangleCount == 0 || !WorldChunksCurrent(obj)) {
        State.StreamedCapacity = State.StreamedVertices = 0;
        return;
    }
    Upload(obj, verticesStreamed);
    if (State.DrawLess && DrawSurfacesCurrent(obj)) UploadSurfaces(obj.Surfaces, LightingOn());
    // A buffer left bound would turn every later client-array pointer into an offset into it.
    Calls.Bind(GL_ARRAY_BUFFER, 0);
    Calls.Bind(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void DrawMesh(const TRender& store, const TVector3& offset) {
    DrawObjects(store, offset, true);
}

void DrawMeshAccepted(const TRender& store, const TVector3& offset) {
    DrawObjects(store, offset, false);
}
