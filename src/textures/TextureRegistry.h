// The texture registry: every texture the engine loaded, addressed by texture index, with the
// operations that bind a texture and set how it is sampled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::int32_t MaxTextureCount = 0x7FFFFFFF;

struct TextureRegistry {
    std::int32_t TextureCount = 0;
    std::vector<std::string> TextureNames; // file name without folder, as the data files spell it
    std::vector<std::uint32_t> TextureIds; // OpenGL texture name; 0 when nothing was created
    std::int32_t MaxAnisotropy = 1;        // read once a context exists
    bool MaxAnisotropyRead = false;
};

TextureRegistry& Textures();
void ResetTextureRegistry();

// Sampling of the texture bound to GL_TEXTURE_2D. Mipmapped 1 with levels 0..4 picks nearest,
// bilinear, trilinear, trilinear with the driver's anisotropy, trilinear with anisotropy 100;
// Mipmapped 0 picks nearest (level 0) or linear (1..4). Anything else changes nothing.
void SetTextureFilter(std::uint8_t level, std::uint8_t mipmapped);

// Binds an OpenGL texture name and nothing else.
void BindTextureId(std::uint32_t id);

// Binds registry entry `index` (-1: no texture) and applies SetTextureFilter(1, 1). An index
// above the last entry or below -1 changes nothing, not even the filter.
void BindTexture(std::int32_t index);
