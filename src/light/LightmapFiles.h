// A bake as files of the game folder: its index (each tile keyed by its surface) and its pages,
// written under the lightmap folder through the atomic-file writer, the index last. The baking
// tool and the engine's edit-mode bake write through this one unit.
#pragma once

#include "light/Bake.h"
#include "light/LightmapIndex.h"

#include <functional>
#include <string>

// The index of `bake`, made of `world` (whose surfaces the tiles name), with its stamp.
LightmapIndex IndexOfBake(const TObj& world, const LightmapBake& bake, const std::string& scene,
                          const std::string& lights, const std::string& options);

// The stamp's options as the index writes them ("texel 0.5 ao on bounce off").
std::string BakeOptionsText(float texel, bool ambientOcclusion, bool bounce);

// The lightmap folder of the game folder that is the working directory, as the file system
// names it: found whatever the case of its folders, as the engine finds data; where there is none
// yet, where it would be made.
std::string LightmapFolderPath();

// Encodes one page as PNG bytes; false with `error` when it cannot.
using LightmapPngEncoder =
    std::function<bool(const LightmapPage& page, std::string& bytes, std::string& error)>;

// Writes the pages, then the index, into the lightmap folder (made when missing), then removes
// pages an earlier, larger bake left there. False with `error` (naming the file) when a write
// fails; the index is then the old one, or none, never one naming pages not written.
bool WriteLightmapFolder(const LightmapIndex& index, const std::vector<LightmapPage>& pages,
                         const LightmapPngEncoder& encode, std::string& error);
