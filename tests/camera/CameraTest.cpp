// The camera: angles from cursor travel with the wrap and clamps, the matrices it leaves, and the
// frustum taken from them.
#include "game/Camera.h"

#include "GLFixture.h"
#include "geometry/Frustum.h"
#include "platform/Options.h"
#include "platform/Window.h"
#include "render/GLState.h"

#include <GL/gl.h>
#include <array>
#include <cmath>

namespace {

using Matrix = std::array<double, 16>; // column-major, as OpenGL keeps it

// The element at `row` and `column` is at column * 4 + row. The result is a times b, so applied to
// a column vector b acts first, and the order of the arguments matters.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                m[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    return m;
}

Matrix Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// fovY is the full vertical angle in degrees. Dividing by 360 instead of 180 halves it on the way
// to radians: 60 gives tan(30°) = 0.577 and f = 1.732. The -1 in m[11] puts -z into w, so the
// camera looks along negative z.
Matrix Perspective(double fovY, double aspect, double zNear, double zFar) {
    const double f = 1.0 / std::tan(fovY * M_PI / 360.0);
    Matrix m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1;
    m[14] = 2 * zFar * zNear / (zNear - zFar);
    return m;
}

Matrix RotationX(double degrees) {
    const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    Matrix m = Identity();
    m[5] = c, m[6] = s, m[9] = -s, m[10] = c;
    return m;
}

// A positive angle takes +x towards -z, the way the camera looks. At 90 degrees, what lies along
// +x is therefore straight ahead.
Matrix RotationY(double degrees) {
    const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    Matrix m = Identity();
    m[0] = c, m[2] = -s, m[8] = s, m[10] = c;
    return m;
}

Matrix Translation(double x, double y, double z) {
    Matrix m = Identity();
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

// OpenGL hands the values out column by column, the layout of Matrix, so they can be copied index
// by index.
Matrix Current(GLenum which) {
    GLdouble values[16];
    glGetDoublev(which, values);
    Matrix m;
    for (int i = 0; i < 16; ++i)
        m[i] = values[i];
    return m;
}

class CameraTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        SetProjection(0, ScreenWidth, ScreenHeight);
        // TearDown pops this matrix again, so whatever a test multiplies onto it is gone
        // afterwards.
        glPushMatrix();
    }
    void TearDown() override {
        glPopMatrix();
        // Default options undo UseVirtualPointer, so the choice of one test doesn't carry over
        // into the next.
        Platform::Configure(Platform::Options{});
    }
    // The pointer the automation path keeps: every read and placement is exact and private.
    static void UseVirtualPointer() {
        Platform::Options options;
        options.HasScript = true;
        Platform::Configure(options);
    }
};

TEST_F(CameraTest, CursorTravelTurnsWrapsAndClamps) {
    UseVirtualPointer();
    // The cursor is measured from the centre at 400, 300, and 10 pixels make one degree. 425 is 25
    // to the right, so yaw goes from 100 to 102.5; 290 is 10 up, so pitch drops by 1. From 355, 60
    // pixels give 361, which becomes 0 and not 1. From 75, 80 pixels give 83, which stops at 82.
    const struct {
        const char* What;
        int CursorX, CursorY;
        float Yaw, Pitch;
        bool MouseLook;
        float ExpectedYaw, ExpectedPitch;
    } cases[] = {
        {"25 right, 10 up", 425, 290, 100, 0, true, 102.5f, -1.0f},
        {"3 pixels are 0.3 degrees", 403, 303, 10, 10, true, 10.3f, 10.3f},
        {"pitch stops at the upper limit", 400, 300 + 80, 0, 75, true, 0, 82},
        {"pitch stops at the lower limit", 400, 300 - 80, 0, -75, true, 0, -82},
        {"a yaw of exactly 360 stays", 400, 300, 360, 0, true, 360, 0},
        {"360.1 jumps to 0, the excess dropped", 401, 300, 360, 0, true, 0, 0},
        {"361 lands on 0, not 1", 460, 300, 355, 0, true, 0, 0},
        {"-0.5 jumps to 360", 395, 300, 0, 0, true, 360, 0},
        {"mouse look off ignores the cursor", 500, 100, 45, 10, false, 45, 10},
        {"mouse look off still wraps", 500, 100, 361, 0, false, 0, 0},
        {"mouse look off still clamps", 500, 100, 45, -90, false, 45, -82},
    };
    for (const auto& c : cases) {
        TCamera camera;
        camera.Yaw = c.Yaw;
        camera.Pitch = c.Pitch;
        camera.MouseLook = c.MouseLook;
        Platform::SetCursorPos(c.CursorX, c.CursorY);
        glPushMatrix();
        camera.UpdateView();
        glPopMatrix();
        EXPECT_NEAR(camera.Yaw, c.ExpectedYaw, 1e-4) << c.What;
        EXPECT_NEAR(camera.Pitch, c.ExpectedPitch, 1e-4) << c.What;
        int x = 0, y = 0;
        Platform::GetCursorPos(x, y);
        // With mouse look on the cursor goes back to the centre; off, it is left alone.
        EXPECT_EQ(x, c.MouseLook ? 400 : c.CursorX) << c.What;
        EXPECT_EQ(y, c.MouseLook ? 300 : c.CursorY) << c.What;
        // UpdateView leaves its rotation on the projection, which the push and pop around the call
        // don't restore, so the projection is set up again for the next row.
        SetProjection(0, ScreenWidth, ScreenHeight);
    }
}

