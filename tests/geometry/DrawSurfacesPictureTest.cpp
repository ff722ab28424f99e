// Drawing the world's merged surfaces against drawing every quad: small worlds seen in
// perspective, through textures whose pattern shows any error of mapping, winding or coverage.
#include "geometry/Frustum.h"
#include "geometry/MeshDrawing.h"
#include "textures/TextureRegistry.h"

#include "GLFixture.h"

#include <GL/gl.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {
TVector3 V(float x, float y, float z) {
    return MakeVector(x, y, z);
}

// A texture of 8 x 8 texels in four colours that are told apart at a glance, repeating, sampled
// as the engine samples world textures; with `holes`, every other texel is fully transparent.
std::int32_t PatternTexture(std::uint8_t tint, bool holes = false) {
    std::uint8_t texels[8 * 8 * 4];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* t = texels + 4 * (8 * y + x);
            t[0] = static_cast<std::uint8_t>(x * 32);
            t[1] = static_cast<std::uint8_t>(y * 32);
            t[2] = tint;
            t[3] = holes && (x + y) % 2 ? 0 : 255;
        }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Mipmapped like the world's textures, whose filter drawing sets.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    TextureRegistry& registry = Textures();
    registry.TextureIds.push_back(id);
    registry.TextureNames.push_back("pattern");
    return registry.TextureCount++;
}

void Tile(TRender& store, float x, float y, float z, float s, std::int32_t texture, float extent = 1) {
    AddQuad(store, V(x, y, z + s), V(x, y, z), V(x + s, y, z), V(x + s, y, z + s), texture, extent);
}

// Where the picture is taken from: turned down by `Pitch` and round by `Yaw` (degrees) at
// `Eye`, seeing as far as `Far`; `Cull` drops back faces (clockwise fronts, as the game).
struct View {
    float Pitch = 35, Yaw = -20;
    TVector3 Eye = V(8, 10, 24);
    double Far = 500;
    bool Cull = true;
};

class DrawSurfacesPicture : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        ResetFrustumPlanes();
        ResetTextureRegistry();
        ResetMeshDrawing();
    }
    void TearDown() override {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        for (std::uint32_t id : Textures().TextureIds)
            glDeleteTextures(1, &id);
        ResetTextureRegistry();
        ResetFrustumPlanes();
        ResetMeshDrawing();
    }

    // The world drawn as the game draws it: depth test, textures on; by default from above and
    // to the side.
    static std::vector<std::uint8_t> Picture(const TRender& world, bool drawLess, const View& view = {}) {
        MeshDrawing().DrawLess = drawLess;
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        if (view.Cull) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glFrontFace(GL_CW);
        } else {
            glDisable(GL_CULL_FACE);
        }
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.4, 0.4, -0.3, 0.3, 0.5, view.Far);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(view.Pitch, 1, 0, 0);
        glRotatef(view.Yaw, 0, 1, 0);
        glTranslatef(-view.Eye.x, -view.Eye.y, -view.Eye.z);
        ExtractFrustum();
        DrawMesh(world, V(0, 0, 0));
        std::vector<std::uint8_t> pixels(800 * 600 * 4);
        glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

struct PictureCase {
    const char* Name;
    std::function<void(TRender&, const std::int32_t* textures)> Build;
    bool Blend;
};

const PictureCase PictureCases[] = {
    {"a tiled floor",
     [](TRender& s, const std::int32_t* t) {
         for (int i = 0; i < 8; ++i)
             for (int k = 0; k < 8; ++k)
                 Tile(s, 2.0f * i, 0, 2.0f * k, 2, t[0]);
     },
     false},
    {"floors at two heights",
     [](TRender& s, const std::int32_t* t) {
         for (int i = 0; i < 8; ++i)
             for (int k = 0; k < 8; ++k)
                 Tile(s, 2.0f * i, i < 4 ? 0.0f : 1.5f, 2.0f * k, 2, t[0]);
     },
     false},
    {"a big tile meeting small ones in a T",
     [](TRender& s, const std::int32_t* t) {
         for (int i = 0; i < 4; ++i)
             for (int k = 0; k < 8; ++k)
                 Tile(s, 2.0f * i, 0, 2.0f * k, 2, t[0]);
         Tile(s, 8, 0, 0, 8, t[1], 4);
         for (int k = 0; k < 8; ++k)
             Tile(s, 8, 0, 8 + 1.0f * k, 1, t[k % 2 ? 0 : 1], 0.5f);
     },
     false},
    {"two textures side by side",
     [](TRender& s, const std::int32_t* t) {
         for (int i = 0; i < 8; ++i)
             for (int k = 0; k < 8; ++k)
                 Tile(s, 2.0f * i, 0, 2.0f * k, 2, t[(i / 2 + k / 2) % 2]);
     },
     false},
    {"a see-through grate blended over a floor",
     [](TRender& s, const std::int32_t* t) {
         for (int i = 0; i < 8; ++i)
             for (int k = 0; k < 8; ++k)
                 Tile(s, 2.0f * i, 0, 2.0f * k, 2, t[0]);
         for (int i = 0; i < 4; ++i)
             for (int k = 0; k < 4; ++k)
                 Tile(s, 4 + 2.0f * i, 2, 4 + 2.0f * k, 2, t[2]);
     },
     true},
};

