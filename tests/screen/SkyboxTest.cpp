// The sky cube with one solid colour per face, seen from inside along each axis.
#include "ScreenFixture.h"

#include "render/BlendModes.h"
#include "render/Skybox.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>

namespace {

// Draws a sky cube from a viewer inside it and checks which face colour fills the view, so a
// swapped or misplaced face shows as a wrong colour. SetUp resets the registry and selects the 3D
// projection, ColouredSky registers six one-colour textures, and Look sets the view. Draw must
// then get the same viewer position that Look moved the world by. A sky's first Draw records its
// display list, so face indexes have to be chosen before it.
const Rgb Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, Yellow{255, 255, 0}, Magenta{255, 0, 255},
    Cyan{0, 255, 255}, White{255, 255, 255}, Black{0, 0, 0};

// A viewer far outside the origin's cube: a sky left at the origin would not surround it.
constexpr float ViewerX = 300, ViewerY = -250, ViewerZ = -350;

class SkyboxTest : public ScreenTest {
  protected:
    // The order matters: the base set-up selects the 2D projection, which Use3D then replaces.
    void SetUp() override {
        ScreenTest::SetUp();
        ResetTextureRegistry();
        Use3D();
    }

    static TSkybox ColouredSky() {
        TSkybox sky;
        sky.TexFront = Register(MakeRowsTexture({Red}), "front");
        sky.TexBack = Register(MakeRowsTexture({Green}), "back");
        sky.TexUp = Register(MakeRowsTexture({Blue}), "up");
        sky.TexDown = Register(MakeRowsTexture({Yellow}), "down");
        sky.TexLeft = Register(MakeRowsTexture({Magenta}), "left");
        sky.TexRight = Register(MakeRowsTexture({Cyan}), "right");
        return sky;
    }

    // The camera's view: turned by (angle about axis), then the world moved to the viewer.
    static void Look(float angle, float ax, float ay, float az) {
        // GL applies the last call to a vertex first, so the world is shifted to the viewer and
        // then turned about the eye. The other order would swing the shifted world's offset into
        // the wrong direction.
        glLoadIdentity();
        glRotatef(angle, ax, ay, az);
        glTranslatef(-ViewerX, -ViewerY, -ViewerZ);
    }

    // Every corner region and the centre show `colour`.
    static void ExpectWholeView(const Rgb& colour, const char* what) {
        const Frame frame;
        for (const auto& [x, y] : {std::pair{400, 300}, {20, 20}, {780, 20}, {20, 580}, {780, 580}})
            EXPECT_TRUE(Near(frame.At(x, y), colour)) << what << " at " << x << "," << y;
    }

    // An untextured white square `distance` ahead of the viewer.
    static void Marker(float distance) {
        // Texturing is off so the bound face texture cannot tint the square, and comes back on for
        // the next sky. The identity matrix places the square in eye space, straight ahead
        // whatever Look has set. Its half-width is a tenth of the distance, 1 at 10 and 50 at 500,
        // so it looks equally large at both.
        glDisable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        glPushMatrix();
        glLoadIdentity();
        glBegin(GL_QUADS);
        glVertex3f(-distance / 10, -distance / 10, -distance);
        glVertex3f(-distance / 10, distance / 10, -distance);
        glVertex3f(distance / 10, distance / 10, -distance);
        glVertex3f(distance / 10, -distance / 10, -distance);
        glEnd();
        glPopMatrix();
        glEnable(GL_TEXTURE_2D);
    }
};

TEST_F(SkyboxTest, EachAxisShowsItsFace) {
    TSkybox sky = ColouredSky();
    // The angles turn the world, not the viewer: 90 about y carries the +x axis to -z, where the
    // eye looks, and the left texture appears there. Heading 0 already looks along -z, so it shows
    // the back texture, and half a turn brings the front one into view.
    const struct {
        const char* Direction;
        float Angle, Ax, Ay, Az;
        Rgb Colour;
    } cases[] = {
        {"-z (heading 0)", 0, 0, 1, 0, Green},
        {"+z", 180, 0, 1, 0, Red},
        {"+x", 90, 0, 1, 0, Magenta},
        {"-x", -90, 0, 1, 0, Cyan},
        {"up", -90, 1, 0, 0, Blue},
        {"down", 90, 1, 0, 0, Yellow},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Look(c.Angle, c.Ax, c.Ay, c.Az);
        sky.Draw(ViewerX, ViewerY, ViewerZ);
        ExpectWholeView(c.Colour, c.Direction);
    }
}

TEST_F(SkyboxTest, ListIsBuiltOnceAndKeepsItsTextures) {
    TSkybox sky = ColouredSky();
    EXPECT_EQ(sky.ListId, SkyboxListNotBuilt);
    Look(0, 0, 1, 0);
    sky.Draw(ViewerX, ViewerY, ViewerZ);
    const std::int32_t list = sky.ListId;
    ASSERT_NE(list, SkyboxListNotBuilt);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(list)));

    sky.TexBack = sky.TexFront; // too late: the list recorded the texture of the first draw
    // Clearing first means that the green found below can come only from the second draw.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    sky.Draw(ViewerX, ViewerY, ViewerZ);
    EXPECT_EQ(sky.ListId, list);
    ExpectWholeView(Green, "back face after the index changed");
}

