// Chunked world drawing against drawing the world whole: the demo world and a large generated
// field, loaded as a New game loads them, rendered from several viewpoints both ways (chunks
// from buffer objects, chunks from client arrays, the whole object) and compared pixel by pixel.
#include "GLFixture.h"
#include "common/GameFolder.h"
#include "common/LoadThreads.h"
#include "geometry/Frustum.h"
#include "geometry/MeshDrawing.h"
#include "geometry/MeshPatch.h"
#include "map/Map.h"
#include "mkworld/MkWorld.h"
#include "textures/TextureList.h"
#include "textures/TextureRegistry.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int Width = 800, Height = 600;

struct Viewpoint {
    const char* Name;
    float X, Y, Z, Yaw, Pitch; // degrees; yaw 0 looks along -z
};

std::vector<unsigned char> Render(const TRender& world, const Viewpoint& v) {
    glClearColor(0.2f, 0.3f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, double(Width) / Height, 1, 4000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(v.Pitch, 1, 0, 0);
    glRotatef(v.Yaw, 0, 1, 0);
    glTranslatef(-v.X, -v.Y, -v.Z);
    ExtractFrustum();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    DrawMesh(world, TVector3{0, 0, 0});
    glFinish();
    std::vector<unsigned char> pixels(std::size_t{Width} * Height * 4);
    glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::size_t DifferentPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++count;
    return count;
}

// The share of the picture that is not the clear colour: a viewpoint must show some world.
double Covered(const std::vector<unsigned char>& p) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < p.size(); i += 4)
        if (p[i] != 51 || p[i + 1] != 76 || p[i + 2] != 102) ++count;
    return double(count) / (p.size() / 4);
}

class WorldChunks : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        ResetMapState();
        ResetTextureRegistry();
        ResetMeshDrawing();
        // Every quad as stored, pixel for pixel; merged surfaces are held to a looser test.
        MeshDrawing().DrawLess = false;
        Previous = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(Previous);
        std::error_code ignored;
        if (!Folder.empty()) fs::remove_all(Folder, ignored);
        ResetMapState();
        ResetMeshDrawing();
        ResetTextureRegistry();
        ResetLoadThreads();
    }

    // Generates a game folder, loads its textures and scene into World.
    void Load(const char* name, std::size_t largeTriangles, bool scattered = false) {
        Folder = fs::path(testing::TempDir()) / (std::string(name) + "-" + std::to_string(getpid()));
        fs::remove_all(Folder);
        std::string error;
        ASSERT_TRUE(GenerateWorld(Folder.string(), error, largeTriangles, scattered)) << error;
        // Without the demo world's light, so it is drawn full-bright as these pictures always were.
        fs::remove(Folder / fs::u8path(OnDiskPath(LightListBase) + LightListExtension));
        fs::remove_all(Folder / fs::u8path(OnDiskPath(LightmapFolder)));
        fs::current_path(Folder);
        LoadTextureList(TextureListBase);
        LoadScene(World);
    }

    void Compare(const std::vector<Viewpoint>& viewpoints, bool expectCulling) {
        ASSERT_FALSE(World.Objects.empty());
        const TObj& obj = World.Objects[0];
        ASSERT_TRUE(WorldChunksCurrent(obj)) << "world assembly groups the world into chunks";
        const std::size_t chunks = obj.Chunks.Chunks.size();
        bool culled = false;
        for (const Viewpoint& v : viewpoints) {
            SCOPED_TRACE(v.Name);
            MeshDrawingState& drawing = MeshDrawing();
            drawing.UseChunks = false;
            const auto whole = Render(World, v);
            drawing.UseChunks = true;
            drawing.UseBuffers = true;
            const auto buffered = Render(World, v);
            const std::uint32_t drawn = drawing.ChunksDrawn;
            drawing.UsePinned = false;
            const auto copied = Render(World, v);
            drawing.UsePinned = true;
            drawing.UseBuffers = false;
            const auto arrays = Render(World, v);
            drawing.UseBuffers = true;
            drawing.DrawLess = true;
            const auto less = Render(World, v);
            drawing.DrawLess = false;
            EXPECT_GT(Covered(whole), 0.2) << "the viewpoint shows the world";
            // Merged surfaces move a seam here and there by a pixel, no more.
            EXPECT_LE(DifferentPixels(whole, less) * 200, whole.size() / 4) << "drawn from merged surfaces";
            EXPECT_GT(drawn, 0u);
            culled = culled || drawn < chunks;
            EXPECT_EQ(DifferentPixels(whole, buffered), 0u) << drawn << " of " << chunks << " chunks drawn";
            EXPECT_EQ(DifferentPixels(whole, copied), 0u) << "from buffers the arrays were copied into";
            EXPECT_EQ(DifferentPixels(whole, arrays), 0u);
        }
        EXPECT_EQ(culled, expectCulling) << chunks << " chunks";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    fs::path Previous, Folder;
    TRender World;
};

