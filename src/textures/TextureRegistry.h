// The texture registry: every texture the engine loaded, addressed by texture index, with the
// operations that bind a texture and set how it is sampled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::int32_t MaxTextureCount = 0x7FFFFFFF;

// Build setting: textures are stored compressed, a quarter of the memory or less. Drivers
// without compressed formats get the plain ones instead.
constexpr bool TextureCompression = true;

struct TextureRegistry {
    std::int32_t TextureCount = 0;
    std::vector<std::string> TextureNames; // file name without folder, as the data files spell it
    std::vector<std::uint32_t> TextureIds; // OpenGL texture name; 0 when nothing was created
    std::int32_t MaxAnisotropy = 1;        // read once a context exists
    bool MaxAnisotropyRead = false;
    // What the driver offers, read from its extension string once a context exists.
    bool CapabilitiesRead = false;
    bool HasCompression = false; // generic compressed internal formats
    bool HasAnisotropy = false;  // the max-anisotropy texture parameter
};

TextureRegistry& Textures();
void ResetTextureRegistry();

// A new mipmapped texture, left bound, from `pixels`: rows bottom first, tightly packed,
// `bytesPerPixel` 4 (RGBA) or 3 (RGB). `format` GL_RGBA keeps alpha, GL_RGB drops it; any other
// format uploads nothing but the name is still returned. Sizes need not be powers of two.
// No filter is set: a bind does that.
std::uint32_t CreateTexture(std::uint16_t width, std::uint16_t height, std::uint32_t format,
                            const std::uint8_t* pixels, int bytesPerPixel);

// Gives the existing texture `name` new pixels, as CreateTexture would define them, and leaves it
// bound; whatever holds the name (the registry, compiled display lists) shows the new picture.
void ReplaceTextureImage(std::uint32_t name, std::uint16_t width, std::uint16_t height, std::uint32_t format,
                         const std::uint8_t* pixels, int bytesPerPixel);

// Sampling of the texture bound to GL_TEXTURE_2D. Mipmapped 1 with levels 0..4 picks nearest,
// bilinear, trilinear, trilinear with the driver's anisotropy, trilinear with anisotropy 100;
// Mipmapped 0 picks nearest (level 0) or linear (1..4). Anything else changes nothing.
void SetTextureFilter(std::uint8_t level, std::uint8_t mipmapped);

// Binds an OpenGL texture name and nothing else.
void BindTextureId(std::uint32_t id);

// Binds registry entry `index` (-1: no texture) and applies SetTextureFilter(1, 1). An index
// above the last entry or below -1 changes nothing, not even the filter.
void BindTexture(std::int32_t index);
