// Keys into movement and the physics step, walking and flying, on small meshes without a window.
#include "game/Movement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <ostream>
#include <vector>

namespace {

// A floor at y = 0 facing up, 100 x 100 around the origin.
void AddFloor(TRender& world, float half = 50) {
    // The corners run clockwise as seen from the side the quad faces, here from above. The wall
    // and the ceiling below keep the same rule, so swapping two corners would turn the surface
    // round.
    AddQuad(world, {-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}, 0, 1);
}

// A wall in the plane z = `z`, facing +z, spanning x -50..50 and y 0..40.
void AddWallFacingPlusZ(TRender& world, float z) {
    AddQuad(world, {-50, 0, z}, {-50, 40, z}, {50, 40, z}, {50, 0, z}, 0, 1);
}

// A ceiling at y = `y` facing down.
void AddCeiling(TRender& world, float y) {
    AddQuad(world, {-50, y, -50}, {-50, y, 50}, {50, y, 50}, {50, y, -50}, 0, 1);
}

// A key table as the movement code reads it: one flag per virtual key code, all up at first, with
// the listed codes held. Codes must lie in 0..255, as nothing checks the index. Letters are their
// own upper-case character codes.
struct Keys {
    bool Table[256] = {};
    Keys(std::initializer_list<int> held) {
        for (int k : held)
            Table[k] = true;
    }
    // For the walk table, whose cases keep their keys in a vector. Braced lists, the empty Keys{}
    // included, still go to the constructor above.
    explicit Keys(const std::vector<int>& held) {
        for (int k : held)
            Table[k] = true;
    }
};

// Falling stops once the ground probe, 0.15 below the centre, reaches the floor: the centre
// rests between one radius above it (when the push caught it) and one radius plus the probe.
void ExpectResting(float y, float floor = 0) {
    // With a radius of 4 and a floor at 0 the centre must lie from 4 up to, but not including,
    // 4.15. The small slack is only on the lower side, where the push out of the floor may round a
    // little short.
    EXPECT_GE(y, floor + ViewerRadius - 1e-4f);
    EXPECT_LT(y, floor + ViewerRadius + GroundProbeDepth);
}

// A fresh world, camera and player for each test. The order is fixed: add the quads, call Derive,
// place the camera, then run frames. Camera and Player carry speeds and contacts from one frame to
// the next.
class MovementTest : public ::testing::Test {
  protected:
    TRender World;
    TCamera Camera;
    PlayerState Player;

    // Called once all quads are in. The quads of a test must end up in a single object. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    void Derive() {
        DeriveMesh(World);
        ASSERT_EQ(World.ObjectCount, 1u);
    }
    // One game frame's worth: keys, then the physics step.
    void Frame(const Keys& keys, float frameTime = 16) {
        // Keys come first because they build the Move that the physics step then applies. A jump
        // is therefore decided on the OnGround and HeadContact that the previous frame's step left
        // behind.
        ReadMovementKeys(keys.Table, frameTime, Camera, Player);
        StepPhysics(World, frameTime, Camera, Player);
    }
    // Drops the viewer onto the floor and waits until it rests.
    void Settle() {
        // The cap of 200 frames, 3.2 seconds of game time, keeps a viewer that never lands from
        // looping forever; the assertion then reports it.
        for (int i = 0; i < 200 && !Player.OnGround; ++i)
            Frame(Keys{});
        ASSERT_TRUE(Player.OnGround);
    }
};

// Heading is in degrees and FrameTime in milliseconds; X and Z are the expected horizontal move of
// that one frame.
struct WalkCase {
    const char* Name;
    std::vector<int> Held;
    float Heading;
    float FrameTime;
    float X, Z;
};

// Test names and failures show the case's name, not its raw bytes.
void PrintTo(const WalkCase& c, std::ostream* out) {
    *out << c.Name;
}

class WalkTable : public ::testing::TestWithParam<WalkCase> {};

// Only the key reading runs here, without a mesh or a physics step, so the checks see the move
// before any collision could change it.
TEST_P(WalkTable, BuildsTheMoveFromHeldKeys) {
    const WalkCase& c = GetParam();
    TCamera camera;
    camera.Yaw = c.Heading;
    camera.Move = {7, 7, 7}; // rebuilt from nothing every frame
    PlayerState player;
    ReadMovementKeys(Keys(c.Held).Table, c.FrameTime, camera, player);
    // The move is turned by the heading through sine and cosine, so it is compared with a
    // tolerance; at 90 degrees the cosine is not exactly 0. The heading itself is a plain copy of
    // the yaw and must match exactly.
    EXPECT_NEAR(camera.Move.x, c.X, 1e-6) << c.Name;
    EXPECT_NEAR(camera.Move.z, c.Z, 1e-6) << c.Name;
    EXPECT_EQ(camera.Move.y, 0) << c.Name;
    EXPECT_EQ(camera.Heading, c.Heading) << c.Name;
    EXPECT_FLOAT_EQ(player.SpeedT, c.FrameTime / 10) << c.Name;
}

