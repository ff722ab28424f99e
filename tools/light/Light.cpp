// The bake of a game folder as it stands on disk, written through the lightmap files' unit.
#include "light/Light.h"

#include "common/DataError.h"
#include "common/Files.h"
#include "common/GameFolder.h"
#include "light/LightmapFiles.h"
#include "light/SurfaceLight.h"
#include "map/SceneFiles.h"
#include "map/SceneIdentity.h"
#include "mkworld/Image.h"
#include "objects/QuadMesh.h"

#include <filesystem>

namespace {
namespace fs = std::filesystem;

bool Bake(const LightToolOptions& options, const std::function<void(double)>& progress,
          LightToolResult& result, std::string& error) {
    LightListData lights;
    std::string listName;
    try {
        if (!ReadGameLightList(lights, listName)) {
            error = "no light list " + SlashPath(LightListBase) + LightListExtension + ": nothing to bake";
            return false;
        }
    } catch (const DataError& e) {
        error = e.what();
        return false;
    }
    std::string listBytes, reason;
    if (!ReadFileBytes(ResolvePath(std::string(LightListBase) + LightListExtension), listBytes, reason,
                       DataListCap)) {
        error = listName + ": " + reason;
        return false;
    }
    TSceneData scene;
    try {
        scene = ReadSceneData(ObjectListBase, MapBase);
    } catch (const DataError& e) {
        error = e.what();
        return false;
    }
    const std::string sceneId = SceneIdentity(ObjectListBase, MapBase);
    const TObj world = BakeWorld(scene);

    BakeOptions bakeOptions;
    bakeOptions.Texel = options.Texel;
    bakeOptions.AmbientOcclusion = options.AmbientOcclusion;
    bakeOptions.Bounce = options.Bounce;
    bakeOptions.Threads = options.Threads;
    LightmapBake bake;
    try {
        bake = BakeLightmaps(world, lights, bakeOptions, progress);
    } catch (const std::runtime_error& e) {
        error = e.what();
        return false;
    }

    const LightmapIndex index =
        IndexOfBake(world, bake, sceneId, HashText(listBytes),
                    BakeOptionsText(options.Texel, options.AmbientOcclusion, options.Bounce));
    const auto encode = [](const LightmapPage& page, std::string& bytes, std::string& why) {
        Image image(page.Width, page.Height);
        for (std::size_t i = 0; i < image.Pixels.size(); ++i)
            image.Pixels[i] = {page.Rgb[3 * i], page.Rgb[3 * i + 1], page.Rgb[3 * i + 2], 255};
        return EncodePNG(image, false, bytes, why);
    };
    if (!WriteLightmapFolder(index, bake.Pages, encode, error)) return false;
    result.Surfaces = bake.Tiles.size();
    result.Pages = bake.Pages.size();
    return true;
}
} // namespace

TObj BakeWorld(const TSceneData& scene) {
    TRender render;
    std::size_t quads = 0;
    for (std::size_t i = 0; i < scene.Map.Placements.size(); ++i)
        quads += scene
                     .Objects[static_cast<std::size_t>(
                         FindModelIn(scene.List.ModelNames, scene.Map.PlacementNames[i]))]
                     .Quads.size();
    ReserveQuads(render, quads);
    for (std::size_t i = 0; i < scene.Map.Placements.size(); ++i) {
        const std::int32_t m = FindModelIn(scene.List.ModelNames, scene.Map.PlacementNames[i]);
        for (const TQuadRecord& q : scene.Objects[static_cast<std::size_t>(m)].Quads)
            AppendQuad(render, q, scene.Map.Placements[i].Offset);
    }
    DeriveWorldMesh(render);
    if (ObjectsInUse(render) == 0) return TObj{};
    return std::move(render.Objects[0]);
}

std::string SurfaceKey(const TObj& world, std::uint32_t chunk, std::uint32_t surface) {
    return SurfaceKeyText(SurfaceLightKey(world, chunk, surface));
}

bool BakeGameFolder(const std::string& dir, const LightToolOptions& options,
                    const std::function<void(double done)>& progress, LightToolResult& result,
                    std::string& error) {
    std::error_code ec;
    const auto previous = fs::current_path(ec);
    // The data's paths are relative to the game folder, as they are for the engine.
    fs::current_path(dir, ec);
    if (ec) {
        error = dir + ": not a folder that can be entered (" + ec.message() + ")";
        return false;
    }
    const bool baked = Bake(options, progress, result, error);
    fs::current_path(previous, ec);
    return baked;
}
