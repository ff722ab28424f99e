// What the decoders share: the reader table, the size limits, the colour key and the messages.
#include "textures/ImageDecoders.h"

#include "common/Cp1251.h"

namespace {
struct ReaderEntry {
    const char* Extension;
    ImageFormat Format;
    DecodeStatus (*Decode)(const std::uint8_t*, std::size_t, PixelImage&);
};
// The order in which extensions are tried.
constexpr ReaderEntry Readers[] = {
    {".BMP", ImageFormat::BMP, DecodeBMP}, {".JPG", ImageFormat::JPG, DecodeJPG},
    {".TGA", ImageFormat::TGA, DecodeTGA}, {".PNG", ImageFormat::PNG, DecodePNG},
    {".GIF", ImageFormat::GIF, DecodeGIF},
};

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

std::string Quoted(std::string_view path) {
    return "\"" + Cp1251ToUtf8(path) + "\"";
}
} // namespace

ImageFormat FormatOfPath(std::string_view path) {
    if (path.size() < 4) return ImageFormat::None;
    const std::string_view tail = path.substr(path.size() - 4);
    for (const ReaderEntry& reader : Readers) {
        bool same = true;
        for (size_t i = 0; i < 4; ++i)
            same = same && Upper(tail[i]) == reader.Extension[i];
        if (same) return reader.Format;
    }
    return ImageFormat::None;
}

bool ImageSizeAllowed(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= MaxImageSide && height <= MaxImageSide &&
           width * height <= MaxImagePixels;
}

DecodeStatus DecodeImage(ImageFormat format, const std::uint8_t* data, std::size_t size, PixelImage& image) {
    for (const ReaderEntry& reader : Readers)
        if (reader.Format == format) return reader.Decode(data, size, image);
    return DecodeStatus::Undecodable;
}

void ApplyColorKey(PixelImage& image) {
    if (image.BytesPerPixel != 4 || image.Pixels.size() < 4) return;
    const std::uint8_t r = image.Pixels[0], g = image.Pixels[1], b = image.Pixels[2];
    for (std::size_t i = 0; i + 3 < image.Pixels.size(); i += 4) {
        const bool key = image.Pixels[i] == r && image.Pixels[i + 1] == g && image.Pixels[i + 2] == b;
        image.Pixels[i + 3] = key ? 0 : 255;
    }
}

ReaderMessage FailureMessage(ImageFormat format, DecodeStatus status, bool fileMissing,
                             std::string_view path) {
    switch (format) {
    case ImageFormat::BMP:
        return {"Couldn't load BMP - " + Quoted(path), "BMP Unit"};
    case ImageFormat::PNG:
        return {"Couldn't load PNG - " + Quoted(path), "PNG Unit"};
    case ImageFormat::GIF:
        return {"Couldn't load GIF - " + Quoted(path), "GIF Unit"};
    // The JPEG reader has always shared the BMP reader's caption.
    case ImageFormat::JPG:
        return {"Couldn't load JPG - " + Quoted(path), "BMP Unit"};
    case ImageFormat::TGA:
        break;
    case ImageFormat::None:
        return {"Couldn't load " + Quoted(path), "Error"};
    }
    if (fileMissing) return {"Couldn't load - " + Quoted(path), "TGA Unit"};
    switch (status) {
    case DecodeStatus::TgaNotTrueColour:
        return {"Couldn't load " + Quoted(path) + ". Only 24 and 32bit TGA supported.", "TGA File Error"};
    case DecodeStatus::TgaColourMapped:
        return {"Couldn't load " + Quoted(path) + ". Colormapped TGA files not supported.", "TGA File Error"};
    case DecodeStatus::TgaDepth:
        return {"Couldn't load " + Quoted(path) + ". Only 24 and 32 bit TGA files supported.",
                "TGA File Error"};
    default:
        return {"Couldn't read file " + Quoted(path) + ".", "TGA File Error"};
    }
}
