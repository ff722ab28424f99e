// Mouse look on the real X pointer: the camera turns by the travel and puts the pointer back in
// the centre. Run on an X server of its own (scripts/own-display.sh), so no other test and no
// person at a mouse moves the pointer between the placement and the read.
#include "game/Camera.h"

#include "GLFixture.h"
#include "platform/Window.h"
#include "render/GLState.h"

#include <GL/gl.h>

namespace {

TEST_F(GLTest, CameraRecentresTheRealPointer) {
    ASSERT_TRUE(Platform::CanWarpPointer()) << "X11 moves the pointer";
    SetProjection(0, ScreenWidth, ScreenHeight);
    glPushMatrix();
    TCamera camera;
    Platform::SetCursorPos(425, 290);
    camera.UpdateView();
    glPopMatrix();
    EXPECT_NEAR(camera.Yaw, 2.5f, 1e-4);
    EXPECT_NEAR(camera.Pitch, -1.0f, 1e-4);
    int x = 0, y = 0;
    Platform::GetCursorPos(x, y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
}

} // namespace
