// drask-light's work: a game folder's scene and light list baked into lightmap pages and the
// index that ties each drawing surface to its tile, written under the folder's lightmap folder.
#pragma once

#include "light/Bake.h"
#include "light/LightmapIndex.h"
#include "map/SceneFiles.h"

#include <cstddef>
#include <functional>
#include <string>

struct LightToolOptions {
    float Texel = 0.5f; // world units per texel, at most
    bool AmbientOcclusion = true;
    bool Bounce = false;
    unsigned Threads = 0; // 0: every core
};

struct LightToolResult {
    std::size_t Surfaces = 0, Pages = 0;
};

// The world of `scene` as the engine's load assembles and derives it (placement then quad order,
// through AppendQuad), so its chunk and surface indexes are the engine's; empty when nothing is
// placed.
TObj BakeWorld(const TSceneData& scene);

// The key of surface `surface` of chunk `chunk` of `world`: the hash of its texture and of its
// quads' corners in the order the surface lists them, so a freshly loaded world finds the same
// surface by it, and a surface whose quads moved has another.
std::string SurfaceKey(const TObj& world, std::uint32_t chunk, std::uint32_t surface);

// Bakes the game folder `dir` (its paths are relative to it, as for the engine) and writes the
// pages, then the index, through the atomic-file writer. `progress` is the baker's. False with
// `error` set when there is no light list ("... nothing to bake"), a file cannot be read (the
// reader's message, naming file and line) or a write fails.
bool BakeGameFolder(const std::string& dir, const LightToolOptions& options,
                    const std::function<void(double done)>& progress, LightToolResult& result,
                    std::string& error);
