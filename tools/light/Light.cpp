// The pages go out before the index, each through the atomic-file writer, and nothing written
// carries a time or anything else that varies between runs.
#include "light/Light.h"

#include "common/AtomicFile.h"
#include "common/DataError.h"
#include "common/Files.h"
#include "common/GameFolder.h"
#include "map/SceneFiles.h"
#include "map/SceneIdentity.h"
#include "mkworld/Image.h"
#include "objects/QuadMesh.h"

#include <charconv>
#include <filesystem>
#include <regex>

namespace {
namespace fs = std::filesystem;

// As %.9g writes it, enough digits to read back the same float, but with '.' whatever the locale.
std::string Num(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9).ptr;
    return std::string(text, end);
}

void AddPoint(std::string& text, const TVector3& p) {
    text += ' ' + Num(p.x) + ' ' + Num(p.y) + ' ' + Num(p.z);
}

// What the index says of `bake`: the keys of the world's surfaces, and the stamp.
LightmapIndex IndexOf(const TObj& world, const LightmapBake& bake, const std::string& sceneId,
                      const std::string& lightsHash, const LightToolOptions& options) {
    LightmapIndex index;
    index.Scene = sceneId.empty() ? std::string("-") : sceneId;
    index.Lights = lightsHash;
    index.Options = "texel " + Num(options.Texel) + " ao " + (options.AmbientOcclusion ? "on" : "off") +
                    " bounce " + (options.Bounce ? "on" : "off");
    for (std::size_t p = 0; p < bake.Pages.size(); ++p)
        index.Pages.push_back("page" + std::to_string(p) + ".png");
    index.Tiles.reserve(bake.Tiles.size());
    for (const LightmapTile& t : bake.Tiles) {
        LightmapIndexTile tile;
        tile.Key = std::stoull(SurfaceKey(world, t.Chunk, t.Surface), nullptr, 16);
        tile.Page = t.Page, tile.X = t.X, tile.Y = t.Y, tile.Width = t.Width, tile.Height = t.Height;
        tile.Origin = t.Origin, tile.StepU = t.StepU, tile.StepV = t.StepV;
        index.Tiles.push_back(tile);
    }
    return index;
}

// Pages an earlier, larger bake left: the new index no longer names them.
void RemoveStalePages(const fs::path& folder, std::size_t pages) {
    static const std::regex pageName("page([0-9]+)\\.png");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::smatch m;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, m, pageName) && (m[1].length() > 9 || std::stoul(m[1]) >= pages))
            fs::remove(entry.path(), ec);
    }
}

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

    // Found as the engine finds data, whatever the case of the folders on disk; made beside the
    // scene's files when there is none yet.
    const std::string folderPath = LightmapFolder;
    std::error_code ec;
    fs::path folder = ResolvePath(folderPath);
    if (!fs::is_directory(folder, ec)) {
        const std::string parent = PathFolder(folderPath);
        folder =
            fs::path(ResolvePath(parent.substr(0, parent.size() - 1))) / folderPath.substr(parent.size());
    }
    fs::create_directories(folder, ec);
    if (ec) {
        error = folder.string() + ": cannot be made (" + ec.message() + ")";
        return false;
    }
    for (std::size_t p = 0; p < bake.Pages.size(); ++p) {
        const LightmapPage& page = bake.Pages[p];
        Image image(page.Width, page.Height);
        for (std::size_t i = 0; i < image.Pixels.size(); ++i)
            image.Pixels[i] = {page.Rgb[3 * i], page.Rgb[3 * i + 1], page.Rgb[3 * i + 2], 255};
        if (!WritePNG((folder / ("page" + std::to_string(p) + ".png")).string(), image, false, error))
            return false;
    }
    // Last, so a reader never finds an index naming pages not yet written.
    const LightmapIndex index = IndexOf(world, bake, sceneId, HashText(listBytes), options);
    if (!WriteFileAtomically((folder / LightmapIndexName).string(), FormatLightmapIndex(index), error))
        return false;
    RemoveStalePages(folder, bake.Pages.size());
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
    const TSurfaceChunk& c = world.Surfaces.Chunks[chunk];
    const TDrawSurface& s = c.Surfaces[surface];
    std::string text = std::to_string(s.Texture);
    for (std::uint32_t k = 0; k < s.QuadCount; ++k) {
        const std::size_t q = c.Quads[s.FirstQuad + k];
        for (std::size_t v = 0; v < 4; ++v)
            AddPoint(text, world.Vertices[4 * q + v]);
    }
    return HashText(text);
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
