// A one-texel texture of one colour in the engine's texture registry, for drawing tests that
// tell textures apart by the colour they leave on the screen. Needs a current OpenGL context.
#pragma once

#include "textures/TextureRegistry.h"

#include <GL/gl.h>

#include <cstdint>

// Registers the texture and returns its index.
inline std::int32_t SolidTexture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint8_t texel[4] = {r, g, b, 255};
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    TextureRegistry& registry = Textures();
    registry.TextureIds.push_back(id);
    registry.TextureNames.push_back("solid");
    return registry.TextureCount++;
}
