// Nothing written carries a time or anything else that varies between runs, so the same bake is
// the same bytes.
#include "light/LightmapFiles.h"

#include "common/AtomicFile.h"
#include "common/Files.h"
#include "common/GameFolder.h"
#include "light/SurfaceLight.h"

#include <charconv>
#include <filesystem>
#include <regex>

namespace {
namespace fs = std::filesystem;

// Pages an earlier, larger bake left: the new index no longer names them.
void RemoveStalePages(const fs::path& folder, std::size_t pages) {
    static const std::regex pageName("page([0-9]+)\\.png");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::smatch m;
        const std::string name = entry.path().filename().string();
        // The length test comes first because std::stoul throws on a number too large for it; ten
        // digits or more are past any page count written here, so such a file is stale anyway.
        // With pages = 2, page1.png stays and page2.png goes. A failed removal is ignored, since
        // the index in place does not name the file.
        if (std::regex_match(name, m, pageName) && (m[1].length() > 9 || std::stoul(m[1]) >= pages))
            fs::remove(entry.path(), ec);
    }
}
} // namespace

LightmapIndex IndexOfBake(const TObj& world, const LightmapBake& bake, const std::string& scene,
                          const std::string& lights, const std::string& options) {
    LightmapIndex index;
    // The stamp's fields are parted by single spaces, so an empty scene would leave an empty
    // field, which the index reader refuses; it takes "-" instead.
    index.Scene = scene.empty() ? "-" : scene;
    index.Lights = lights;
    index.Options = options;
    // The reader accepts only these names, in this order, and WriteLightmapFolder builds the same
    // ones for the files.
    for (std::size_t p = 0; p < bake.Pages.size(); ++p)
        index.Pages.push_back("page" + std::to_string(p) + ".png");
    index.Tiles.reserve(bake.Tiles.size());
    for (const LightmapTile& t : bake.Tiles) {
        LightmapIndexTile tile;
        // The key is computed from the surface itself, so `world` must be the one that was baked,
        // its chunks and surfaces still in the same order.
        tile.Key = SurfaceLightKey(world, t.Chunk, t.Surface);
        tile.Page = t.Page, tile.X = t.X, tile.Y = t.Y, tile.Width = t.Width, tile.Height = t.Height;
        tile.Origin = t.Origin, tile.StepU = t.StepU, tile.StepV = t.StepV;
        index.Tiles.push_back(tile);
    }
    return index;
}

std::string BakeOptionsText(float texel, bool ambientOcclusion, bool bounce) {
    char text[32];
    // Nine significant digits bring back the same float, with '.' in every locale; 32 characters
    // hold the longest such number, so the error code is not looked at.
    const auto end = std::to_chars(text, text + sizeof text, texel, std::chars_format::general, 9).ptr;
    return "texel " + std::string(text, end) + " ao " + (ambientOcclusion ? "on" : "off") + " bounce " +
           (bounce ? "on" : "off");
}

std::string LightmapFolderPath() {
    const std::string folderPath = LightmapFolder;
    std::error_code ec;
    fs::path folder = ResolvePath(folderPath);
    if (!fs::is_directory(folder, ec)) {
        // The saves folder found as it is spelled on disk, the new folder named as built in.
        const std::size_t slash = folderPath.rfind('\\');
        // The split is at the last backslash, so only the final folder may be missing its on-disk
        // spelling.
        folder = fs::path(ResolvePath(folderPath.substr(0, slash))) / folderPath.substr(slash + 1);
    }
    return folder.string();
}

bool WriteLightmapFolder(const LightmapIndex& index, const std::vector<LightmapPage>& pages,
                         const LightmapPngEncoder& encode, std::string& error) {
    // Checked before the disk is touched, so a bake too large leaves the earlier one whole.
    if (pages.size() > static_cast<std::size_t>(MaxLightmapPages)) {
        error = "the light needs " + std::to_string(pages.size()) + " lightmap pages, more than the " +
                std::to_string(MaxLightmapPages) +
                " a game folder may have: bake with coarser texels (drask-light --texel)";
        return false;
    }
    const fs::path folder = LightmapFolderPath();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = folder.string() + ": cannot be made (" + ec.message() + ")";
        return false;
    }
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const std::string path = (folder / ("page" + std::to_string(p) + ".png")).string();
        std::string bytes, reason;
        if (!encode(pages[p], bytes, reason)) {
            error = path + ": " + reason;
            return false;
        }
        if (!WriteFileAtomically(path, bytes, error)) return false;
    }
    // Last, so a reader never finds an index naming pages not yet written.
    if (!WriteFileAtomically((folder / LightmapIndexName).string(), FormatLightmapIndex(index), error))
        return false;
    // Only once the new index is in place: until then the old one may still name these pages.
    RemoveStalePages(folder, pages.size());
    return true;
}
