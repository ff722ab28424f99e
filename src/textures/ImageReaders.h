// Image files into the texture registry: the five readers, and the two operations that add an
// entry by file name.
#pragma once

#include "textures/ImageDecoders.h"

#include <cstdint>
#include <string>
#include <string_view>

// The file name of a data path: what follows its last '\', '/' or ':'.
std::string TextureFileName(std::string_view path);

// Decodes `path` (Windows-1251, '\' folders; found through ResolvePath), applies
// the ColorKey rule when asked, creates the texture and writes its name into `id`. On failure
// it shows the reader's message box (its caption naming the reader), leaves `id` alone and returns false;
// a decoder that throws (out of memory) is the same failure, never a crash.
// The reader is chosen by the path's last four characters; with none, false and no message.
// A TGA keeps its own alpha and is never colour-keyed.
bool LoadImageTexture(std::string_view path, std::uint32_t& id, bool colorKey);

// Appends an entry for `path` named by its file name. The reader is chosen by the last four
// characters; with no reader, or when the reader fails, the entry still comes, with id 0.
// Does nothing once the registry holds MaxTextureCount entries.
void AddTexture(std::string_view path, bool colorKey);

// Sets `index` to the last entry whose name equals `path` byte for byte; when none does, adds
// the file as AddTexture does and sets `index` to the new entry. A path with a folder never
// equals a stored name, so it loads again each time; a bare file name finds the texture list's
// entry. `index` is left alone when the registry is full.
void LoadTexture(std::string_view path, std::int32_t& index, bool colorKey);

// Decodes `path` as its reader would, colour key included, into pixels and the GL format that
// reader creates the texture with, but shows nothing: on failure `failure` holds the reader's
// message and the result is false. Reloading uses it, so a broken image never opens a box.
bool DecodeTextureFile(std::string_view path, bool colorKey, PixelImage& image, std::uint32_t& glFormat,
                       std::string& failure);