// Walking covers the frame time divided by 100, running the frame time divided by 60: 16 ms gives
// 0.16 or about 0.267. Forward is (sin heading, -cos heading), so 90 degrees gives +x and 180
// gives +z.
INSTANTIATE_TEST_SUITE_P(
    Keys, WalkTable,
    ::testing::Values(WalkCase{"W walks forward along -z", {'W'}, 0, 16, 0, -0.16f},
                      WalkCase{"the up arrow is W", {38}, 0, 16, 0, -0.16f},
                      WalkCase{"Shift runs", {'W', 16}, 0, 16, 0, -16.0f / 60},
                      WalkCase{"S walks back", {'S'}, 0, 16, 0, 0.16f},
                      WalkCase{"the down arrow is S", {40}, 0, 16, 0, 0.16f},
                      WalkCase{"D steps right along +x", {'D'}, 0, 16, 0.16f, 0},
                      WalkCase{"the right arrow is D", {39}, 0, 16, 0.16f, 0},
                      WalkCase{"A steps left", {'A'}, 0, 16, -0.16f, 0},
                      WalkCase{"the left arrow is A", {37}, 0, 16, -0.16f, 0},
                      WalkCase{"opposite keys cancel", {'W', 'S'}, 0, 16, 0, 0},
                      WalkCase{"a pair counts once", {'W', 38}, 0, 16, 0, -0.16f},
                      WalkCase{"perpendicular keys add", {'W', 'D'}, 0, 16, 0.16f, -0.16f},
                      WalkCase{"heading 90 turns forward to +x", {'W'}, 90, 16, 0.16f, 0},
                      WalkCase{"heading 180 turns forward to +z", {'W'}, 180, 16, 0, 0.16f},
                      WalkCase{"a 100 ms step walks 1", {'W'}, 0, 100, 0, -1},
                      WalkCase{"a 100 ms step runs 1.666", {'W', 16}, 0, 100, 0, -100.0f / 60},
                      WalkCase{"no key, no move", {}, 0, 16, 0, 0}));

// The diagonal is not scaled back to walking speed: two keys of 0.16 each give about 0.226. The
// heading of 30 shows that turning the move keeps its length.
TEST(Movement, PerpendicularKeysMoveRootTwoTimesTheSpeed) {
    TCamera camera;
    camera.Yaw = 30;
    PlayerState player;
    ReadMovementKeys(Keys{'W', 'D'}.Table, 16, camera, player);
    EXPECT_NEAR(std::hypot(camera.Move.x, camera.Move.z), 0.16 * std::sqrt(2.0), 1e-6);
}

TEST(Movement, EachDirectionMovesAtItsShareAndAKeyIsAShareOfOne) {
    const struct {
        const char* Name;
        MoveIntent Intent;
        float X, Z; // heading 0, 16 ms: a key walks 0.16
    } cases[] = {
        {"half forward",
         [] {
             MoveIntent i;
             i.Forward = 0.5;
             return i;
         }(),
         0, -0.08f},
        {"a quarter back",
         [] {
             MoveIntent i;
             i.Back = 0.25;
             return i;
         }(),
         0, 0.04f},
        {"full right and half left",
         [] {
             MoveIntent i;
             i.Right = 1;
             i.Left = 0.5;
             return i;
         }(),
         0.08f, 0},
        {"diagonal at full tilt is two keys",
         [] {
             MoveIntent i;
             i.Forward = 1;
             i.Right = 1;
             return i;
         }(),
         0.16f, -0.16f},
        {"half forward running",
         [] {
             MoveIntent i;
             i.Forward = 0.5;
             i.Run = true;
             return i;
         }(),
         0, -0.08f / 0.6f},
    };
    for (const auto& c : cases) {
        TCamera camera;
        PlayerState player;
        ReadMovement(c.Intent, 16, camera, player);
        EXPECT_NEAR(camera.Move.x, c.X, 1e-6) << c.Name;
        EXPECT_NEAR(camera.Move.z, c.Z, 1e-6) << c.Name;
    }
    // A share of 1 is exactly the key: the same bits, so runs without a pad are unchanged.
    TCamera byKey, byShare;
    // A heading off the axes makes both sine and cosine take part, so a difference in rounding
    // between the two paths would show in the exact comparisons below.
    byKey.Yaw = byShare.Yaw = 37.5f;
    PlayerState player;
    ReadMovementKeys(Keys{'W', 'A'}.Table, 16, byKey, player);
    MoveIntent intent;
    intent.Forward = intent.Left = 1;
    ReadMovement(intent, 16, byShare, player);
    EXPECT_EQ(byKey.Move.x, byShare.Move.x);
    EXPECT_EQ(byKey.Move.z, byShare.Move.z);
}

