// The demo level as data: the texture list, the models with their quads and the placements,
// before any of it is written out. Tests read it to check windings without parsing files.
#pragma once

#include "geometry/VectorMath.h"

#include <cstddef>
#include <string>
#include <vector>

// Corners in the order the object files store them: Corner1 and Corner2 along one edge,
// Corner3 beside Corner1, Corner4 opposite Corner1. The front (visible, solid) side is the one
// the vector (Corner3 - Corner1) x (Corner2 - Corner1) points to.
struct LevelQuad {
    TVector3 C1, C2, C3, C4;
    int Texture = 0;
    float TexScale = 1;
};

struct LevelModel {
    std::string Name;
    std::vector<LevelQuad> Quads;
};

struct LevelPlacement {
    std::string Model;
    TVector3 Offset;
};

struct LevelTexture {
    std::string FileName; // in Sys/Saves/textures/
    bool ColorKey = false;
};

struct DemoLevel {
    std::vector<LevelTexture> Textures;
    std::vector<LevelModel> Models;
    std::vector<LevelPlacement> Placements;
    TVector3 Start;
};

// Extents of the walkable arena: the floor spans -ArenaHalf..ArenaHalf in x and z.
constexpr float ArenaHalf = 96;
constexpr float WallHeight = 32;
// Below half the viewer's radius, so the riser of a step never pushes the sphere back while
// the step's top lifts it.
constexpr float StepRise = 1.5f;
constexpr float PlatformHeight = 12;
constexpr float CrateSize = 6;

const DemoLevel& BuildDemoLevel();

// The demo level's light list (Lights.drasklit) as written, comments and all, for a map maker to
// read and change: a low evening sun whose shadows of the pillars and crates reach across the
// floor ahead of the start point, an ambient that keeps shadowed parts readable, and warm lamps.
const std::string& DemoLightListText();

// Edge of one block of the large field, in world units.
constexpr float FieldBlockSize = 64;
// A large flat field for measuring big worlds: square blocks of tiled floor and pillars
// (2304 triangles each), as many as it takes to reach `triangles`, centred on the origin, with
// the demo textures. The start point is at the centre.
DemoLevel BuildLargeLevel(std::size_t triangles);
// The same size of world as separate placements: square floor chunks (2048 triangles each), and
// on each chunk three pillars (74 triangles) and six crates (40 triangles), as many chunks as it
// takes to reach `triangles` (20 x 20 for a million: 1,200 pillars and 2,400 crates). The start
// point is at the centre.
DemoLevel BuildScatteredLevel(std::size_t triangles);

// Texture indexes of the demo texture list, in list order.
enum DemoTexture {
    TexStoneTiles,
    TexGrass,
    TexBricks,
    TexPlanks,
    TexMetal,
    TexCrate,
    TexGrate,
    TexConcrete,
    TexMarble,
    DemoTextureCount
};
