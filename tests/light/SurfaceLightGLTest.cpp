// Baked light as drawing shows it: a floor and a pillar under a low sun, baked, attached by key
// and drawn white, so every pixel is the light itself. Each way of drawing it (a second texture
// unit or a second pass, buffers or client arrays) must put each texel where the baker meant it;
// a pillar moved since the bake is drawn full-bright while the floor keeps its light.
#include "geometry/DrawSurfaces.h"
#include "geometry/Frustum.h"
#include "geometry/MeshDrawing.h"
#include "light/Bake.h"
#include "light/LightmapFiles.h"
#include "light/SurfaceLight.h"
#include "textures/TextureRegistry.h"

#include "GLFixture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
TVector3 V(float x, float y, float z) {
    return MakeVector(x, y, z);
}

// A quad of corners a b c d facing `front`, whichever way round they were given.
void Face(TRender& store, TVector3 a, TVector3 b, TVector3 c, TVector3 d, TVector3 front,
          std::int32_t texture) {
    if (DotProduct(TriangleNormal(a, b, c), front) < 0) std::swap(b, d);
    AddQuad(store, a, b, c, d, texture, 1);
}

// A 16 x 16 floor of four tiles (merged into one surface) and a 2 x 6 x 2 pillar at `pillar`.
TObj World(std::int32_t texture, TVector3 pillar) {
    TRender store;
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k) {
            const float x = 8.0f * i, z = 8.0f * k;
            Face(store, V(x, 0, z), V(x + 8, 0, z), V(x + 8, 0, z + 8), V(x, 0, z + 8), V(0, 1, 0), texture);
        }
    const TVector3 lo = pillar, hi = VectorAdd(pillar, V(2, 6, 2));
    Face(store, V(lo.x, hi.y, lo.z), V(hi.x, hi.y, lo.z), V(hi.x, hi.y, hi.z), V(lo.x, hi.y, hi.z),
         V(0, 1, 0), texture);
    Face(store, V(lo.x, lo.y, lo.z), V(lo.x, hi.y, lo.z), V(lo.x, hi.y, hi.z), V(lo.x, lo.y, hi.z),
         V(-1, 0, 0), texture);
    Face(store, V(hi.x, lo.y, lo.z), V(hi.x, hi.y, lo.z), V(hi.x, hi.y, hi.z), V(hi.x, lo.y, hi.z),
         V(1, 0, 0), texture);
    Face(store, V(lo.x, lo.y, lo.z), V(hi.x, lo.y, lo.z), V(hi.x, hi.y, lo.z), V(lo.x, hi.y, lo.z),
         V(0, 0, -1), texture);
    Face(store, V(lo.x, lo.y, hi.z), V(hi.x, lo.y, hi.z), V(hi.x, hi.y, hi.z), V(lo.x, hi.y, hi.z),
         V(0, 0, 1), texture);
    DeriveWorldMesh(store);
    return store.Objects[0];
}

const TVector3 PillarAt = V(4, 0, 9);

std::int32_t WhiteTexture() {
    std::vector<std::uint8_t> texels(8 * 8 * 4, 255);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    TextureRegistry& registry = Textures();
    registry.TextureIds.push_back(id);
    registry.TextureNames.push_back("white");
    return registry.TextureCount++;
}

struct Drawing {
    const char* Name;
    bool Multitexture, Buffers;
};
const Drawing Drawings[] = {
    {"second unit, buffers", true, true},
    {"second pass, buffers", false, true},
    {"second unit, client arrays", true, false},
    {"second pass, client arrays", false, false},
};

