// Fly mode's keys and step, and the way back to walking, on small meshes without a window.
#include "game/Editor.h"
#include "game/Notice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

struct Keys {
    bool Table[256] = {};
    // Converts from a brace list, so a table row can write {W, Shift} for keys held together. Each
    // value indexes the table directly and has to lie in 0 to 255.
    Keys(std::initializer_list<int> held) {
        for (int k : held)
            Table[k] = true;
    }
};

constexpr int W = 'W', S = 'S', A = 'A', D = 'D', Space = 32, Shift = 16, Up = 38;

TEST(FlyKeys, MoveAlongTheViewIncludingPitchStrafeLevelAndRiseOrSink) {
    const float t = 16;
    // Distances for one step of t. A positive pitch looks down: at 30 degrees W changes y by -v *
    // 0.5 and z by about -v * 0.866, and S turns both signs round.
    const double v = t / FlyDivisor, fast = t / FastFlyDivisor;
    const double s30 = std::sin(30 * 3.14159265358979 / 180), c30 = std::cos(30 * 3.14159265358979 / 180);
    struct Case {
        const char* What;
        Keys Held;
        float Yaw, Pitch;
        double X, Y, Z;
    };
    const Case cases[] = {
        {"W looks along -z at yaw 0", {W}, 0, 0, 0, 0, -v},
        {"the up arrow is W", {Up}, 0, 0, 0, 0, -v},
        {"S backs away", {S}, 0, 0, 0, 0, v},
        {"W at yaw 90 goes +x", {W}, 90, 0, v, 0, 0},
        {"W looking 30 degrees down dives", {W}, 0, 30, 0, -v * s30, -v * c30},
        {"S looking 30 degrees down climbs backwards", {S}, 0, 30, 0, v * s30, v * c30},
        {"D strafes right and level whatever the pitch", {D}, 0, 60, v, 0, 0},
        {"A strafes left", {A}, 90, 0, 0, 0, -v},
        {"Space rises", {Space}, 0, 45, 0, v, 0},
        {"C sinks", {KeySink}, 0, 0, 0, -v, 0},
        {"Shift is faster", {W, Shift}, 0, 0, 0, 0, -fast},
        {"W and S cancel", {W, S}, 30, 20, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new camera for each row, so no movement carries over from the row before.
        TCamera camera;
        camera.Position = {1, 2, 3};
        camera.Yaw = c.Yaw;
        camera.Pitch = c.Pitch;
        ReadFlyKeys(c.Held.Table, t, camera);
        EXPECT_NEAR(camera.Move.x, c.X, 1e-5) << c.What;
        EXPECT_NEAR(camera.Move.y, c.Y, 1e-5) << c.What;
        EXPECT_NEAR(camera.Move.z, c.Z, 1e-5) << c.What;
        StepFly(camera);
        // Move already holds the distance for this step: StepFly adds it to the start, so z goes
        // from 3 to 3 + c.Z.
        EXPECT_NEAR(camera.Position.z, 3 + c.Z, 1e-5) << c.What;
    }
    EXPECT_GT(fast, 2 * v);
}

class FlyTest : public ::testing::Test {
  protected:
    TRender World;
    TCamera Camera;
    PlayerState Player;
    void SetUp() override {
        ResetEditorState();
        ResetNotice();
        // A floor at y = 0 facing up, and a wall at z = -20 facing +z.
        AddQuad(World, {-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}, 0, 1);
        AddQuad(World, {-50, 0, -20}, {-50, 40, -20}, {50, 40, -20}, {50, 0, -20}, 0, 1);
        // Comes after both quads, so that what it derives covers the wall as well as the floor.
        DeriveMesh(World);
    }
    void WalkFrame(const Keys& keys) {
        ReadMovementKeys(keys.Table, 16, Camera, Player);
        StepPhysics(World, 16, Camera, Player);
    }
};

TEST_F(FlyTest, WalkingIsStoppedByTheWallFlyingIsNot) {
    Camera.Position = {0, 4, 0};
    for (int i = 0; i < 200; ++i)
        WalkFrame({W});
    // The position is the viewer's centre, so it stops one radius in front of the wall's plane at
    // z = -20.
    EXPECT_NEAR(Camera.Position.z, -20 + ViewerRadius, 0.05);

    ToggleFly(Camera, Player);
    EXPECT_TRUE(Editor().Flying);
    EXPECT_EQ(Notice().Text, "Fly mode on");
    const float height = Camera.Position.y;
    for (int i = 0; i < 200; ++i) {
        ReadFlyKeys(Keys{W}.Table, 16, Camera);
        StepFly(Camera);
    }
    // Flying starts just in front of the wall, so passing z = -70 takes more than 50 units beyond
    // it, past the floor's edge at z = -50 too.
    EXPECT_LT(Camera.Position.z, -20 - 50) << "through the wall";
    EXPECT_FLOAT_EQ(Camera.Position.y, height) << "no gravity";
}

TEST_F(FlyTest, LeavingFlyModeInsideASolidPushesOutAndWalksOn) {
    // The first toggle enters fly mode and the second leaves it. The fall speed is set in between,
    // so a zero afterwards can only come from leaving.
    ToggleFly(Camera, Player);
    Camera.FallSpeed = 7;
    Camera.Position = {0, 1, 0}; // sunk into the floor: the centre 1 above it
    ToggleFly(Camera, Player);
    EXPECT_FALSE(Editor().Flying);
    EXPECT_EQ(Notice().Text, "Fly mode off");
    EXPECT_EQ(Camera.FallSpeed, 0) << "no fall carried over from before";
    WalkFrame({});
    EXPECT_GE(Camera.Position.y, ViewerRadius - 1e-3) << "the next step pushes out as any step does";
    // Time to settle after the push: the viewer has to come to rest on the floor, not be thrown up
    // from it.
    for (int i = 0; i < 30; ++i)
        WalkFrame({});
    EXPECT_TRUE(Player.OnGround);
    EXPECT_LT(Camera.Position.y, ViewerRadius + GroundProbeDepth);
}

} // namespace
