// The texture list into the registry at start-up.
#include "textures/ImageReaders.h"
#include "textures/TextureList.h"

#include "common/GameFolder.h"

void LoadTextureList(std::string_view basePath) {
    DataFile list = DataFile::Open(std::string(basePath) + TextureListExtension);
    ReadTextureList(list, TextureListImageFolder(basePath),
                    [](const std::string& path, bool colorKey) { AddTexture(path, colorKey); });
}
