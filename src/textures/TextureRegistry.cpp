// Registry state and the binding operations.
#include "TextureRegistry.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace {
TextureRegistry Registry;

std::int32_t MaxAnisotropy() {
    if (!Registry.MaxAnisotropyRead) {
        GLint value = 1;
        glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        Registry.MaxAnisotropy = value;
        Registry.MaxAnisotropyRead = true;
    }
    return Registry.MaxAnisotropy;
}
} // namespace

TextureRegistry& Textures() { return Registry; }
void ResetTextureRegistry() { Registry = TextureRegistry{}; }

void SetTextureFilter(std::uint8_t level, std::uint8_t mipmapped) {
    GLenum minFilter = 0, magFilter = 0;
    GLint anisotropy = 1;
    if (mipmapped == 1) {
        switch (level) {
        case 0: minFilter = GL_NEAREST_MIPMAP_NEAREST, magFilter = GL_NEAREST; break;
        case 1: minFilter = GL_LINEAR_MIPMAP_NEAREST, magFilter = GL_LINEAR; break;
        case 2: minFilter = GL_LINEAR_MIPMAP_LINEAR, magFilter = GL_LINEAR; break;
        case 3: minFilter = GL_LINEAR_MIPMAP_LINEAR, magFilter = GL_LINEAR, anisotropy = MaxAnisotropy(); break;
        // The driver clamps this to its own maximum.
        case 4: minFilter = GL_LINEAR_MIPMAP_LINEAR, magFilter = GL_LINEAR, anisotropy = 100; break;
        default: return;
        }
    } else if (mipmapped == 0) {
        if (level > 4) return;
        minFilter = magFilter = level == 0 ? GL_NEAREST : GL_LINEAR;
    } else {
        return;
    }
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(minFilter));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
}

void BindTextureId(std::uint32_t id) { glBindTexture(GL_TEXTURE_2D, id); }

void BindTexture(std::int32_t index) {
    if (index > Registry.TextureCount - 1 || index < -1) return;
    glBindTexture(GL_TEXTURE_2D, index == -1 ? 0 : Registry.TextureIds[static_cast<std::size_t>(index)]);
    SetTextureFilter(1, 1);
}
