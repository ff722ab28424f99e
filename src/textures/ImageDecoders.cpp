// What the decoders share: the reader table, the size limits, the colour key and the messages.
#include "textures/ImageDecoders.h"

#include "common/Cp1251.h"
#include "common/Files.h"

#include <exception>

namespace {
// The order in which extensions are tried. The JPEG reader has always shared the BMP reader's
// caption.
constexpr ImageReaderInfo Readers[] = {
    {".BMP", ImageFormat::BMP, "BMP", "BMP Unit", DecodeBMP, false, true},
    {".JPG", ImageFormat::JPG, "JPEG", "BMP Unit", DecodeJPG, false, false},
    {".TGA", ImageFormat::TGA, "TGA", "TGA Unit", DecodeTGA, true, false},
    {".PNG", ImageFormat::PNG, "PNG", "PNG Unit", DecodePNG, false, false},
    {".GIF", ImageFormat::GIF, "GIF", "GIF Unit", DecodeGIF, false, false},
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
    for (const ImageReaderInfo& reader : Readers) {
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

const ImageReaderInfo* ReaderFor(ImageFormat format) {
    for (const ImageReaderInfo& reader : Readers)
        if (reader.Format == format) return &reader;
    return nullptr;
}

DecodeStatus DecodeImage(ImageFormat format, const std::uint8_t* data, std::size_t size, PixelImage& image) {
    const ImageReaderInfo* reader = ReaderFor(format);
    return reader ? reader->Decode(data, size, image) : DecodeStatus::Undecodable;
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
    const ImageReaderInfo* reader = ReaderFor(format);
    if (!reader) return {"Couldn't load " + Quoted(path), "Error"};
    // Every reader but the TGA reader says only which kind of file failed: the extension's letters.
    if (format != ImageFormat::TGA)
        return {"Couldn't load " + std::string(reader->Extension + 1) + " - " + Quoted(path),
                reader->Caption};
    if (fileMissing) return {"Couldn't load - " + Quoted(path), reader->Caption};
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

bool ReadImageFile(ImageFormat format, std::string_view path, PixelImage& image, ReaderMessage& failure) {
    std::string bytes, reason;
    const ReadFailure read = ReadCappedFile(ResolvePath(path), ImageFileCap, bytes, reason);
    if (read != ReadFailure::None) {
        failure = FailureMessage(format, DecodeStatus::Undecodable, true, path);
        // A missing file keeps the reader's own words; a file the engine refuses says why, since
        // it is there and the reader's words alone would send the player looking for it.
        if (read == ReadFailure::Refused) failure.Text += ": " + reason;
        return false;
    }
    DecodeStatus status = DecodeStatus::Undecodable;
    try {
        status =
            DecodeImage(format, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image);
    } catch (const std::exception&) {
        status = DecodeStatus::Undecodable; // out of memory inside a decoder: this file's failure
    }
    if (status == DecodeStatus::Ok) return true;
    failure = FailureMessage(format, status, false, path);
    return false;
}
