// The GL side of image loading: file bytes to decoder, decoder to texture, failures to the
// reader's message box.
#include "textures/ImageReaders.h"

#include "common/Files.h"
#include "platform/Window.h"
#include "textures/ImageDecoders.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>
#include <algorithm>

namespace {
// Reads and decodes; false after reporting the failure, in the reader's box or, when `failure`
// is given, into it alone.
bool ReadImage(ImageFormat format, std::string_view path, PixelImage& image, std::string* failure = nullptr) {
    ReaderMessage message;
    if (ReadImageFile(format, path, image, message)) return true;
    if (failure)
        *failure = message.Text;
    else
        Platform::MessageBox(message.Text, message.Caption, Platform::Icon::Error);
    return false;
}

} // namespace

std::string TextureFileName(std::string_view path) {
    return std::string(FileNamePart(path));
}

bool LoadImageTexture(std::string_view path, std::uint32_t& id, bool colorKey) {
    const ImageFormat format = FormatOfPath(path);
    const ImageReaderInfo* reader = ReaderFor(format);
    if (!reader) return false;
    PixelImage image;
    if (!ReadImage(format, path, image)) return false;
    const bool keyed = colorKey && !reader->KeepsFileAlpha;
    if (keyed) ApplyColorKey(image);
    const bool alpha = image.BytesPerPixel == 4 && (keyed || !reader->OpaqueUnlessKeyed);
    id = CreateTexture(static_cast<std::uint16_t>(image.Width), static_cast<std::uint16_t>(image.Height),
                       alpha ? GL_RGBA : GL_RGB, image.Pixels.data(), image.BytesPerPixel);
    return true;
}

void AddTexture(std::string_view path, bool colorKey) {
    TextureRegistry& registry = Textures();
    if (registry.TextureCount == MaxTextureCount) return;
    std::uint32_t id = 0;
    LoadImageTexture(path, id, colorKey);
    registry.TextureNames.push_back(TextureFileName(path));
    registry.TextureIds.push_back(id);
    ++registry.TextureCount;
}

void LoadTexture(std::string_view path, std::int32_t& index, bool colorKey) {
    TextureRegistry& registry = Textures();
    bool found = false;
    const size_t count = std::min(static_cast<size_t>(registry.TextureCount), registry.TextureNames.size());
    for (size_t i = 0; i < count; ++i) {
        if (registry.TextureNames[i] == path) {
            index = static_cast<std::int32_t>(i); // the last equal entry wins
            found = true;
        }
    }
    if (found || registry.TextureCount == MaxTextureCount) return;
    AddTexture(path, colorKey);
    index = registry.TextureCount - 1;
}

bool DecodeTextureFile(std::string_view path, bool colorKey, PixelImage& image, std::uint32_t& glFormat,
                       std::string& failure) {
    const ImageFormat format = FormatOfPath(path);
    if (format == ImageFormat::None) {
        failure = "no image reader for \"" + std::string(path) + "\"";
        return false;
    }
    if (!ReadImage(format, path, image, &failure)) return false;
    // The same choices the readers make: a TGA keeps its own alpha and takes no colour key, a BMP
    // has alpha only when the key makes one.
    if (format == ImageFormat::TGA) {
        glFormat = image.BytesPerPixel == 3 ? GL_RGB : GL_RGBA;
        return true;
    }
    if (colorKey) ApplyColorKey(image);
    glFormat = format == ImageFormat::BMP && !colorKey ? GL_RGB : GL_RGBA;
    return true;
}
