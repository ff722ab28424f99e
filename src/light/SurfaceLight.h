// Baked light on the world's drawing surfaces: each surface finds its tile in a lightmap index by
// its key (its texture and its quads' corners), so a surface that moved, or that the map no
// longer has, finds none and is drawn full-bright while every other keeps its light. Pure data:
// drawing the pages is MeshDrawing's.
#pragma once

#include "geometry/MeshStore.h"
#include "light/LightmapIndex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The key of surface `surface` of chunk `chunk`: a hash of its texture and of its quads' placed
// corners, in the order the surface lists them. The baker writes it beside each tile; a freshly
// loaded world finds the same surface by it, and a surface whose quads moved has another.
std::uint64_t SurfaceLightKey(const TObj& world, std::uint32_t chunk, std::uint32_t surface);
// As the index writes it: 16 hex digits.
std::string SurfaceKeyText(std::uint64_t key);

// A bake ready to attach: its tiles by key, and the size of each page as its picture has it.
struct LightmapSet {
    std::uint64_t Serial = 0; // above 0; a new one for every set, so chunks lit by an older one redo
    std::vector<LightmapIndexTile> Tiles;
    std::unordered_map<std::uint64_t, std::uint32_t> TileOfKey; // the first tile of each key
    std::vector<int> PageWidth, PageHeight;
};

// Makes a set of `index`, whose pages are `width` by `height` texels. A tile whose rectangle
// does not lie inside its page is left out of the set (its surface is drawn full-bright); their
// number comes back in `outside`.
LightmapSet MakeLightmapSet(const LightmapIndex& index, const std::vector<int>& width,
                            const std::vector<int>& height, std::size_t& outside);

struct SurfaceLightCount {
    std::size_t Lit = 0, Unlit = 0; // surfaces of the chunks attached by this call
};

// Attaches `set` to every chunk of `world`'s surfaces not already lit by it: each vertex's place
// in its page, and the triangles again in runs of one texture and one page. Surfaces without a
// tile in the set are run with page -1. Does nothing (all zero) when the surfaces are not current.
SurfaceLightCount AttachSurfaceLight(TObj& world, const LightmapSet& set);
// Drops every chunk's baked light.
void DetachSurfaceLight(TObj& world);
