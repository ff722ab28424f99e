// The demo sky: one colour per view direction, and the six cube-face pictures sampled from it
// through the skybox's face layout so neighbouring faces meet without a seam.
#pragma once

#include "geometry/SkyboxFaces.h"
#include "mkworld/Image.h"

#include <array>
#include <string>

struct SkyFace {
    std::string Path;         // under the game folder, on disk
    const SkyboxFace& Layout; // how the skybox puts this picture on the cube
};

// The six faces in the order the skybox compiles them: front, back, up, down, left, right.
const std::array<SkyFace, 6>& SkyFaces();

// The cube point a face shows at texture coordinate (s, t), by bilinear blending of its corners.
void SkyFacePoint(const SkyFace& face, float s, float t, float out[3]);

// Sky colour seen along a direction (need not be unit length).
Pixel SkyColour(float x, float y, float z);

// One face picture, `size` pixels square. Texture row t = 0 is the picture's bottom row, which is
// how the image readers hand pictures to OpenGL.
Image RenderSkyFace(const SkyFace& face, int size);