// The dead zone only cuts off and does not rescale what lies past it: 8191 / 32767 is just under
// 0.25 and gives 0, while 8192 / 32767 is just over and keeps its full 0.25. The lowest axis
// value, -32768, would come out slightly beyond -1 and is held at -1.
TEST(Controls, TheStickCountsAsItIsTiltedPastTheDeadZone) {
    const struct {
        std::int32_t Axis;
        double DeadZone, Share;
    } cases[] = {
        {0, 0.25, 0},
        {8191, 0.25, 0},
        {8192, 0.25, 8192 / 32767.0},
        {16384, 0.25, 16384 / 32767.0},
        {-16384, 0.25, -16384 / 32767.0},
        {32767, 0.25, 1},
        {-32768, 0.25, -1},
        {100, 0, 100 / 32767.0},
        {29490, 0.9, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StickShare(c.Axis, c.DeadZone), c.Share) << c.Axis << " with " << c.DeadZone;

    // The left stick scales each direction; a held key keeps its full share.
    InputState input;
    ControlSettings controls;
    // Up on the stick is negative, so this is a forward share of about 0.50002, hence the
    // tolerance on Forward below.
    input.PadAxes[Platform::PadLeftY] = -16384; // half forward
    input.PadAxes[Platform::PadLeftX] = 32767;  // full right
    input.KeyState['S'] = true;                 // back by key
    MoveIntent intent = ReadMoveIntent(input, controls);
    EXPECT_NEAR(intent.Forward, 0.5, 1e-4);
    // Forward and Back are both reported although they oppose each other; ReadMovement is what
    // takes one from the other.
    EXPECT_EQ(intent.Back, 1);
    EXPECT_EQ(intent.Right, 1);
    EXPECT_EQ(intent.Left, 0);
    EXPECT_FALSE(intent.Run);
    input.PadButtons[Platform::PadRightShoulder] = true;
    input.PadButtons[Platform::PadA] = true;
    intent = ReadMoveIntent(input, controls);
    EXPECT_TRUE(intent.Run);
    EXPECT_TRUE(intent.Jump);

    // The right stick: look_speed degrees a second at full tilt, down positive unless inverted.
    input.PadAxes[Platform::PadRightX] = 32767;
    input.PadAxes[Platform::PadRightY] = -16384;
    double yaw = 0, pitch = 0;
    // Half a second at full tilt turns 60 degrees, so the default look speed is 120 a second. The
    // angles are set, not added to: the second call must give 30, where a sum with the earlier -30
    // would give 0.
    PadLook(input, controls.Pad, 500, yaw, pitch);
    EXPECT_DOUBLE_EQ(yaw, 60.0);
    EXPECT_NEAR(pitch, -30.0, 1e-3);
    controls.Pad.InvertY = true;
    PadLook(input, controls.Pad, 500, yaw, pitch);
    EXPECT_NEAR(pitch, 30.0, 1e-3);
}

TEST(Movement, EndPutsTheViewerAtTheDropPointAndTheSameFrameStillMoves) {
    TCamera camera;
    camera.Position = {30, 2, -7};
    PlayerState player;
    // Code 35 is End. The key reading places the viewer at once, while W only goes into Move; no
    // physics step follows, so the position is still exactly the drop point.
    ReadMovementKeys(Keys{35, 'W'}.Table, 16, camera, player);
    EXPECT_EQ(camera.Position.x, 0);
    EXPECT_EQ(camera.Position.y, 10);
    EXPECT_EQ(camera.Position.z, 0);
    EXPECT_NEAR(camera.Move.z, -0.16f, 1e-6);
}

TEST(Movement, JumpStartsOnlyFromTheGroundWithTheHeadFree) {
    struct Case {
        bool OnGround, HeadContact, Jumps;
    };
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        TCamera camera;
        // A fall speed other than 0 shows both outcomes: a jump that starts clears it, a refused
        // one leaves it alone.
        camera.FallSpeed = 3;
        PlayerState player;
        player.OnGround = c.OnGround;
        player.HeadContact = c.HeadContact;
        ReadMovementKeys(Keys{32}.Table, 16, camera, player);
        EXPECT_EQ(camera.JumpSpeed, c.Jumps ? 5 : 0) << c.OnGround << c.HeadContact;
        EXPECT_EQ(camera.FallSpeed, c.Jumps ? 0 : 3) << c.OnGround << c.HeadContact;
    }
}