TEST_F(WorldChunks, DemoWorldLooksTheSameChunkedAndWhole) {
    Load("chunks-demo", 0);
    // The arena spans -96..96: its start, a corner looking across, the platform, a look down.
    Compare({{"start, looking north", 0, 5, 64, 0, 0},
             {"south-west corner, looking north-east", -90, 6, 90, 45, 5},
             {"on the platform, looking south", 0, 17, -80, 180, 10},
             {"high above, looking down", 10, 150, 10, 30, 80}},
            true);
}

TEST_F(WorldChunks, LargeFieldLooksTheSameChunkedAndWhole) {
    Load("chunks-large", 100000);
    const float edge = World.Objects[0].BoxMax.x - 2;
    Compare({{"centre", 1, 5, 1, 20, 5},
             {"edge, looking in", edge, 5, 0, 270, 5},
             {"edge, looking along it", edge - 10, 8, 0, 0, 10},
             {"high above the centre", 0, 300, 200, 0, 45}},
            true);
}

template <typename T>
std::vector<unsigned char> BufferBytes(GLenum target, GLuint buffer, std::size_t offset, std::size_t count) {
    std::vector<unsigned char> bytes(count * sizeof(T));
    glBindBuffer(target, buffer);
    glGetBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes.size()),
                       bytes.data());
    glBindBuffer(target, 0);
    return bytes;
}
template <typename T> std::vector<unsigned char> Bytes(const std::vector<T>& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(v.data());
    return {p, p + v.size() * sizeof(T)};
}

