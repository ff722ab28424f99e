// Modification times decide: reading every image again on each reload would make F5 slow on
// large texture sets, and a changed time is what an image editor's save leaves.
#include "textures/TextureReload.h"

#include "common/Files.h"
#include "textures/ImageReaders.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>

#include <filesystem>
#include <system_error>

namespace {
TextureWatchState WatchData;
} // namespace

TextureWatchState& TextureWatch() {
    return WatchData;
}
void ResetTextureWatch() {
    WatchData = TextureWatchState{};
}

std::int64_t FileStamp(const std::string& path) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return MissingFile;
    return static_cast<std::int64_t>(time.time_since_epoch().count());
}

void WatchTexture(std::int32_t index, std::string_view path, bool colorKey) {
    WatchData.Files.push_back(
        WatchedTexture{index, std::string(path), colorKey, FileStamp(ResolvePath(path))});
}

TextureReloadResult ReloadChangedTextures() {
    TextureReloadResult result;
    TextureRegistry& registry = Textures();
    for (WatchedTexture& file : WatchData.Files) {
        const std::int64_t stamp = FileStamp(ResolvePath(file.Path));
        if (stamp == file.Stamp || stamp == MissingFile) continue;
        if (file.Index < 0 || static_cast<std::size_t>(file.Index) >= registry.TextureIds.size()) continue;
        file.Stamp = stamp;
        PixelImage image;
        std::uint32_t format = 0;
        std::string failure;
        if (!DecodeTextureFile(file.Path, file.ColorKey, image, format, failure)) {
            result.Failures.push_back(failure);
            continue;
        }
        std::uint32_t& id = registry.TextureIds[static_cast<std::size_t>(file.Index)];
        const auto width = static_cast<std::uint16_t>(image.Width);
        const auto height = static_cast<std::uint16_t>(image.Height);
        // An entry whose file was missing at start-up has no texture yet: it gets one now.
        if (id == 0)
            id = CreateTexture(width, height, format, image.Pixels.data(), image.BytesPerPixel);
        else
            ReplaceTextureImage(id, width, height, format, image.Pixels.data(), image.BytesPerPixel);
        ++result.Reloaded;
    }
    return result;
}
