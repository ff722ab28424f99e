// The fixed GL state, the projections, the blend table, lights and fog, read back from a real
// context.
#include "render/GLState.h"
#include "GLFixture.h"
#include "geometry/Frustum.h"
#include "render/BlendModes.h"
#include "render/Lighting.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Draws plain shapes or sets render state, then checks pixels and glGet values against what the
// calls should leave. Every test starts from SetUp, which turns texturing and blending off after
// InitGLState, so a quad's pixels equal its glColor. Pixel tests first call SetProjection(255,
// 800, 600), which gives the y-down screen space Quad2D relies on. The blur tests enable texturing
// just around DrawMotionBlur, and the frame it captures lives on in ScreenEffects().ScreenTexture.
class GLState : public GLTest {
  protected:
    // GL calls need a current context, so the base set-up runs before InitGLState.
    void SetUp() override {
        GLTest::SetUp();
        InitGLState();
        glDisable(GL_TEXTURE_2D); // plain colours unless a test binds something
        SetBlendMode(0);
    }
    // Takes the depth as a positive distance and negates it, since the view looks along -z. The
    // corners run top left, top right, bottom right, bottom left; the reverse order would be
    // culled, as GL_CW is the front face.
    static void Quad2D(float x0, float y0, float x1, float y1, float depth, float r, float g, float b) {
        glColor4f(r, g, b, 1);
        glBegin(GL_QUADS); // clockwise on screen in the y-down 2D space
        glVertex3f(x0, y0, -depth);
        glVertex3f(x1, y0, -depth);
        glVertex3f(x1, y1, -depth);
        glVertex3f(x0, y1, -depth);
        glEnd();
    }
};

TEST_F(GLState, ClockwiseTrianglesAreFrontFacesCounterClockwiseAreCulled) {
    SetProjection(255, 800, 600);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_TRIANGLES); // left half: clockwise on screen
    glVertex3f(100, 100, -5);
    glVertex3f(300, 100, -5);
    glVertex3f(100, 300, -5);
    glEnd();
    glBegin(GL_TRIANGLES); // right half: counter-clockwise on screen
    glVertex3f(500, 100, -5);
    glVertex3f(500, 300, -5);
    glVertex3f(700, 100, -5);
    glEnd();
    // (150, 150) is 50 right and 50 down from the first triangle's square corner, well inside its
    // legs of 200. (550, 150) is the same spot in the second, so black there means culled, not
    // missed.
    EXPECT_TRUE(Near(ReadPixel(150, 150), {255, 255, 255}));
    EXPECT_TRUE(Near(ReadPixel(550, 150), {0, 0, 0}));
}

