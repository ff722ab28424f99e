// The lightmap index (`Lightmaps.drasklm`): which page pictures a bake wrote, what it was baked
// from (its stamp), and for every drawing surface the key it was baked for and its rectangle of
// light. Pure text, written by the baker and read by the engine, the checker and the fuzzer alike.
#pragma once

#include "geometry/VectorMath.h"

#include <cstdint>
#include <string>
#include <vector>

// The index's first line; a reader refuses any other.
inline constexpr const char* LightmapIndexTag = "drask-lightmaps 1";

// Pages are powers of two each way, no larger than this: well inside the engine's image limit.
constexpr int LightmapPageSize = 1024;
// What a reader takes at most: page pictures, and tiles (a world far beyond any real one).
constexpr int MaxLightmapPages = 64;
constexpr int MaxLightmapTiles = 16'000'000;

// One surface's rectangle: inner texel (i, j) of the rectangle X, Y, Width, Height of page `Page`
// (a 1-texel border around Width - 2 by Height - 2 inner texels) covers the surface points
// Origin + a * StepU + b * StepV with a in [i, i + 1] and b in [j, j + 1].
struct LightmapIndexTile {
    std::uint64_t Key = 0; // the surface's key (the 16 hex digits of SurfaceKey)
    int Page = 0, X = 0, Y = 0, Width = 0, Height = 0;
    TVector3 Origin, StepU, StepV;
    int Line = 0; // where it stands in the index, for messages
};

struct LightmapIndex {
    // The stamp: the scene identity the bake was made from ("-" when unknown), the hash of the
    // light list's bytes, and the bake options as written ("texel 0.5 ao on bounce off").
    std::string Scene, Lights, Options;
    std::vector<std::string> Pages; // file names, relative to the index's folder
    std::vector<LightmapIndexTile> Tiles;
};

// Reads an index. Throws DataError at the first line that is wrong, naming `fileName`, the line
// and what was expected there.
LightmapIndex ParseLightmapIndex(const std::string& text, const std::string& fileName);

// The game folder's index (`LightmapIndexName` in `LightmapFolder`), read as above into `index`;
// `indexName` is the name reports give the file. False when there is no such file (nothing baked:
// drawn full-bright); throws DataError when there is one that cannot be read or is wrong.
bool ReadGameLightmapIndex(LightmapIndex& index, std::string& indexName);

// The index as the baker writes it; ParseLightmapIndex reads back the same.
std::string FormatLightmapIndex(const LightmapIndex& index);

// Where surface point `p` falls in the tile's page, in texels (texel centres at half-integers):
// a drawn vertex's lightmap coordinate, before it is divided by the page's size.
void LightmapTexelOf(const LightmapIndexTile& tile, const TVector3& p, float& x, float& y);
