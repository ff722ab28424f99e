// Walking, running, jumping and falling of the viewer sphere against the world mesh, and
// flying through it.
#include "game/Movement.h"

#include "common/ViewAngles.h"
#include "geometry/Collision.h"

#include <cmath>

namespace {
PlayerState PlayerData;

// Products in double, stored as the single the field holds.
void AddScaled(float& field, double amount) {
    field = static_cast<float>(field + amount);
}
void AddScaled(TVector3& v, double x, double y, double z, double amount) {
    AddScaled(v.x, x * amount);
    AddScaled(v.y, y * amount);
    AddScaled(v.z, z * amount);
}
} // namespace

PlayerState& Player() {
    return PlayerData;
}
void ResetPlayerState() {
    PlayerData = PlayerState{};
}

void ReadMovement(const MoveIntent& intent, float frameTime, TCamera& camera, PlayerState& player) {
    camera.Heading = camera.Yaw;
    camera.Move = TVector3{0, 0, 0};
    const double speed = intent.Run ? frameTime / static_cast<double>(RunDivisor)
                                    : frameTime / static_cast<double>(WalkDivisor);
    if (intent.End) camera.Position = EndKeyPosition;
    player.SpeedT = frameTime / 10.0f;

    const double h = camera.Heading * DegreesToRadians;
    const double h90 = (camera.Heading + 90.0) * DegreesToRadians;
    // A key is a share of 1, which leaves the products exactly as they are without a pad.
    if (intent.Forward > 0) {
        const double s = speed * intent.Forward;
        AddScaled(camera.Move.x, std::sin(h) * s);
        AddScaled(camera.Move.z, -std::cos(h) * s);
    }
    if (intent.Back > 0) {
        const double s = speed * intent.Back;
        AddScaled(camera.Move.x, -std::sin(h) * s);
        AddScaled(camera.Move.z, std::cos(h) * s);
    }
    if (intent.Left > 0) {
        const double s = speed * intent.Left;
        AddScaled(camera.Move.x, -std::sin(h90) * s);
        AddScaled(camera.Move.z, std::cos(h90) * s);
    }
    if (intent.Right > 0) {
        const double s = speed * intent.Right;
        AddScaled(camera.Move.x, std::sin(h90) * s);
        AddScaled(camera.Move.z, -std::cos(h90) * s);
    }
    // Only from the ground, and never with the head already against something.
    if (intent.Jump && player.OnGround && !player.HeadContact) {
        camera.JumpSpeed = JumpTakeOffSpeed;
        camera.FallSpeed = 0;
    }
}

void ReadMovementKeys(const bool* keys, float frameTime, TCamera& camera, PlayerState& player) {
    ReadMovement(IntentFromKeys(keys, DefaultKeyBindings()), frameTime, camera, player);
}

void StepPhysics(const TRender& world, float frameTime, TCamera& camera, PlayerState& player) {
    const double t = frameTime / static_cast<double>(RateInterval);
    player.MapGravity = StepGravity;
    if (!player.OnGround) {
        AddScaled(camera.Move.y, -(static_cast<double>(player.MapGravity) + camera.FallSpeed) * t);
        AddScaled(camera.FallSpeed, FallAcceleration * t);
    } else {
        camera.FallSpeed = 0;
    }
    AddScaled(camera.Move.y, camera.JumpSpeed * t);
    AddScaled(camera.JumpSpeed, -static_cast<double>(player.MapGravity) * t);
    if (!(camera.JumpSpeed >= 0)) camera.JumpSpeed = 0; // NaN lands here too

    camera.Position = VectorAdd(camera.Position, camera.Move);
    // Centred at the probe minus the move: one unit above where the centre was before moving.
    player.HeadContact = SphereContact(world, VectorAdd(camera.Position, TVector3{0, HeadProbeHeight, 0}),
                                       camera.Move, ViewerRadius);
    // The push that stops falls and makes walls slide; it leaves the centre exactly one radius
    // in front of what it touched, which the ground probe below then still reaches.
    SlideSphere(world, camera.Position, TVector3{0, 0, 0}, ViewerRadius);
    player.OnGround = SphereContact(world, VectorSub(camera.Position, TVector3{0, GroundProbeDepth, 0}),
                                    TVector3{0, 0, 0}, ViewerRadius);
}

void ReadFly(const MoveIntent& intent, float frameTime, TCamera& camera) {
    camera.Heading = camera.Yaw;
    camera.Move = TVector3{0, 0, 0};
    if (intent.End) camera.Position = EndKeyPosition;
    const double speed = frameTime / static_cast<double>(intent.Run ? FastFlyDivisor : FlyDivisor);
    const double h = camera.Yaw * DegreesToRadians;
    const ViewDirection f = ViewForward(camera.Yaw, camera.Pitch);
    const double rx = std::cos(h), rz = std::sin(h);
    if (intent.Forward > 0) AddScaled(camera.Move, f.x, f.y, f.z, speed * intent.Forward);
    if (intent.Back > 0) AddScaled(camera.Move, f.x, f.y, f.z, -speed * intent.Back);
    if (intent.Right > 0) AddScaled(camera.Move, rx, 0, rz, speed * intent.Right);
    if (intent.Left > 0) AddScaled(camera.Move, rx, 0, rz, -speed * intent.Left);
    if (intent.Rise) AddScaled(camera.Move, 0, 1, 0, speed);
    if (intent.Sink) AddScaled(camera.Move, 0, 1, 0, -speed);
}

void ReadFlyKeys(const bool* keys, float frameTime, TCamera& camera) {
    ReadFly(IntentFromKeys(keys, DefaultKeyBindings()), frameTime, camera);
}

void StepFly(TCamera& camera) {
    camera.Position = VectorAdd(camera.Position, camera.Move);
}

void StopMotion(TCamera& camera, PlayerState& player) {
    camera.FallSpeed = 0;
    camera.JumpSpeed = 0;
    camera.Move = TVector3{0, 0, 0};
    player.OnGround = false;
    player.HeadContact = false;
}