TEST(Movement, FallSpeedGrowsByTheDecimalPointFourTimesT) {
    // Frame times where the single-precision 0.4 gives a different fall speed within a few steps.
    for (float frameTime : {9.0f, 16.0f, 30.0f, 37.0f}) {
        const TRender nothing; // nothing to land on
        TCamera camera;
        camera.Position = {0, 100, 0};
        PlayerState player;
        float expected = 0;
        for (int step = 1; step <= 40; ++step) {
            ReadMovementKeys(Keys{}.Table, frameTime, camera, player);
            StepPhysics(nothing, frameTime, camera, player);
            // This repeats the calculation in the same precision and order: add in double, then
            // round to single once per step. At 16 ms each step adds 0.4 * 0.16 = 0.064. The
            // comparison is exact, so regrouping the terms could fail the test.
            expected = static_cast<float>(expected + 0.4 * (frameTime / 100.0));
            ASSERT_EQ(camera.FallSpeed, expected) << "frame time " << frameTime << ", step " << step;
        }
    }
}

TEST_F(MovementTest, AFallSpeedsUpAndRestsOneRadiusAboveTheFloor) {
    AddFloor(World);
    Derive();
    Camera.Position = {0, 10, 0};
    const double t = 0.16;
    // The first frame falls by the map gravity alone, 0.8 * 0.16 = 0.128, to 9.872. The fall speed
    // grows only after the move, so its first 0.064 counts from the second frame, which falls
    // 0.864 * 0.16, about 0.138.
    Frame(Keys{});
    EXPECT_NEAR(Camera.Position.y, 10 - 0.8 * t, 1e-5);
    EXPECT_FLOAT_EQ(Player.MapGravity, 0.8f);
    Frame(Keys{});
    EXPECT_NEAR(Camera.Position.y, 10 - 0.8 * t - (0.8 + 0.4 * t) * t, 1e-5);
    EXPECT_FALSE(Player.OnGround);

    float previous = Camera.Position.y, lastDrop = 0;
    int frames = 0;
    while (!Player.OnGround && frames++ < 200) {
        Frame(Keys{});
        const float drop = previous - Camera.Position.y;
        // The landing frame is left out, since the floor can cut its drop short.
        if (!Player.OnGround) {
            EXPECT_GT(drop, lastDrop); // faster every step until it lands
        }
        lastDrop = drop;
        previous = Camera.Position.y;
    }
    ASSERT_TRUE(Player.OnGround);
    ExpectResting(Camera.Position.y);
    // Resting: no gravity acts, the fall speed is gone, the height stays.
    const float rest = Camera.Position.y;
    for (int i = 0; i < 50; ++i)
        Frame(Keys{});
    EXPECT_TRUE(Player.OnGround);
    // Exact on purpose: a resting viewer must not creep, not even by a rounding step.
    EXPECT_EQ(Camera.Position.y, rest);
    EXPECT_EQ(Camera.FallSpeed, 0);
}

TEST_F(MovementTest, AJumpRisesAndLandsBackAndSpaceInTheAirDoesNothing) {
    AddFloor(World);
    Derive();
    Camera.Position = {0, 4.5f, 0};
    Settle();
    const float ground = Camera.Position.y;

    Frame(Keys{32});
    EXPECT_GT(Camera.Position.y, ground);
    float peak = Camera.Position.y, jumpSpeed = Camera.JumpSpeed;
    int frames = 0;
    bool spaceInAir = false;
    while (frames++ < 300) {
        // Space held in the air must not restart the jump: the speed only decays.
        Frame(Keys{32});
        // Leaving at the landing frame matters: Space is still held, so one more frame would start
        // a new jump.
        if (Player.OnGround) break;
        spaceInAir = true;
        EXPECT_LE(Camera.JumpSpeed, jumpSpeed);
        jumpSpeed = Camera.JumpSpeed;
        peak = std::max(peak, Camera.Position.y);
    }
    // Guards against a loop that ends on its first frame, in which case the decay of the jump
    // speed would never have been checked.
    EXPECT_TRUE(spaceInAir);
    EXPECT_TRUE(Player.OnGround);
    EXPECT_GT(peak, ground + 1);
    ExpectResting(Camera.Position.y);
}