TEST_F(CameraTest, AfterARestoredViewOneFrameRecentresWithoutTurning) {
    TCamera camera;
    camera.Yaw = 40;
    camera.Pitch = 4.5f;
    camera.IgnoreNextLook = true;
    // The cursor is 50 right and 10 down of the centre, worth 5 degrees of yaw and 1 of pitch. The
    // first frame must ignore that and clear the flag; the second applies it, taking pitch from
    // 4.5 to 5.5.
    for (const float expectedPitch : {4.5f, 5.5f}) { // the second frame turns again
        // Placed anew in each round, because UpdateView moves the cursor back to the centre even
        // when it ignores the travel.
        Platform::SetCursorPos(450, 310);
        glPushMatrix();
        camera.UpdateView();
        glPopMatrix();
        SetProjection(0, ScreenWidth, ScreenHeight);
        EXPECT_NEAR(camera.Pitch, expectedPitch, 1e-4);
        int x = 0, y = 0;
        Platform::GetCursorPos(x, y);
        EXPECT_EQ(x, 400);
        EXPECT_EQ(y, 300);
    }
    // 40 plus a single turn of 5 degrees; had both frames turned, this would be 50.
    EXPECT_NEAR(camera.Yaw, 45, 1e-4);
}

TEST_F(CameraTest, ViewIsPerspectiveTimesRotationsTimesTranslation) {
    TCamera camera;
    // With mouse look off the cursor has no say, so the angles set here are exactly the ones in
    // the matrices.
    camera.MouseLook = false;
    camera.Yaw = 30;
    camera.Pitch = -20;
    camera.EyeHeight = 2;
    camera.Position = MakeVector(5, 1, -7);
    glTranslatef(0.5f, 0, 0); // whatever the frame already put on the model-view matrix stays under it
    camera.UpdateView();

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // The eye is at the position raised by EyeHeight, and the world moves the opposite way: y is
    // -(1 + 2) = -3 and z is -(-7) = 7. The comparison is of the whole product, so it can't tell
    // which of the two matrices holds the rotation; the checks at the end do that.
    const Matrix expected =
        Multiply(Multiply(Multiply(Perspective(60, 800.0 / 600.0, 0.1, 1000), RotationX(-20)), RotationY(30)),
                 Multiply(Translation(0.5, 0, 0), Translation(-5, -3, 7)));
    const Matrix actual = Multiply(Current(GL_PROJECTION_MATRIX), Current(GL_MODELVIEW_MATRIX));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << i;
    // The rotation sits on the projection, the translation alone on the model-view matrix.
    const Matrix modelView = Current(GL_MODELVIEW_MATRIX);
    EXPECT_NEAR(modelView[13], -3, 1e-5);
    // A rotation by the yaw of 30 degrees would make this element cos(30°) = 0.866.
    EXPECT_NEAR(modelView[0], 1, 1e-6);
}

TEST_F(CameraTest, FrustumFollowsTheView) {
    TCamera camera;
    camera.MouseLook = false;
    camera.Yaw = 90; // looking along +x
    camera.EyeHeight = 2;
    camera.Position = MakeVector(10, 0, 10);
    camera.UpdateView();
    // The eye is at (10, 2, 10). The first three boxes are each 30 units from it in different
    // directions, so only the heading decides between them. The last is straight ahead, but its
    // near side is 1089 units away, past the far plane at 1000.
    const struct {
        const char* What;
        TVector3 Centre;
        bool Visible;
    } boxes[] = {
        {"in front", {40, 2, 10}, true},
        {"behind", {-20, 2, 10}, false},
        {"where heading 0 would look", {10, 2, -20}, false},
        {"beyond the far plane", {1100, 2, 10}, false},
    };
    for (const auto& b : boxes) {
        const TVector3 lo = MakeVector(b.Centre.x - 1, b.Centre.y - 1, b.Centre.z - 1);
        const TVector3 hi = MakeVector(b.Centre.x + 1, b.Centre.y + 1, b.Centre.z + 1);
        // BoxInFrustum takes no camera and answers for the view set last, so UpdateView has to run
        // before it.
        EXPECT_EQ(BoxInFrustum(lo, hi), b.Visible) << b.What;
    }
}

} // namespace
