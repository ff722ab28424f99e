// drask-check --plan: a top-down picture of the world a scene assembles, for a map maker to see
// the whole map at once.
#pragma once

#include "geometry/VectorMath.h"
#include "map/SceneFiles.h"

#include <string>
#include <vector>

// One quad of the world as the engine's assembly stores it: (Corner3, Corner1, Corner2, Corner4)
// of the object file moved by its placement; triangles (P[0], P[1], P[2]) and (P[0], P[2], P[3]).
struct WorldQuad {
    TVector3 P[4];
};
// Every quad of every placement, in placement then quad order, as the world mesh holds them.
std::vector<WorldQuad> AssembleWorldQuads(const TSceneData& scene);

// Where the world lies in the picture: x to the right, z downwards (north, -z, at the top).
struct PlanLayout {
    int Width = 0, Height = 0;
    double PixelsPerUnit = 1;
    double Left = 0, Top = 0; // pixel of the world's smallest x and z
    TVector3 Min, Max;        // the world's extents (the start point included)
    // Pixel coordinates of the world point (x, z).
    double PixelX(double x) const { return Left + (x - Min.x) * PixelsPerUnit; }
    double PixelY(double z) const { return Top + (z - Min.z) * PixelsPerUnit; }
};

constexpr int DefaultPlanSize = 1024;
constexpr int MinPlanSize = 64;
constexpr int MaxPlanSize = 16384; // the engine's own image limit on a side

// Colours a test can look for: the start marker and wall lines.
struct PlanRgb {
    unsigned char R, G, B;
};
constexpr PlanRgb PlanStartColour{230, 40, 40};
constexpr PlanRgb PlanWallColour{245, 245, 245};
constexpr PlanRgb PlanBackground{24, 26, 30};

// Reads the scene of the game folder `dir` with the engine's readers (all or nothing, as the
// engine loads it), assembles the world and writes the picture to `png`, its longer side
// `size` pixels. False with `error` set when the scene cannot be read or the file written.
bool WritePlan(const std::string& dir, const std::string& png, int size, std::string& error,
               PlanLayout* layout = nullptr);
