// Frustum extraction, the box test and culled drawing, in a real OpenGL context.
#include "geometry/MeshDrawing.h"
#include "geometry/Frustum.h"
#include "textures/TextureRegistry.h"

#include "GLFixture.h"
#include "SolidTexture.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <vector>

namespace {
// The index counts of the glDrawElements calls made since the last clear.
std::vector<GLsizei> DrawCalls;
} // namespace

// Every glDrawElements of this program comes here before it goes on to the driver, so a test
// sees the calls the drawing code issues and not only the pixels they leave.
extern "C" void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    using Driver = void(GLAPIENTRY*)(GLenum, GLsizei, GLenum, const GLvoid*);
    static const Driver driver = reinterpret_cast<Driver>(dlsym(RTLD_NEXT, "glDrawElements"));
    DrawCalls.push_back(count);
    driver(mode, count, type, indices);
}

namespace {
TVector3 V(float x, float y, float z) {
    return MakeVector(x, y, z);
}

class MeshDrawing : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        ResetFrustumPlanes();
        ResetTextureRegistry();
    }
    void TearDown() override {
        glDisable(GL_TEXTURE_2D);
        for (std::uint32_t id : Textures().TextureIds)
            glDeleteTextures(1, &id);
        ResetTextureRegistry();
        ResetFrustumPlanes();
    }
};

// Upright quad spanning x0..x1 and y -0.5..0.5 at z 0, which with identity matrices is a band
// of the window.
void AddBand(TRender& store, float x0, float x1, std::int32_t texture) {
    AddQuad(store, V(x0, -0.5f, 0), V(x0, 0.5f, 0), V(x1, 0.5f, 0), V(x1, -0.5f, 0), texture, 1);
}

TEST_F(MeshDrawing, IdentityMatricesGiveTheUnitCubeWithALoweredBottom) {
    ExtractFrustum();
    const float expected[6][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1},  {0, 1, 0, 16},
                                  {0, -1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}};
    for (int p = 0; p < 6; ++p)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(FrustumPlanes().Planes[p][k], expected[p][k]) << p << "," << k;

    struct Case {
        const char* name;
        TVector3 lo, hi;
        bool visible;
    };
    const Case cases[] = {
        {"centred box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"right of the view", {2, 0, 0}, {3, 1, 1}, false},
        {"below, within the bottom slack", {0, -10, 0}, {0.5f, -9, 0.5f}, true},
        {"below the slack", {0, -20, 0}, {0.5f, -17, 0.5f}, false},
        {"touching the right plane only", {1, 0, 0}, {2, 1, 1}, false},
        {"a hair inside the right plane", {0.999f, 0, 0}, {2, 1, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxInFrustum(c.lo, c.hi), c.visible) << c.name;

    // A scaled projection moves the planes: x within +-2 is now inside.
    glMatrixMode(GL_PROJECTION);
    glScalef(0.5f, 1, 1);
    glMatrixMode(GL_MODELVIEW);
    ExtractFrustum();
    EXPECT_TRUE(BoxInFrustum(V(1.5f, 0, 0), V(1.9f, 0.5f, 0.5f)));
    EXPECT_FALSE(BoxInFrustum(V(2, 0, 0), V(3, 0.5f, 0.5f)));
}

TEST_F(MeshDrawing, NothingPassesBeforeTheFirstExtraction) {
    EXPECT_FALSE(BoxInFrustum(V(-0.5f, -0.5f, -0.5f), V(0.5f, 0.5f, 0.5f)));
    TRender store;
    AddBand(store, -0.5f, 0.5f, SolidTexture(255, 0, 0));
    DeriveMesh(store);
    glEnable(GL_TEXTURE_2D);
    DrawMesh(store, {});
    EXPECT_TRUE(Near(ReadPixel(400, 300), {0, 0, 0}));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

TEST_F(MeshDrawing, EachQuadIsDrawnWithItsOwnTexture) {
    const std::int32_t red = SolidTexture(255, 0, 0), green = SolidTexture(0, 255, 0);
    TRender store;
    AddBand(store, -0.9f, -0.4f, red);
    AddBand(store, -0.25f, 0.25f, green);
    AddBand(store, 0.4f, 0.9f, red);
    AddBand(store, 0.92f, 0.98f, red); // joins the previous quad's run
    DeriveMesh(store);
    ExtractFrustum();
    glEnable(GL_TEXTURE_2D);
    DrawCalls.clear();
    DrawMesh(store, {});
    // One call per run of equal textures: red, green, then the two red quads together.
    EXPECT_EQ(DrawCalls, (std::vector<GLsizei>{6, 6, 12}));
    EXPECT_TRUE(Near(ReadPixel(140, 300), {255, 0, 0}));
    EXPECT_TRUE(Near(ReadPixel(400, 300), {0, 255, 0}));
    EXPECT_TRUE(Near(ReadPixel(660, 300), {255, 0, 0}));
    EXPECT_TRUE(Near(ReadPixel(780, 300), {255, 0, 0}));
    EXPECT_TRUE(Near(ReadPixel(400, 100), {0, 0, 0}));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

TEST_F(MeshDrawing, OffsetMovesTheObjectAndItsCullingBox) {
    TRender store;
    AddBand(store, -0.25f, 0.25f, SolidTexture(0, 0, 255));
    DeriveMesh(store);
    ExtractFrustum();
    glEnable(GL_TEXTURE_2D);
    DrawMesh(store, V(0.5f, 0, 0));
    EXPECT_TRUE(Near(ReadPixel(600, 300), {0, 0, 255}));
    EXPECT_TRUE(Near(ReadPixel(400, 300), {0, 0, 0}));

    // Moved wholly outside, the object is culled, so the draw must leave the matrix alone too.
    glClear(GL_COLOR_BUFFER_BIT);
    DrawMesh(store, V(3, 0, 0));
    EXPECT_TRUE(Near(ReadPixel(600, 300), {0, 0, 0}));
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}
} // namespace
