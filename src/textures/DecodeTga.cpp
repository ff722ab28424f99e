// The engine's own TGA reader: uncompressed and run-length true-colour images.
#include "textures/ImageDecoders.h"

namespace {
constexpr std::size_t HeaderSize = 18;
constexpr std::uint8_t TypeRaw = 2;
constexpr std::uint8_t TypeRunLength = 10;
constexpr std::size_t MaxPacketPixels = 128;

std::uint16_t Word(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// File pixels are blue, green, red (, alpha); the texture wants red first.
void PutPixel(std::uint8_t* to, const std::uint8_t* from, int bytes) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
    if (bytes == 4) to[3] = from[3];
}
} // namespace

DecodeStatus DecodeTGA(const std::uint8_t* data, std::size_t size, PixelImage& image) {
    if (size < HeaderSize) return DecodeStatus::Undecodable;
    const std::uint8_t colourMapType = data[1];
    const std::uint8_t imageType = data[2];
    const std::uint16_t width = Word(data + 12);
    const std::uint16_t height = Word(data + 14);
    const std::uint8_t depth = data[16];

    if (imageType != TypeRaw && imageType != TypeRunLength) return DecodeStatus::TgaNotTrueColour;
    if (colourMapType != 0) return DecodeStatus::TgaColourMapped;
    if (depth != 24 && depth != 32) return DecodeStatus::TgaDepth;
    if (!ImageSizeAllowed(width, height)) return DecodeStatus::BadSize;

    const int bytes = depth / 8;
    const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
    const std::size_t total = pixelCount * static_cast<std::size_t>(bytes);
    // The identification field is not skipped: pixel data start right after the header.
    const std::uint8_t* in = data + HeaderSize;
    const std::size_t available = size - HeaderSize;

    // A file too short for its picture fails before the buffer is allocated: raw data hold every
    // pixel, and a run-length packet of 1 + bytes bytes yields at most 128 pixels.
    if (imageType == TypeRaw && available < total) return DecodeStatus::Undecodable;
    if (imageType == TypeRunLength && available / (1u + bytes) * MaxPacketPixels < pixelCount)
        return DecodeStatus::Undecodable;

    std::vector<std::uint8_t> pixels(total);
    if (imageType == TypeRaw) {
        for (std::size_t i = 0; i < pixelCount; ++i)
            PutPixel(&pixels[i * bytes], in + i * bytes, bytes);
    } else {
        std::size_t done = 0, at = 0;
        while (done < pixelCount) {
            if (at >= available) return DecodeStatus::Undecodable;
            const std::uint8_t packet = in[at++];
            const bool run = packet >= 128;
            const std::size_t count = run ? packet - 127u : packet + 1u;
            // Clipped at the last pixel: a packet that overshoots paints what fits.
            const std::size_t written = count < pixelCount - done ? count : pixelCount - done;
            const std::size_t needed = static_cast<std::size_t>(bytes) * (run ? 1 : written);
            if (available - at < needed) return DecodeStatus::Undecodable;
            for (std::size_t k = 0; k < written; ++k)
                PutPixel(&pixels[(done + k) * bytes], in + at + (run ? 0 : k * bytes), bytes);
            done += written;
            at += run ? bytes : count * bytes;
        }
    }
    image.Width = width;
    image.Height = height;
    image.BytesPerPixel = bytes;
    image.Pixels = std::move(pixels);
    return DecodeStatus::Ok;
}
