// The viewer: where the eye is, where it looks, and the per-frame movement the physics applies.
// Once per game frame UpdateView turns the view by the mouse and puts it on the GL matrices.
#pragma once

#include "common/MouseSettings.h"
#include "common/Screen.h"
#include "geometry/VectorMath.h"

#include <cstdint>

class TCamera {
  public:
    TCamera();

    // Mouse look (cursor read, then recentred, turned as `mouse` says), the translation to the
    // eye on the model-view matrix, the yaw wrap and pitch clamp, the two rotations on the
    // projection matrix, then the frustum from both. Expects the model-view matrix selected and
    // leaves it selected. `padYaw` and `padPitch` are the degrees a gamepad's stick turns this
    // frame, added with the mouse's turn.
    void UpdateView(const MouseSettings& mouse = MouseSettings{}, double padYaw = 0, double padPitch = 0);

    float Yaw = 0;                        // degrees about the vertical axis; 0 looks along -z
    float Pitch = 0;                      // degrees, positive when the mouse moves down (looking down)
    std::int32_t CenterX = ScreenCenterX; // window pixel the cursor is moved back to each frame
    std::int32_t CenterY = ScreenCenterY;
    float MaxPitch = 82;
    float MinPitch = -82;
    float MaxYaw = 360;
    float MinYaw = 0;
    std::int8_t Sensitivity = 10; // mouse pixels per degree
    float EyeHeight = 0;          // eye above Position
    float FallSpeed = 0;          // extra downward speed while airborne
    bool MouseLook = true;
    TVector3 Move;              // displacement of the current frame
    TVector3 Position{0, 4, 0}; // centre of the viewer sphere
    float JumpSpeed = 0;
    float Heading = 0; // the yaw the movement keys of this frame use
    // The next UpdateView recentres the pointer but turns by none of its travel: the view was
    // just put where it must stay (a restored save).
    bool IgnoreNextLook = false;
};