TEST_F(GLState, TheFieldOfViewWidensThePictureAndTheCullingFrustumWithIt) {
    // A box ahead (along -z) at 20 units, lifted so its lower edge lies 37 degrees above the view
    // direction and its upper edge 41: above a 60-degree picture, inside a 90-degree one.
    const double lower = std::tan(37 * 3.14159265358979 / 180) * 20,
                 upper = std::tan(41 * 3.14159265358979 / 180) * 20;
    // At 60 degrees the picture reaches 20 * tan(30) = 11.5 up at the near face and 11.8 at the
    // far one, below the box's lower edge at 15.07. At 90 degrees it reaches 20, above the upper
    // edge at 17.39.
    const TVector3 lo{-1, static_cast<float>(lower), -20.5f}, hi{1, static_cast<float>(upper), -20};
    const struct {
        double Fov;
        bool Visible;
    } cases[] = {{60, false}, {90, true}, {DefaultFieldOfView, false}};
    // The default follows 90 so that the frustum has to narrow again, not only widen.
    for (const auto& c : cases) {
        // The order carries the angle along: set first, put into the projection next, and only
        // then taken over by the culling frustum.
        SetFieldOfView(c.Fov);
        SetProjection(PerspectiveProjection, ScreenWidth, ScreenHeight);
        GLdouble projection[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        // The perspective's y scale is cot(fov / 2).
        EXPECT_NEAR(projection[5], 1 / std::tan(c.Fov / 2 * 3.14159265358979 / 180), 1e-6) << c.Fov;
        ExtractFrustum();
        EXPECT_EQ(BoxInFrustum(lo, hi), c.Visible) << c.Fov;
    }
    SetFieldOfView(DefaultFieldOfView);
}

// Each overlapping pair is drawn in one of the two orders, so a result that merely followed the
// last quad drawn would fail at (150, 150). The last two quads place the far plane between 999 and
// 999.5.
TEST_F(GLState, ScreenDepthOrdersQuadsWhateverTheDrawingOrder) {
    SetProjection(255, 800, 600);
    Quad2D(100, 100, 200, 200, 1, 1, 0, 0);      // front first
    Quad2D(100, 100, 200, 200, 10, 0, 1, 0);     // then behind: hidden
    Quad2D(300, 100, 400, 200, 11, 0, 0, 1);     // behind first
    Quad2D(300, 100, 400, 200, 10, 1, 1, 0);     // then in front: covers
    Quad2D(500, 100, 600, 200, 999, 1, 1, 1);    // just inside the far plane
    Quad2D(650, 100, 750, 200, 999.5f, 1, 1, 1); // beyond it: clipped
    EXPECT_TRUE(Near(ReadPixel(150, 150), {255, 0, 0}));
    EXPECT_TRUE(Near(ReadPixel(350, 150), {255, 255, 0}));
    EXPECT_TRUE(Near(ReadPixel(550, 150), {255, 255, 255}));
    EXPECT_TRUE(Near(ReadPixel(700, 150), {0, 0, 0}));
}

TEST_F(GLState, ProjectionSwitchLeavesAnIdentityModelView) {
    // Spoils the model-view matrix first, so that an identity afterwards must come from
    // SetProjection.
    glTranslatef(5, 6, 7);
    SetProjection(0, 800, 600);
    GLfloat modelView[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    // In a 4 x 4 matrix of 16 values the diagonal is 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(modelView[i], (i % 5 == 0) ? 1.0f : 0.0f);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // 60 degrees vertical: f = 1 / tan(30 degrees) = 1.7320508; aspect 4:3.
    EXPECT_NEAR(projection[5], 1.7320508f, 1e-5f);
    // The x scale is the y scale divided by the aspect: 1.7320508 * 600 / 800 = 1.299.
    EXPECT_NEAR(projection[0], 1.7320508f * 0.75f, 1e-5f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // Were the projection matrix still selected, a later glTranslatef would change the projection
    // instead of the model.
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(GLState, FixedStateAfterInitialisation) {
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    // Both lights are switched on singly while GL_LIGHTING is off, so they have no effect until
    // lighting is enabled.
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CW);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &value);
    // With GL_ALWAYS the enabled alpha test rejects no fragment.
    EXPECT_EQ(value, GL_ALWAYS);
    EXPECT_NE(ScreenEffects().ScreenTexture, 0u);
}

TEST_F(GLState, BlendTableRows) {
    const struct {
        int Mode;
        GLint Source, Destination;
    } rows[] = {
        {1, GL_SRC_ALPHA, GL_ONE},
        {2, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {3, GL_ONE, GL_ONE},
        {4, GL_DST_COLOR, GL_SRC_COLOR},
        {5, GL_DST_COLOR, GL_ZERO},
        {6, GL_SRC_COLOR, GL_ONE},
        {7, GL_ONE_MINUS_DST_COLOR, GL_ONE},
        {8, GL_ZERO, GL_SRC_ALPHA},
        {9, GL_DST_COLOR, GL_DST_ALPHA},
        {10, GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_SRC_COLOR},
        {11, GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR},
    };
    for (const auto& row : rows) {
        SetBlendMode(0);
        // No row expects GL_ONE with GL_ZERO, so a mode that failed to set its function would show
        // up here instead of passing on the previous row's values.
        glBlendFunc(GL_ONE, GL_ZERO);
        SetBlendMode(static_cast<std::uint8_t>(row.Mode));
        GLint source = 0, destination = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &destination);
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "mode " << row.Mode;
        EXPECT_EQ(source, row.Source) << "mode " << row.Mode;
        EXPECT_EQ(destination, row.Destination) << "mode " << row.Mode;
    }
}

// Mode 13 only switches blending on: the function left by mode 7 survives both the switch-off by
// mode 0 and the switch-on.
TEST_F(GLState, ModeZeroThenThirteenKeepsTheFunction) {
    SetBlendMode(7);
    SetBlendMode(0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    SetBlendMode(13);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_ONE_MINUS_DST_COLOR);
    EXPECT_EQ(destination, GL_ONE);
    SetBlendMode(0);
}

TEST_F(GLState, FogParameters) {
    GLint mode = 0, hint = 0;
    GLfloat density = 0, start = 0, end = 0, colour[4] = {};
    // These first readings are what InitGLState left, before the test sets any fog itself.
    glGetIntegerv(GL_FOG_MODE, &mode);
    glGetIntegerv(GL_FOG_HINT, &hint);
    glGetFloatv(GL_FOG_DENSITY, &density);
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    glGetFloatv(GL_FOG_COLOR, colour);
    EXPECT_EQ(mode, GL_EXP);
    EXPECT_EQ(hint, GL_DONT_CARE);
    EXPECT_FLOAT_EQ(density, 0.01f); // a density of 0 is replaced
    EXPECT_EQ(start, 1.0f);
    EXPECT_EQ(end, 100.0f);
    EXPECT_EQ(colour[0], 0.0f);
    EXPECT_EQ(colour[3], 1.0f);

    // Mode 2 gives GL_LINEAR and hint 1 GL_NICEST, and a density other than 0 goes through
    // unchanged. Setting the parameters does not enable fog.
    SetFog(2, 1, TColor4{1, 0, 0, 1}, 0.5f, 3, 40);
    glGetIntegerv(GL_FOG_MODE, &mode);
    glGetIntegerv(GL_FOG_HINT, &hint);
    glGetFloatv(GL_FOG_DENSITY, &density);
    EXPECT_EQ(mode, GL_LINEAR);
    EXPECT_EQ(hint, GL_NICEST);
    EXPECT_FLOAT_EQ(density, 0.5f);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(GLState, WhiteQuadStaysWhiteWhateverItsNormalSinceLightingIsOff) {
    SetProjection(255, 800, 600);
    // The normal is current state and Quad2D sets none, so it applies to all four corners.
    glNormal3f(0, 0, -1); // facing away from both lights
    Quad2D(100, 100, 200, 200, 5, 1, 1, 1);
    EXPECT_TRUE(Near(ReadPixel(150, 150), {255, 255, 255}));
}

TEST_F(GLState, MotionBlurWithAmountOneLeavesTheFrameAndCopiesIt) {
    SetProjection(255, 800, 600);
    Quad2D(0, 0, 400, 600, 20, 1, 0, 0);
    Quad2D(400, 0, 800, 600, 20, 0, 0, 1);
    // SetUp left texturing off, and the blur draws with the screen texture.
    glEnable(GL_TEXTURE_2D);
    DrawMotionBlur(1, 2);
    glDisable(GL_TEXTURE_2D);
    EXPECT_TRUE(Near(ReadPixel(100, 300), {255, 0, 0}));
    EXPECT_TRUE(Near(ReadPixel(700, 300), {0, 0, 255}));
    // The blur has to hand back depth testing switched on, or later drawing would ignore depth.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // The copy holds the frame, bottom row first: texel (100, 300) is red, (700, 300) blue.
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, ScreenEffects().ScreenTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // Stops the test on another size: glGetTexImage writes the whole level, and the buffer below
    // holds exactly 800 * 600 texels of 3 bytes.
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 600);
    std::vector<unsigned char> texels(800 * 600 * 3);
    // Rows must follow each other without padding for the index (y * 800 + x) * 3 to hold.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[(300 * 800 + 100) * 3 + 0], 255);
    EXPECT_EQ(texels[(300 * 800 + 700) * 3 + 2], 255);
    SetBlendMode(0);
}

TEST_F(GLState, MotionBlurWithAmountThreeMixesTwoThirdsOfThePreviousFrame) {
    SetProjection(255, 800, 600);
    Quad2D(0, 0, 800, 600, 20, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    // Amount 1 leaves the white frame as it is, so the copy taken is pure white.
    DrawMotionBlur(1, 2); // captures a white frame
    glDisable(GL_TEXTURE_2D);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); // the new frame is black
    glEnable(GL_TEXTURE_2D);
    DrawMotionBlur(3, 2);
    glDisable(GL_TEXTURE_2D);
    const Rgb pixel = ReadPixel(400, 300);
    // Two thirds of the white copy over black: 255 * 2 / 3 = 170, with some room for rounding in
    // the blend.
    EXPECT_TRUE(Near(pixel, {170, 170, 170}, 3)) << pixel.R;
    SetBlendMode(0);
}

} // namespace
