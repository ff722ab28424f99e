// The light list: the ambient colour, an optional sun and point lights that the baker turns into
// lightmaps. Pure text reading (no context, no rays), so the baker, the checker and the fuzzer
// read it as one. A game folder without it is drawn full-bright.
#pragma once

#include "common/DataText.h"

#include <cstddef>
#include <string>
#include <vector>

// A colour of light, each channel 0 to 1.
struct LightColor {
    float R = 0, G = 0, B = 0;
};

// Light from far away along one direction, the same everywhere: `Direction` is the way the light
// travels (from the sun down to the ground), of length 1 once read.
struct SunLight {
    float DirX = 0, DirY = -1, DirZ = 0;
    LightColor Color;
    float Strength = 1;
    int Line = 0;
};

// A lamp: full strength at its position, falling to nothing at `Radius`: a surface `d` away that
// faces it at angle a receives Color * Strength * (1 - d / Radius)^2 * cos(a), shadows aside.
struct PointLight {
    float X = 0, Y = 0, Z = 0;
    LightColor Color;
    float Strength = 1;
    float Radius = 1; // world units, above 0
    int Line = 0;
};

// More lamps than this are refused: every texel of a bake traces a ray to each lamp in reach.
inline constexpr std::size_t MaxPointLights = 4096;

struct LightListData {
    LightColor Ambient; // black when the list names none
    bool HasSun = false;
    SunLight Sun;
    std::vector<PointLight> Lights;
};

// Reads the list. Throws DataError at the first line that is wrong, naming the file, the line and
// what was expected there.
LightListData ParseLightList(DataFile& list);

// The game folder's own list (`LightListBase`), read as above into `list`; `listName` is the name
// reports give the file. False when there is no such file (nothing to bake, drawn full-bright);
// throws DataError when there is one that cannot be read or is wrong.
bool ReadGameLightList(LightListData& list, std::string& listName);