class SurfaceLightGL : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        ResetFrustumPlanes();
        ResetTextureRegistry();
        ResetMeshDrawing();
        Texture = WhiteTexture();
        Baked = World(Texture, PillarAt);
        LightListData lights;
        lights.Ambient = {0.2f, 0.2f, 0.2f};
        lights.HasSun = true;
        // Low from the west and a little from the south: the pillar's shadow falls east, long.
        const float d[3] = {1, -0.5f, -0.25f};
        const float n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        lights.Sun.DirX = d[0] / n, lights.Sun.DirY = d[1] / n, lights.Sun.DirZ = d[2] / n;
        lights.Sun.Color = {1, 1, 1};
        lights.Sun.Strength = 0.8f;
        BakeOptions options;
        options.Texel = 0.5f;
        options.AmbientOcclusion = false;
        Bake = BakeLightmaps(Baked, lights, options);
        const LightmapIndex index =
            IndexOfBake(Baked, Bake, "-", "0000000000000000", "texel 0.5 ao off bounce off");
        std::vector<int> widths, heights;
        std::vector<LightmapPicture> pictures;
        for (const LightmapPage& page : Bake.Pages) {
            widths.push_back(page.Width);
            heights.push_back(page.Height);
            pictures.push_back({page.Width, page.Height, page.Rgb.data()});
        }
        std::size_t outside = 0;
        Set = MakeLightmapSet(index, widths, heights, outside);
        ASSERT_EQ(outside, 0u);
        SetLightmapPages(pictures, Set.Serial);
    }
    void TearDown() override {
        DropLightmapPages();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        for (std::uint32_t id : Textures().TextureIds)
            glDeleteTextures(1, &id);
        ResetTextureRegistry();
        ResetFrustumPlanes();
        ResetMeshDrawing();
    }

    // The world straight from above, as the game draws it (depth test, back faces culled).
    void Draw(TObj& world) {
        TRender store;
        store.Objects.push_back(world);
        store.ObjectCount = 1;
        glClearColor(0, 0, 1, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor4f(1, 1, 1, 1);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.4, 0.4, -0.3, 0.3, 0.5, 200);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(90, 1, 0, 0);
        glTranslatef(-8, -20, -8);
        ExtractFrustum();
        DrawMesh(store, V(0, 0, 0));
    }

    // Where world point p shows, origin top-left; false when off the window.
    static bool PixelOf(TVector3 p, int& x, int& y) {
        GLdouble model[16], projection[16], wx = 0, wy = 0, wz = 0;
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        if (!gluProject(p.x, p.y, p.z, model, projection, viewport, &wx, &wy, &wz)) return false;
        x = static_cast<int>(std::floor(wx));
        y = viewport[3] - 1 - static_cast<int>(std::floor(wy));
        return x >= 0 && y >= 0 && x < viewport[2] && y < viewport[3];
    }

    // Does the pillar (a little larger, for the pixels along its outline) stand between the eye
    // and floor point p? A slab test of the segment against its box.
    static bool BehindPillar(TVector3 p) {
        const float eye[3] = {8, 20, 8}, to[3] = {p.x, p.y, p.z};
        const float lo[3] = {PillarAt.x - 0.5f, -1, PillarAt.z - 0.5f};
        const float hi[3] = {PillarAt.x + 2.5f, 6.5f, PillarAt.z + 2.5f};
        float enter = 0, leave = 1;
        for (int k = 0; k < 3; ++k) {
            const float d = to[k] - eye[k];
            if (std::fabs(d) < 1e-6f) {
                if (eye[k] < lo[k] || eye[k] > hi[k]) return false;
                continue;
            }
            float a = (lo[k] - eye[k]) / d, b = (hi[k] - eye[k]) / d;
            if (a > b) std::swap(a, b);
            enter = std::max(enter, a);
            leave = std::min(leave, b);
        }
        return enter <= leave;
    }

    const LightmapTile& FloorTile() const {
        for (const LightmapTile& t : Bake.Tiles) {
            const TDrawSurface& s = Baked.Surfaces.Chunks[t.Chunk].Surfaces[t.Surface];
            if (s.Normal.y > 0.9f && std::fabs(s.Distance) < 1e-3f) return t;
        }
        ADD_FAILURE() << "no floor tile";
        return Bake.Tiles.front();
    }

    std::array<int, 3> PageTexel(const LightmapTile& t, int x, int y) const {
        const LightmapPage& page = Bake.Pages[static_cast<std::size_t>(t.Page)];
        const std::uint8_t* p = &page.Rgb[(static_cast<std::size_t>(y) * page.Width + x) * 3];
        return {p[0], p[1], p[2]};
    }

    // Compares the floor's pixels with its texels at texel centres whose neighbours share their
    // light (where filtering between texels cannot change it); counts those in shadow and in sun.
    void ExpectFloorAsBaked(int& shadowed, int& sunlit) {
        const LightmapTile& t = FloorTile();
        shadowed = sunlit = 0;
        for (int j = 0; j < t.Height - 2; ++j)
            for (int i = 0; i < t.Width - 2; ++i) {
                const TVector3 p = VectorAdd(
                    t.Origin, VectorAdd(VectorScale(t.StepU, i + 0.5f), VectorScale(t.StepV, j + 0.5f)));
                const std::array<int, 3> texel = PageTexel(t, t.X + 1 + i, t.Y + 1 + j);
                bool even = true;
                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di)
                        even = even && PageTexel(t, t.X + 1 + i + di, t.Y + 1 + j + dj) == texel;
                int x = 0, y = 0;
                if (!even || !PixelOf(p, x, y)) continue;
                if (BehindPillar(p)) continue;
                const Rgb pixel = ReadPixel(x, y);
                const std::array<int, 3> got = {pixel.R, pixel.G, pixel.B};
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(got[k], texel[k], 3)
                        << "floor texel " << i << ", " << j << " at pixel " << x << ", " << y;
                (texel[0] < 100 ? shadowed : sunlit) += 1;
            }
    }

    std::int32_t Texture = 0;
    TObj Baked;
    LightmapBake Bake;
    LightmapSet Set;
};

