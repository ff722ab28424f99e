// The lightmap baker: every drawing surface of a world gets a tile of light, traced through the
// world's own triangles, and the tiles are packed into a few pages. Runs off line (a tool), so it
// may take seconds; the result is the same bytes for the same input on any number of threads.
#pragma once

#include "geometry/MeshStore.h"
#include "light/LightList.h"
#include "light/LightmapIndex.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

struct BakeOptions {
    float Texel = 1.0f;    // world units per lightmap texel, at most (see MaxTileSize)
    int MaxTileSize = 128; // inner texels per side at most: a larger surface gets coarser texels
    bool AmbientOcclusion = true;
    int AoRays = 32;       // hemisphere rays per texel, for occlusion and the bounce
    float AoDistance = 16; // a ray that travels this far unhit counts as open sky
    // One bounce: the same hemisphere rays gather the sun's and lamps' light falling where they
    // hit, reflected by every surface alike (the baker does not read textures' colours).
    bool Bounce = false;
    float BounceReflectance = 0.5f;
    unsigned Threads = 0; // 0: every core
    // Set from another thread, it ends the bake early: no more tiles are begun, and the result
    // is incomplete (only for throwing away).
    const std::atomic<bool>* Cancel = nullptr;
};

// World units per texel the tool and edit mode bake with unless told otherwise: the demo world's
// rooms show their shadows' edges, and it fits one page.
constexpr float LightmapTexelDefault = 0.5f;

// One surface's light. The rectangle X, Y, Width, Height in page `Page` holds Width - 2 by
// Height - 2 inner texels and a 1-texel border repeating the inner edge, so bilinear filtering at
// the surface's outline never reads a neighbouring tile.
//
// Inner texel (i, j) covers the surface points Origin + a * StepU + b * StepV with a in [i, i + 1]
// and b in [j, j + 1]; its light is the light at its centre (a = i + 0.5, b = j + 0.5). StepU and
// StepV are at right angles, in the surface's plane, each one texel long.
struct LightmapTile {
    std::uint32_t Chunk = 0, Surface = 0; // TDrawSurfaces::Chunks[Chunk].Surfaces[Surface]
    int Page = 0, X = 0, Y = 0, Width = 0, Height = 0;
    TVector3 Origin, StepU, StepV;
};

// Rows from the top, 3 bytes a texel.
struct LightmapPage {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;
};

struct LightmapBake {
    std::vector<LightmapPage> Pages;
    std::vector<LightmapTile> Tiles; // in the order of the surfaces: by chunk, then surface
};

// Where surface point `p` falls in its tile's page, in texels (texel centres at half-integers):
// what a drawn vertex's lightmap coordinate is, divided by the page's size.
void LightmapTexelOf(const LightmapTile& tile, const TVector3& p, float& x, float& y);

// Bakes the light of `lights` onto every surface of `world` (its Surfaces, as derivation makes
// them; a chunk without surfaces gets no tiles). Shadows and occlusion come from all of the
// world's triangles, both faces. `progress`, when given, is called on the calling thread with the
// share of tiles done, 0 to 1, ending with 1. Throws std::runtime_error when the ray tracer
// fails (its own message is kept).
LightmapBake BakeLightmaps(const TObj& world, const LightListData& lights, const BakeOptions& options,
                           const std::function<void(double done)>& progress = {});