TEST_F(SkyboxTest, FacesWithoutTextureShowWhiteOrThePreviousFace) {
    const std::int32_t empty = Register(0, "unreadable.jpg");
    // Heading 0 looks at the back face, so that index alone varies. An index of -1 or an entry
    // with id 0 gives plain white, while an index outside the registry leaves the earlier binding,
    // here the red front face.
    const struct {
        const char* What;
        std::int32_t BackIndex; // -100 stands for "one past the registry"
        Rgb Colour;
    } cases[] = {
        {"-1", -1, White},
        {"entry without texture", empty, White},
        {"past the end: the front face's texture stays bound", -100, Red},
        {"below -1", -2, Red},
    };
    for (const auto& c : cases) {
        // Each pass appends six more entries. The index in `empty` therefore stays valid, while
        // one past the end must be read after this call.
        TSkybox sky = ColouredSky();
        sky.TexBack = c.BackIndex == -100 ? Textures().TextureCount : c.BackIndex;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Look(0, 0, 1, 0);
        sky.Draw(ViewerX, ViewerY, ViewerZ);
        ExpectWholeView(c.Colour, c.What);
    }
}

TEST_F(SkyboxTest, LeavesMatrixAndStateAsPromised) {
    TSkybox sky = ColouredSky();
    Look(37, 0.3f, 1, 0.2f);
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    // Depth test, blending and colour are each set to the opposite of what is expected afterwards,
    // which shows that Draw sets these states itself instead of restoring the caller's.
    glDisable(GL_DEPTH_TEST);
    SetBlendMode(2);
    glColor4f(0.2f, 0.4f, 0.6f, 0.5f);
    sky.Draw(ViewerX, ViewerY, ViewerZ);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    // The matrix holds translations in the hundreds, where neighbouring float values are about
    // 3e-5 apart, so a little rounding is allowed.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(after[i], before[i], 1e-3) << i;
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (GLfloat channel : colour)
        EXPECT_FLOAT_EQ(channel, 1.0f);
}

TEST_F(SkyboxTest, NeitherTestsNorWritesDepth) {
    TSkybox sky = ColouredSky();
    Look(0, 0, 1, 0);
    Marker(10); // near, drawn first: the sky still covers it
    // The marker has left a depth nearer than the sky's faces, so a sky that tested depth would
    // lose at the centre.
    sky.Draw(ViewerX, ViewerY, ViewerZ);
    EXPECT_TRUE(Near(Frame().At(400, 300), Green));

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    sky.Draw(ViewerX, ViewerY, ViewerZ);
    Marker(500); // far beyond the sky's 200, drawn after: it shows
    // Had the sky written its own depth, the marker behind it would have been rejected here. The
    // corner lies outside the marker and shows that the sky was drawn in this pass as well.
    EXPECT_TRUE(Near(Frame().At(400, 300), White));
    EXPECT_TRUE(Near(Frame().At(20, 20), Green));
}

} // namespace