// Where the driver takes the world's own arrays as buffer stores, the load pins them; where it
// copies, the load hands OpenGL the vertices while other quads are still being stored, piece by
// piece. Either way the buffers must hold the world as stored, every byte of it, on one load
// thread and on two.
TEST_F(WorldChunks, TheLoadLeavesTheWorldInTheBuffersAsStored) {
    for (const bool pinned : {true, false})
        for (const unsigned threads : {2u, 1u}) {
            SCOPED_TRACE(::testing::Message() << (pinned ? "pinned, " : "copied, ") << threads << " threads");
            LoadThreads().Threads = threads;
            ResetMeshDrawing();
            MeshDrawing().DrawLess = false;
            MeshDrawing().UsePinned = pinned;
            // Floors, pillars and crates: texture coordinates that differ from quad to quad.
            Load("chunks-upload", 120000, true);
            const TObj& obj = World.Objects[0];
            ASSERT_GT(obj.QuadTextures.size(), 3u * 16384) << "the load reports its progress more than once";
            const MeshDrawingState& drawing = MeshDrawing();
            ASSERT_TRUE(drawing.HasBuffers);
            if (pinned && !drawing.HasPinned) {
                std::printf("this driver has no GL_AMD_pinned_memory: only copies are checked\n");
                continue;
            }
            ASSERT_EQ(drawing.Pinned, pinned);
            EXPECT_EQ(drawing.UploadedGeneration, obj.Chunks.Generation) << "uploaded by the load itself";
            const GLuint texCoords = pinned ? drawing.TexCoordBuffer : drawing.ArrayBuffer;
            EXPECT_TRUE(BufferBytes<TVector3>(GL_ARRAY_BUFFER, drawing.ArrayBuffer, 0, obj.VertexCount) ==
                        Bytes(obj.Vertices));
            EXPECT_TRUE(BufferBytes<TTexCoord>(GL_ARRAY_BUFFER, texCoords, drawing.TexCoordOffset,
                                               obj.VertexCount) == Bytes(obj.TexCoords));
            EXPECT_TRUE(BufferBytes<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER, drawing.ElementBuffer, 0,
                                                   obj.Chunks.Indices.size()) == Bytes(obj.Chunks.Indices));
            if (pinned) {
                // Before the arrays change, the buffers let go of them; the next draw takes them
                // again and draws the same picture.
                const Viewpoint view{"centre", 1, 5, 1, 20, 5};
                const auto before = Render(World, view);
                ReleaseMeshMemory();
                EXPECT_FALSE(drawing.Pinned);
                GLint size = -1;
                glBindBuffer(GL_ARRAY_BUFFER, drawing.ArrayBuffer);
                glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                EXPECT_EQ(size, 0) << "the released buffer still holds the world's memory";
                const auto after = Render(World, view);
                EXPECT_TRUE(drawing.Pinned);
                EXPECT_EQ(DifferentPixels(before, after), 0u);
            }
            fs::current_path(Previous);
            fs::remove_all(Folder);
        }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// An edit's move patches the uploaded buffers instead of uploading them again; the picture must
// be the one drawn from the moved world itself (client arrays) and from the whole object.
TEST_F(WorldChunks, AMovedPlacementIsDrawnWhereItWentFromPatchedBuffers) {
    Load("chunks-move", 0);
    TObj& obj = World.Objects[0];
    const Viewpoint view{"start, looking at the crate", 0, 5, 64, 18, 1};
    MeshDrawing().UseBuffers = true;
    const auto before = Render(World, view); // uploads the whole world
    // The last placement of the demo map is a crate: its five quads are the world's last.
    const std::uint32_t quads = static_cast<std::uint32_t>(obj.QuadTextures.size()), crate = quads - 5;
    for (const TVector3 step : {TVector3{8, 0, 0}, TVector3{0, 0, 72}, TVector3{-8, 2, -72}}) {
        std::vector<TVector3> corners(obj.Vertices.begin() + 4 * crate, obj.Vertices.end());
        for (TVector3& c : corners)
            c = VectorAdd(c, step);
        const std::uint64_t generation = obj.Chunks.Generation;
        ASSERT_TRUE(MoveQuads(World, crate, corners));
        ASSERT_EQ(obj.Chunks.PatchedFrom, generation) << "a patch of the uploaded copy";
        MeshDrawingState& drawing = MeshDrawing();
        drawing.UseBuffers = true;
        const auto patched = Render(World, view);
        EXPECT_EQ(drawing.UploadedGeneration, obj.Chunks.Generation);
        drawing.UseBuffers = false;
        const auto arrays = Render(World, view);
        drawing.UseChunks = false;
        const auto whole = Render(World, view);
        drawing.UseChunks = true;
        drawing.UseBuffers = true;
        drawing.DrawLess = true;
        const auto less = Render(World, view);
        drawing.DrawLess = false;
        EXPECT_LE(DifferentPixels(whole, less) * 200, whole.size() / 4) << "drawn from updated surfaces";
        EXPECT_EQ(DifferentPixels(patched, arrays), 0u);
        EXPECT_EQ(DifferentPixels(patched, whole), 0u);
        EXPECT_GT(DifferentPixels(patched, before), 100u) << "the crate moved in the picture";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
