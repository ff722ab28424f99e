// Walking, running, jumping and falling of the viewer sphere against the world mesh, and
// flying through it.
#include "game/Movement.h"

#include "geometry/Collision.h"
#include "platform/Platform.h"

#include <cmath>

namespace {
PlayerState PlayerData;

constexpr double DegreesToRadians = 3.14159265358979323846 / 180.0;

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

void ReadMovementKeys(const bool* keys, float frameTime, TCamera& camera, PlayerState& player) {
    camera.Heading = camera.Yaw;
    camera.Move = TVector3{0, 0, 0};
    const double speed = keys[Platform::VkShift] ? frameTime / static_cast<double>(RunDivisor)
                                                 : frameTime / static_cast<double>(WalkDivisor);
    if (keys[Platform::VkEnd]) camera.Position = EndKeyPosition;
    player.SpeedT = frameTime / 10.0f;

    const double h = camera.Heading * DegreesToRadians;
    const double h90 = (camera.Heading + 90.0) * DegreesToRadians;
    if (keys[Platform::VkUp] || keys['W']) {
        AddScaled(camera.Move.x, std::sin(h) * speed);
        AddScaled(camera.Move.z, -std::cos(h) * speed);
    }
    if (keys[Platform::VkDown] || keys['S']) {
        AddScaled(camera.Move.x, -std::sin(h) * speed);
        AddScaled(camera.Move.z, std::cos(h) * speed);
    }
    if (keys[Platform::VkLeft] || keys['A']) {
        AddScaled(camera.Move.x, -std::sin(h90) * speed);
        AddScaled(camera.Move.z, std::cos(h90) * speed);
    }
    if (keys[Platform::VkRight] || keys['D']) {
        AddScaled(camera.Move.x, std::sin(h90) * speed);
        AddScaled(camera.Move.z, -std::cos(h90) * speed);
    }
    // Only from the ground, and never with the head already against something.
    if (keys[Platform::VkSpace] && player.OnGround && !player.HeadContact) {
        camera.JumpSpeed = JumpTakeOffSpeed;
        camera.FallSpeed = 0;
    }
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

void ReadFlyKeys(const bool* keys, float frameTime, TCamera& camera) {
    camera.Heading = camera.Yaw;
    camera.Move = TVector3{0, 0, 0};
    if (keys[Platform::VkEnd]) camera.Position = EndKeyPosition;
    const double speed =
        frameTime / static_cast<double>(keys[Platform::VkShift] ? FastFlyDivisor : FlyDivisor);
    const double h = camera.Yaw * DegreesToRadians;
    const double p = camera.Pitch * DegreesToRadians;
    // Yaw 0 looks along -z; a positive pitch looks down.
    const double fx = std::sin(h) * std::cos(p), fy = -std::sin(p), fz = -std::cos(h) * std::cos(p);
    const double rx = std::cos(h), rz = std::sin(h);
    if (keys[Platform::VkUp] || keys['W']) AddScaled(camera.Move, fx, fy, fz, speed);
    if (keys[Platform::VkDown] || keys['S']) AddScaled(camera.Move, fx, fy, fz, -speed);
    if (keys[Platform::VkRight] || keys['D']) AddScaled(camera.Move, rx, 0, rz, speed);
    if (keys[Platform::VkLeft] || keys['A']) AddScaled(camera.Move, rx, 0, rz, -speed);
    if (keys[Platform::VkSpace]) AddScaled(camera.Move, 0, 1, 0, speed);
    if (keys[KeySink]) AddScaled(camera.Move, 0, 1, 0, -speed);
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
