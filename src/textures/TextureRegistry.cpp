// Registry state and the binding operations.
#include "textures/TextureRegistry.h"
#include "textures/TextureReload.h"

#include "platform/Window.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <cstdio>
#include <cstring>

namespace {
// The one registry behind Textures(); its names and ids are parallel vectors, so an index means
// the same entry in both.
TextureRegistry Registry;

// Compressed formats are core from OpenGL 1.3, anisotropy from 4.6; older drivers announce them
// as extensions. Without them we fall back to plain formats and leave anisotropy alone, rather
// than raise GL errors nobody reads.
void ReadCapabilities() {
    // The answers are kept until ResetTextureRegistry, so the first call must come with a context
    // current.
    if (Registry.CapabilitiesRead) return;
    Registry.CapabilitiesRead = true;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Both stay 0 when the version text is absent or does not parse, which leaves the decision to
    // the extension string alone.
    int major = 0, minor = 0;
    if (version) std::sscanf(version, "%d.%d", &major, &minor);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    Registry.HasCompression = major > 1 || (major == 1 && minor >= 3) ||
                              Platform::HasGLExtension(extensions, "GL_ARB_texture_compression");
    // 4.6 and 5.0 pass on the version alone, while 4.5 needs one of the two extensions.
    Registry.HasAnisotropy = (major == 4 && minor >= 6) || major > 4 ||
                             Platform::HasGLExtension(extensions, "GL_EXT_texture_filter_anisotropic") ||
                             Platform::HasGLExtension(extensions, "GL_ARB_texture_filter_anisotropic");
    Registry.SoftwareRenderer = IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

// Asks the driver once and caches the answer; without anisotropy support the value stays 1, which
// means no anisotropic filtering.
std::int32_t MaxAnisotropy() {
    if (!Registry.MaxAnisotropyRead) {
        ReadCapabilities();
        GLint value = 1;
        if (Registry.HasAnisotropy) glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        Registry.MaxAnisotropy = value;
        Registry.MaxAnisotropyRead = true;
    }
    return Registry.MaxAnisotropy;
}
} // namespace

TextureRegistry& Textures() {
    return Registry;
}
void ResetTextureRegistry() {
    // The capability flags, the cached anisotropy and the compression mode return to their
    // defaults with the entries, so the next use queries the driver again.
    Registry = TextureRegistry{};
    // The watched files name registry entries; they go with them.
    ResetTextureWatch();
}

void SetTextureCompressionMode(TextureCompressionMode mode) {
    Registry.Compression = mode;
}

bool IsSoftwareRenderer(const char* renderer) {
    // An absent renderer string counts as hardware, so Auto may still compress.
    if (!renderer) return false;
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (std::strstr(renderer, name)) return true;
    return false;
}

bool TextureCompressionInUse() {
    // HasCompression and SoftwareRenderer are false until this has run, so it must come before the
    // switch.
    ReadCapabilities();
    switch (Registry.Compression) {
    case TextureCompressionMode::On:
        return Registry.HasCompression;
    case TextureCompressionMode::Off:
        return false;
    case TextureCompressionMode::Auto:
        break;
    }
    return Registry.HasCompression && !Registry.SoftwareRenderer;
}

std::uint32_t CreateTexture(std::uint16_t width, std::uint16_t height, std::uint32_t format,
                            const std::uint8_t* pixels, int bytesPerPixel) {
    GLuint name = 0;
    // This only reserves a name; the first bind, in ReplaceTextureImage, turns it into a 2D
    // texture.
    glGenTextures(1, &name);
    ReplaceTextureImage(name, width, height, format, pixels, bytesPerPixel);
    return name;
}

void ReplaceTextureImage(std::uint32_t name, std::uint16_t width, std::uint16_t height, std::uint32_t format,
                         const std::uint8_t* pixels, int bytesPerPixel) {
    ReadCapabilities();
    glBindTexture(GL_TEXTURE_2D, name);
    // Textured drawing multiplies the texture by the current colour everywhere.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const bool compressed = TextureCompressionInUse();
    // 0 marks a format other than GL_RGBA and GL_RGB, and the upload below is then skipped.
    GLint internalFormat = 0;
    if (format == GL_RGBA)
        internalFormat = compressed ? GL_COMPRESSED_RGBA_ARB : GL_RGBA;
    else if (format == GL_RGB)
        internalFormat = compressed ? GL_COMPRESSED_RGB_ARB : GL_RGB;
    if (internalFormat != 0 && pixels && width > 0 && height > 0) {
        // Rows are tightly packed; 3-byte rows are not 4-aligned.
        GLint alignment = 4;
        // A 3-pixel RGB row takes 9 bytes, but with alignment 4 GL would step 12 and skew the
        // picture. The setting belongs to the context, not the texture, so the old value is put
        // back afterwards.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The source layout follows bytesPerPixel and the stored one internalFormat, so 4-byte
        // pixels with GL_RGB are read whole and lose their alpha. GLU rescales sizes that are not
        // powers of two and builds every mipmap level.
        gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, bytesPerPixel == 3 ? GL_RGB : GL_RGBA,
                          GL_UNSIGNED_BYTE, pixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
}

void SetTextureFilter(std::uint8_t level, std::uint8_t mipmapped) {
    GLenum minFilter = 0, magFilter = 0;
    // 1 switches anisotropy off, so going from level 4 back to level 1 leaves none behind.
    GLint anisotropy = 1;
    if (mipmapped == 1) {
        switch (level) {
        case 0:
            minFilter = GL_NEAREST_MIPMAP_NEAREST, magFilter = GL_NEAREST;
            break;
        case 1:
            minFilter = GL_LINEAR_MIPMAP_NEAREST, magFilter = GL_LINEAR;
            break;
        case 2:
            minFilter = GL_LINEAR_MIPMAP_LINEAR, magFilter = GL_LINEAR;
            break;
        case 3:
            minFilter = GL_LINEAR_MIPMAP_LINEAR, magFilter = GL_LINEAR, anisotropy = MaxAnisotropy();
            break;
        // The driver clamps this to its own maximum.
        case 4:
            minFilter = GL_LINEAR_MIPMAP_LINEAR, magFilter = GL_LINEAR, anisotropy = 100;
            break;
        default:
            return;
        }
    } else if (mipmapped == 0) {
        if (level > 4) return;
        minFilter = magFilter = level == 0 ? GL_NEAREST : GL_LINEAR;
    } else {
        return;
    }
    // Unsupported arguments have returned by now, before any parameter of the bound texture was
    // touched.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(minFilter));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(magFilter));
    // Only level 3 reads the capabilities on its way here; for the others HasAnisotropy could
    // still be at its initial false.
    ReadCapabilities();
    if (Registry.HasAnisotropy) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
}

void BindTextureId(std::uint32_t id) {
    glBindTexture(GL_TEXTURE_2D, id);
}

void BindTexture(std::int32_t index) {
    // With an empty registry the count is 0, so only -1 gets through.
    if (index > Registry.TextureCount - 1 || index < -1) return;
    glBindTexture(GL_TEXTURE_2D, index == -1 ? 0 : Registry.TextureIds[static_cast<std::size_t>(index)]);
    // Filter settings are stored in the texture, and this replaces them on each bind; a caller
    // wanting another level must call SetTextureFilter after binding.
    SetTextureFilter(1, 1);
}
