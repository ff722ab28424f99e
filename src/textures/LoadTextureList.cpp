// The texture list into the registry at start-up.
#include "textures/ImageReaders.h"
#include "textures/TextureList.h"
#include "textures/TextureRegistry.h"
#include "textures/TextureReload.h"

#include "common/GameFolder.h"

void LoadTextureList(std::string_view basePath) {
    DataFile list = DataFile::Open(std::string(basePath) + TextureListExtension);
    ReadTextureList(list, TextureListImageFolder(basePath), [](const std::string& path, bool colorKey) {
        // Watched before loading, so a file repainted during the load counts as changed.
        const std::int32_t index = Textures().TextureCount;
        WatchTexture(index, path, colorKey);
        AddTexture(path, colorKey);
    });
}
