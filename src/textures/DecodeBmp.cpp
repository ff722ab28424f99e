// BMP through the platform layer's bitmap loader, with our size limits checked before it
// allocates and the rows turned bottom first.
#include "textures/ImageDecoders.h"

#include "platform/BmpDecode.h"

#include <cstring>

namespace {
constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12; // the old OS/2 header with 16-bit sizes

std::uint32_t Dword(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The size from the header, checked before the loader allocates anything for it. A file too short
// to hold its sizes is refused here too: the loader would read the missing bytes as garbage and
// allocate for them before noticing the file ended.
DecodeStatus CheckHeaderSize(const std::uint8_t* data, std::size_t size) {
    if (size < FileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') return DecodeStatus::Undecodable;
    const std::uint32_t infoSize = Dword(data + FileHeaderSize);
    std::int64_t width = 0, height = 0;
    if (infoSize == CoreHeaderSize) {
        if (size < FileHeaderSize + 8) return DecodeStatus::Undecodable;
        width = data[18] | data[19] << 8;
        height = data[20] | data[21] << 8;
    } else {
        if (size < FileHeaderSize + 12) return DecodeStatus::Undecodable;
        width = static_cast<std::int32_t>(Dword(data + 18));
        height = static_cast<std::int32_t>(Dword(data + 22)); // negative: stored top row first
    }
    if (width < 0 || height == INT32_MIN) return DecodeStatus::BadSize;
    const bool allowed = ImageSizeAllowed(static_cast<std::uint64_t>(width),
                                          static_cast<std::uint64_t>(height < 0 ? -height : height));
    return allowed ? DecodeStatus::Ok : DecodeStatus::BadSize;
}
} // namespace

DecodeStatus DecodeBMP(const std::uint8_t* data, std::size_t size, PixelImage& image) {
    if (size > static_cast<std::size_t>(INT32_MAX)) return DecodeStatus::Undecodable;
    if (const DecodeStatus header = CheckHeaderSize(data, size); header != DecodeStatus::Ok) return header;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    if (!Platform::DecodeBmp(data, size, width, height, rgba)) return DecodeStatus::Undecodable;
    if (!ImageSizeAllowed(width, height)) return DecodeStatus::BadSize;
    image.Width = width;
    image.Height = height;
    image.BytesPerPixel = 4;
    image.Pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (std::uint32_t r = 0; r < height; ++r) {
        // The loader's row 0 is the top of the picture; ours is the bottom.
        std::uint8_t* out = &image.Pixels[static_cast<std::size_t>(r) * rowBytes];
        std::memcpy(out, &rgba[static_cast<std::size_t>(height - 1 - r) * rowBytes], rowBytes);
        for (std::uint32_t x = 0; x < width; ++x)
            out[x * 4 + 3] = 255;
    }
    return DecodeStatus::Ok;
}
