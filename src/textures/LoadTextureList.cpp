// The texture list into the registry at start-up.
#include "ImageReaders.h"
#include "TextureList.h"

void LoadTextureList(std::string_view basePath) {
    DataFile list = DataFile::Open(std::string(basePath) + ".drasktex");
    ReadTextureList(list, TextureListImageFolder(basePath),
                    [](const std::string& path, bool colorKey) { AddTexture(path, colorKey); });
}
