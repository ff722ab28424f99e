// The viewer's legs: held keys become this frame's horizontal move and maybe a jump; after the
// frame is shown, gravity and the jump are added and the viewer sphere is moved, pushed out of
// the world mesh and tested for ground. Rates are per 100 ms and scale with the frame time.
// Map makers' fly mode moves the same camera along the view, through anything.
#pragma once

#include "game/Camera.h"
#include "game/Controls.h"
#include "geometry/MeshStore.h"

#include <cstdint>

struct PlayerState {
    bool OnGround = false;    // the probe just below the sphere touched the world last step
    bool HeadContact = false; // the probe above the sphere touched it: no jumping
    float MapGravity = 0.35f; // the value the very first HUD shows; every step sets 0.8
    float SpeedT = 0;         // frame time / 10, shown on the HUD
};
PlayerState& Player();
void ResetPlayerState();

// The viewer is a sphere of ViewerRadius (geometry/MeshStore.h) around the camera Position.
constexpr float RateInterval = 100.0f; // milliseconds: the rates below are per this much frame time
constexpr float StepGravity = 0.8f;    // units per 100 ms, the value every step uses
// FallSpeed growth per 100 ms while airborne: the decimal 0.4 in double, since the nearest single
// (0.4000000059...) drifts the fall speed in its last bit over a fall.
constexpr double FallAcceleration = 0.4;
constexpr float JumpTakeOffSpeed = 5.0f;  // units per 100 ms at take-off
constexpr float GroundProbeDepth = 0.15f; // how far below the centre the ground probe sits
constexpr float HeadProbeHeight = 1.0f;   // how far above the centre the head probe sits
constexpr float WalkDivisor = 100.0f;     // frame time / 100 units per frame when walking
constexpr float RunDivisor = 60.0f;       // frame time / 60 with Shift held
const TVector3 EndKeyPosition{0, 10, 0};  // where the End key puts the viewer

// The key work of a game frame over explicit state: heading from yaw, the move from the
// directions asked (each at its share of the speed), the End key, the jump start. `frameTime`
// is already capped. Leaves Move.y at 0.
void ReadMovement(const MoveIntent& intent, float frameTime, TCamera& camera, PlayerState& player);
// The same from the 256-entry key table with the keys as they are without settings.
void ReadMovementKeys(const bool* keys, float frameTime, TCamera& camera, PlayerState& player);

// One physics step over explicit state: gravity, the jump, the move, the head probe, the push
// out of `world`, the ground probe.
void StepPhysics(const TRender& world, float frameTime, TCamera& camera, PlayerState& player);

constexpr std::uint8_t KeySink = 'C'; // Space rises, C sinks while flying

// Flying speeds in units per frame are frame time / divisor: a little faster than running,
// and with Shift fast enough to cross the demo arena in about two seconds.
constexpr float FlyDivisor = 40.0f;
constexpr float FastFlyDivisor = 10.0f;

// The fly move of one frame over explicit state: forward and back (W/S, the up/down arrows)
// along the view direction including pitch, left and right strafe level, rise (Space) and sink
// (C), run faster, each direction at its share. Writes camera.Move; the End key still puts the
// viewer at its fixed spot.
void ReadFly(const MoveIntent& intent, float frameTime, TCamera& camera);
// The same from the key table with the keys as they are without settings.
void ReadFlyKeys(const bool* keys, float frameTime, TCamera& camera);
// The fly step: the move is applied as it is, through anything.
void StepFly(TCamera& camera);

// Forgets the fall, the jump, the move and both probes, so the next physics step starts from
// rest: a viewer left inside a solid is then pushed out as any step pushes, and falls.
void StopMotion(TCamera& camera, PlayerState& player);
