// Loading the texture list's images again when their files change, for a map maker who repaints
// a texture and reloads the scene without restarting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct WatchedTexture {
    std::int32_t Index = 0; // registry entry
    std::string Path;       // as the list names it (Windows-1251, '\\' folders)
    bool ColorKey = false;
    std::int64_t Stamp = 0; // modification time when last loaded; MissingFile when there was none
};
struct TextureWatchState {
    std::vector<WatchedTexture> Files;
};
TextureWatchState& TextureWatch();
void ResetTextureWatch();

// The modification time of a resolved path, in the file system clock's own ticks (negative
// values are ordinary times there); MissingFile when there is no such file.
constexpr std::int64_t MissingFile = INT64_MIN;
std::int64_t FileStamp(const std::string& path);

// Remembers registry entry `index` as loaded from `path` now.
void WatchTexture(std::int32_t index, std::string_view path, bool colorKey);

struct TextureReloadResult {
    int Reloaded = 0;
    std::vector<std::string> Failures; // the readers' messages (UTF-8); those entries keep their picture
};
// Every watched image whose modification time differs from the one it was loaded with is
// decoded again and put into its existing texture, so everything drawing with it shows the new
// picture. A file that fails keeps the old picture and is tried again when it changes again.
// Needs the context current.
TextureReloadResult ReloadChangedTextures();
