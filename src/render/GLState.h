// The fixed OpenGL state, the 3D and 2D projections a frame switches between, and the frame end.
// Conventions every drawing unit relies on: clockwise front faces with back faces culled, and a
// 2D space in window pixels from the top-left corner where a vertex at z = -d lies d + 1 away.
#pragma once

#include "common/FieldOfView.h"
#include "common/Screen.h"

#include <cstdint>

// The viewport of the 800 x 600 screen: (0, 0, 800, 600) on a default window; on a scaled or
// full-screen window the largest centred 4:3 rectangle, with black bars beside it.
void SetScreenViewport();

// Once per context, before anything is drawn.
void InitGLState();

// The perspective's vertical field of view in degrees: DefaultFieldOfView unless the player's
// settings say otherwise. The culling frustum is read from the projection, so it follows.
void SetFieldOfView(double degrees);
double FieldOfView();

// The codes SetProjection takes: 0 the perspective (vertical FieldOfView, near 0.1, far 1000); any other
// value the 2D window-pixel projection, which the engine asks for as 255.
constexpr std::uint8_t PerspectiveProjection = 0;
constexpr std::uint8_t ScreenProjection = 255;

// ortho is one of the codes above.
// Leaves the model-view matrix selected and at identity; the viewport is the caller's.
void SetProjection(std::uint8_t ortho, std::int32_t width, std::int32_t height);

// Pops the frame's one model-view push, flushes and presents.
void EndFrame();

// Looks up the optional entry points; nothing uses them, so a driver without them runs the same.
void LoadExtensions();