TEST_F(SurfaceLightGL, EachWayOfDrawingPutsEveryTexelWhereTheBakerMeantIt) {
    const SurfaceLightCount count = AttachSurfaceLight(Baked, Set);
    EXPECT_EQ(count.Unlit, 0u);
    EXPECT_EQ(count.Lit, Bake.Tiles.size());
    for (const Drawing& d : Drawings) {
        SCOPED_TRACE(d.Name);
        MeshDrawing().UseMultitexture = d.Multitexture;
        MeshDrawing().UseBuffers = d.Buffers;
        Draw(Baked);
        EXPECT_GT(MeshDrawing().LitTrianglesDrawn, 0u);
        int shadowed = 0, sunlit = 0;
        ExpectFloorAsBaked(shadowed, sunlit);
        // The shadow and the sunlit floor both took part: a page drawn upside down or mirrored
        // puts one where the other belongs.
        EXPECT_GT(shadowed, 20);
        EXPECT_GT(sunlit, 200);
    }
}

TEST_F(SurfaceLightGL, APillarMovedSinceTheBakeIsFullBrightAndTheFloorKeepsItsLight) {
    TObj moved = World(Texture, VectorAdd(PillarAt, V(-4, 0, 6)));
    const SurfaceLightCount count = AttachSurfaceLight(moved, Set);
    EXPECT_EQ(count.Lit, 1u) << "the floor";
    EXPECT_EQ(count.Unlit, 5u) << "the pillar's faces";
    for (const Drawing& d : Drawings) {
        SCOPED_TRACE(d.Name);
        MeshDrawing().UseMultitexture = d.Multitexture;
        MeshDrawing().UseBuffers = d.Buffers;
        Draw(moved);
        int x = 0, y = 0;
        ASSERT_TRUE(PixelOf(VectorAdd(PillarAt, V(-3, 6, 7)), x, y));
        const Rgb top = ReadPixel(x, y);
        EXPECT_TRUE(Near(top, Rgb{255, 255, 255}))
            << "the moved pillar's top: " << top.R << " " << top.G << " " << top.B;
        // The old shadow stays on the floor until the next bake, where the old pillar stood aside.
        const LightmapTile& t = FloorTile();
        float tx = 0, ty = 0;
        const TVector3 inShadow = V(PillarAt.x + 4, 0, PillarAt.z + 0.5f);
        LightmapTexelOf(t, inShadow, tx, ty);
        const std::array<int, 3> texel =
            PageTexel(t, static_cast<int>(std::floor(tx)), static_cast<int>(std::floor(ty)));
        ASSERT_LT(texel[0], 100) << "the point is in the baked shadow";
        ASSERT_TRUE(PixelOf(inShadow, x, y));
        EXPECT_TRUE(Near(ReadPixel(x, y), Rgb{texel[0], texel[1], texel[2]}, 6));
    }
}

TEST_F(SurfaceLightGL, WithLightmapsOffThePictureIsTheUnlitOneByteForByte) {
    const auto picture = [] {
        std::vector<std::uint8_t> pixels(800 * 600 * 4);
        glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const LightmapSet set = Set;
    DropLightmapPages();
    Draw(Baked);
    const std::vector<std::uint8_t> never = picture();
    std::vector<LightmapPicture> pictures;
    for (const LightmapPage& page : Bake.Pages)
        pictures.push_back({page.Width, page.Height, page.Rgb.data()});
    SetLightmapPages(pictures, set.Serial);
    AttachSurfaceLight(Baked, set);
    MeshDrawing().Lightmaps = false;
    Draw(Baked);
    EXPECT_TRUE(picture() == never);
    EXPECT_EQ(MeshDrawing().LitTrianglesDrawn, 0u);
    MeshDrawing().Lightmaps = true;
    Draw(Baked);
    EXPECT_FALSE(picture() == never) << "the light is there when switched on";
}
} // namespace
