// The texture registry: every texture the engine loaded, addressed by texture index, with the
// operations that bind a texture and set how it is sampled.
#pragma once

#include "common/TextureCompression.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr std::int32_t MaxTextureCount = 0x7FFFFFFF;

// Compressed internal formats take a quarter of the memory or less, which pays on graphics
// hardware. A software rasterizer decodes every compressed texel it samples, so there the plain
// formats draw far faster (and look sharper): `Auto` compresses only on hardware.

// Build setting: the mode a fresh registry starts with.
constexpr TextureCompressionMode TextureCompression = TextureCompressionMode::Auto;

struct TextureRegistry {
    std::int32_t TextureCount = 0;
    std::vector<std::string> TextureNames; // file name without folder, as the data files spell it
    std::vector<std::uint32_t> TextureIds; // OpenGL texture name; 0 when nothing was created
    std::int32_t MaxAnisotropy = 1;        // read once a context exists
    bool MaxAnisotropyRead = false;
    // What the driver offers, read from its extension string once a context exists.
    bool CapabilitiesRead = false;
    bool HasCompression = false;   // generic compressed internal formats
    bool HasAnisotropy = false;    // the max-anisotropy texture parameter
    bool SoftwareRenderer = false; // GL_RENDERER names a software rasterizer
    TextureCompressionMode Compression = TextureCompression;
};

TextureRegistry& Textures();
void ResetTextureRegistry();

// Chooses compression for textures created from now on; textures already made keep theirs.
// `On` still falls back to plain formats when the driver offers no compression.
void SetTextureCompressionMode(TextureCompressionMode mode);
// Would a texture created now with the current context be compressed? Reads the driver's
// strings once, so it needs a current context.
bool TextureCompressionInUse();
// Does this GL_RENDERER string name a software rasterizer (llvmpipe, softpipe, swrast)?
bool IsSoftwareRenderer(const char* renderer);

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