TEST_F(MovementTest, AWallStopsTheCentreOneRadiusAway) {
    AddFloor(World);
    AddWallFacingPlusZ(World, -10);
    Derive();
    Camera.Position = {0, 4.5f, 0};
    Settle();
    // 200 frames would walk 32 units, far more than the 6 to the stopping point, so the viewer
    // presses on the wall for most of them. The wall at -10 plus the radius of 4 gives -6.
    for (int i = 0; i < 200; ++i)
        Frame(Keys{'W'});
    EXPECT_NEAR(Camera.Position.z, -6, 1e-4);
    ExpectResting(Camera.Position.y);
    EXPECT_TRUE(Player.OnGround);
}

TEST_F(MovementTest, ACeilingOverheadForbidsTheJump) {
    AddFloor(World);
    // At rest the top of the viewer is between 8 and 8.15, clear of the ceiling, so the ceiling
    // blocks the jump without pushing the viewer down.
    AddCeiling(World, 8.5f); // the head probe, one unit up, reaches it
    Derive();
    Camera.Position = {0, 4.5f, 0};
    Settle();
    Frame(Keys{});
    ASSERT_TRUE(Player.HeadContact);
    const float rest = Camera.Position.y;
    Frame(Keys{32});
    EXPECT_EQ(Camera.JumpSpeed, 0);
    EXPECT_EQ(Camera.Position.y, rest);
}

TEST_F(MovementTest, OffTheEdgeTheViewerFalls) {
    AddFloor(World, 5);
    Derive();
    Camera.Position = {0, 4.5f, 0};
    Settle();
    // Frames of 100 ms walk one unit each, so the edge 5 units away is soon passed and the rest of
    // the frames are spent falling.
    for (int i = 0; i < 100; ++i)
        Frame(Keys{'D'}, 100);
    EXPECT_FALSE(Player.OnGround);
    EXPECT_LT(Camera.Position.y, 0);
}

TEST_F(MovementTest, WalkingAcrossTheDiagonalOfALargeFloorStaysOnTheGround) {
    AddFloor(World, 200); // one 400-unit quad, split along x = z
    Derive();
    Camera.Position = {0, 4.1f, 16};
    Settle();
    // 200 frames of 16 ms walk 32 units along -z, crossing the diagonal at the floor's centre.
    for (int frame = 1; frame <= 200; ++frame) {
        Frame(Keys{'W'});
        ASSERT_TRUE(Player.OnGround) << "frame " << frame << " at z " << Camera.Position.z;
        ExpectResting(Camera.Position.y);
    }
    // The start at 16 less 200 * 0.16 = 32 gives -16, so the seam between the two triangles slowed
    // nothing. The tolerance covers 200 rounded additions.
    EXPECT_NEAR(Camera.Position.z, -16, 1e-3);
}

// Fly mode's keys and step.
constexpr int W = 'W', S = 'S', A = 'A', D = 'D', Space = 32, Shift = 16, Up = 38;

// Forward follows the view, pitch included: looking 30 degrees down, W moves 0.5 v down and about
// 0.866 v ahead, still v in all. Strafing, rising and sinking ignore the pitch.
TEST(FlyKeys, MoveAlongTheViewIncludingPitchStrafeLevelAndRiseOrSink) {
    const float t = 16;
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
        TCamera camera;
        // A start away from the origin shows that the step adds the move to the position.
        camera.Position = {1, 2, 3};
        camera.Yaw = c.Yaw;
        camera.Pitch = c.Pitch;
        ReadFlyKeys(c.Held.Table, t, camera);
        EXPECT_NEAR(camera.Move.x, c.X, 1e-5) << c.What;
        EXPECT_NEAR(camera.Move.y, c.Y, 1e-5) << c.What;
        EXPECT_NEAR(camera.Move.z, c.Z, 1e-5) << c.What;
        // StepFly gets no frame time, because the move already includes it, and no mesh, so
        // nothing can stop a flying viewer.
        StepFly(camera);
        EXPECT_NEAR(camera.Position.z, 3 + c.Z, 1e-5) << c.What;
    }
    EXPECT_GT(fast, 2 * v);
}

} // namespace