TEST_F(DrawSurfacesPicture, EqualsTheFullDrawWithFewerTriangles) {
    for (const PictureCase& c : PictureCases) {
        SCOPED_TRACE(c.Name);
        ResetTextureRegistry();
        const std::int32_t textures[3] = {PatternTexture(40), PatternTexture(200), PatternTexture(120, true)};
        TRender world;
        c.Build(world, textures);
        DeriveWorldMesh(world);
        ASSERT_TRUE(DrawSurfacesCurrent(world.Objects[0]));
        if (c.Blend) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        const std::vector<std::uint8_t> full = Picture(world, false);
        const std::uint64_t fullTriangles = MeshDrawing().TrianglesDrawn;
        const std::vector<std::uint8_t> less = Picture(world, true);
        const std::uint64_t lessTriangles = MeshDrawing().TrianglesDrawn;
        glDisable(GL_BLEND);
        EXPECT_LT(lessTriangles, fullTriangles);
        // Tolerance: a pixel may differ by rounding of the interpolated coordinates, which moves a
        // sample across a texel border at most here and there; never a hole (background where
        // the full draw has the world) and never more than half a percent of the picture.
        // (A pixel on the world's outline may go either way: the outline's edges are the same
        // lines, cut into different lengths before they are snapped to the raster.)
        const auto blank = [](const std::vector<std::uint8_t>& picture, std::size_t p) {
            return picture[p] == 0 && picture[p + 1] == 0 && picture[p + 2] == 0;
        };
        const auto inside = [&](std::size_t p) {
            const std::size_t x = p / 4 % 800, y = p / 4 / 800;
            if (x == 0 || y == 0 || x == 799 || y == 599) return false;
            for (const std::size_t q : {p - 4, p + 4, p - 4 * 800, p + 4 * 800})
                if (blank(full, q)) return false;
            return true;
        };
        std::size_t drawn = 0, differing = 0, holes = 0;
        for (std::size_t p = 0; p < full.size(); p += 4) {
            drawn += !blank(full, p);
            holes += !blank(full, p) && blank(less, p) && inside(p);
            int worst = 0;
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int{full[p + k]} - int{less[p + k]}));
            differing += worst > 24;
        }
        EXPECT_GT(drawn, full.size() / 4 / 10) << "the world should fill a good part of the picture";
        EXPECT_EQ(holes, 0u);
        EXPECT_LE(differing * 200, full.size() / 4) << differing << " pixels differ";
    }
}

// Far floor patches a fraction of a pixel tall, most of them between two rows of pixel centres:
// left out, they must change no pixel. The viewer stands low in the middle of a wide field, with
// pillars seen edge-on far away and walls that reach from behind the eye (vertices it cannot
// project) far ahead.
TEST_F(DrawSurfacesPicture, LeavingOutThinTrianglesChangesNoPixel) {
    const std::int32_t textures[3] = {PatternTexture(40), PatternTexture(200), PatternTexture(120)};
    TRender world;
    for (int i = 0; i < 128; ++i)
        for (int k = 0; k < 128; ++k)
            Tile(world, -512 + 8.0f * i, 0, -512 + 8.0f * k, 8, textures[(i + k) % 3]);
    for (int i = 0; i < 16; ++i)
        for (float y : {0.0f, 4.0f}) {
            const float x = -500 + 64.0f * i, z = 200 - 16.0f * i;
            AddQuad(world, V(x, y, z), V(x, y + 4, z), V(x + 1, y + 4, z), V(x + 1, y, z), textures[1], 1);
            AddQuad(world, V(x, y, z + 1), V(x, y + 4, z + 1), V(x, y + 4, z), V(x, y, z), textures[2], 1);
        }
    // A long wall beside the viewer, from behind the eye to far ahead, alone in chunks well away.
    for (const float x : {75.0f, -70.0f})
        AddQuad(world, V(x, 0, 40), V(x, 12, 40), V(x, 12, -400), V(x, 0, -400), textures[0], 1);
    DeriveWorldMesh(world);
    const auto picture = [&](bool skip, float yaw) {
        MeshDrawing().SkipThinTriangles = skip;
        View view;
        view.Pitch = 2, view.Yaw = yaw, view.Eye = V(3, 4, 5), view.Far = 2000, view.Cull = false;
        return Picture(world, true, view);
    };
    for (const float yaw : {0.0f, 37.0f, 160.0f, 250.0f}) {
        SCOPED_TRACE(yaw);
        const std::vector<std::uint8_t> all = picture(false, yaw);
        const std::uint64_t allTriangles = MeshDrawing().TrianglesDrawn;
        EXPECT_EQ(MeshDrawing().TrianglesSkipped, 0u);
        const std::vector<std::uint8_t> fewer = picture(true, yaw);
        EXPECT_EQ(MeshDrawing().TrianglesDrawn + MeshDrawing().TrianglesSkipped, allTriangles);
        EXPECT_GT(MeshDrawing().TrianglesSkipped * 4, allTriangles) << "most far triangles make no pixel";
        std::size_t differing = 0;
        for (std::size_t p = 0; p < all.size(); ++p)
            differing += all[p] != fewer[p];
        EXPECT_EQ(differing, 0u);
    }
}
} // namespace
