// The sky cube's six faces: texture coordinates and corners as the skybox compiles them. Kept
// apart from the drawing, with no OpenGL, so the demo-world generator paints its sky pictures
// through the very same table; that is what makes neighbouring faces meet without a seam.
#pragma once

struct SkyboxCorner {
    float S, T;    // texture coordinate
    float X, Y, Z; // cube corner before the scaling to the sky's half-size
};

enum class SkyboxSide { Front, Back, Up, Down, Left, Right };

struct SkyboxFace {
    SkyboxSide Side;
    bool HasNormal; // the front face is compiled without one
    float Normal[3];
    SkyboxCorner Corners[4];
};

// In compile order. Each face is wound clockwise seen from the centre, so all six are front
// faces from inside; the normals point outwards.
// clang-format off
inline constexpr SkyboxFace SkyboxFaces[6] = {
    {SkyboxSide::Front, false, {0, 0, 0},  {{0, 0, -1, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, 1, 1}, {0, 1, -1, 1, 1}}},
    {SkyboxSide::Back,  true,  {0, 0, -1}, {{1, 0, -1, -1, -1}, {1, 1, -1, 1, -1}, {0, 1, 1, 1, -1}, {0, 0, 1, -1, -1}}},
    {SkyboxSide::Up,    true,  {0, 1, 0},  {{0, 0, -1, 1, -1}, {1, 0, -1, 1, 1}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, -1}}},
    {SkyboxSide::Down,  true,  {0, -1, 0}, {{0, 1, -1, -1, -1}, {0, 0, 1, -1, -1}, {1, 0, 1, -1, 1}, {1, 1, -1, -1, 1}}},
    {SkyboxSide::Left,  true,  {1, 0, 0},  {{1, 0, 1, -1, -1}, {1, 1, 1, 1, -1}, {0, 1, 1, 1, 1}, {0, 0, 1, -1, 1}}},
    {SkyboxSide::Right, true,  {-1, 0, 0}, {{0, 0, -1, -1, -1}, {1, 0, -1, -1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, 1, -1}}},
};
// clang-format on
