// The texture list: the images the scene's objects refer to by index, read once at start-up.
#pragma once

#include "common/DataText.h"

#include <functional>
#include <string>
#include <string_view>

// The folder a list's images lie in: the base path's folder (up to its last '\', '/' or ':')
// followed by "textures\".
std::string TextureListImageFolder(std::string_view basePath);

// Reads a list: line 1 the count N, then N lines each a file name followed by one flag digit
// (0: no colour key, any other digit: colour key). Calls `add(folder + name, colorKey)` per
// entry in file order; N of 0 or below adds nothing, lines after the Nth entry are not read.
// A malformed line throws DataError after the entries before it were added.
void ReadTextureList(DataFile& list, std::string_view imageFolder,
                     const std::function<void(const std::string& path, bool colorKey)>& add);

// Opens `basePath` + TextureListExtension and adds every entry to the registry with AddTexture, so the
// list's images take the indexes 0, 1, 2 ... in order. Throws DataError (the caller reports it).
void LoadTextureList(std::string_view basePath);
