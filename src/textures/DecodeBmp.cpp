// BMP through SDL2's loader. SDL serves here only as a BMP decoder on memory; every window-system
// use of SDL stays in the platform layer.
#include "ImageDecoders.h"

#include <SDL.h>
#include <cstring>

namespace {
constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12; // the old OS/2 header with 16-bit sizes

std::uint32_t Dword(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The size from the header, checked before SDL allocates anything for it.
bool HeaderSizeAllowed(const std::uint8_t* data, std::size_t size) {
    if (size < FileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') return false;
    const std::uint32_t infoSize = Dword(data + FileHeaderSize);
    std::int64_t width = 0, height = 0;
    if (infoSize == CoreHeaderSize) {
        if (size < FileHeaderSize + 12) return false;
        width = data[18] | data[19] << 8;
        height = data[20] | data[21] << 8;
    } else {
        if (size < FileHeaderSize + 12) return false;
        width = static_cast<std::int32_t>(Dword(data + 18));
        height = static_cast<std::int32_t>(Dword(data + 22)); // negative: stored top row first
    }
    if (width < 0 || height == INT32_MIN) return false;
    return ImageSizeAllowed(static_cast<std::uint64_t>(width),
                            static_cast<std::uint64_t>(height < 0 ? -height : height));
}
} // namespace

DecodeStatus DecodeBMP(const std::uint8_t* data, std::size_t size, PixelImage& image) {
    if (size > static_cast<std::size_t>(INT32_MAX)) return DecodeStatus::Undecodable;
    if (size >= FileHeaderSize + 12 && data[0] == 'B' && data[1] == 'M' && !HeaderSizeAllowed(data, size))
        return DecodeStatus::BadSize;
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!stream) return DecodeStatus::Undecodable;
    SDL_Surface* loaded = SDL_LoadBMP_RW(stream, 1);
    if (!loaded) return DecodeStatus::Undecodable;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return DecodeStatus::Undecodable;

    const auto width = static_cast<std::uint32_t>(rgba->w);
    const auto height = static_cast<std::uint32_t>(rgba->h);
    if (!ImageSizeAllowed(width, height)) {
        SDL_FreeSurface(rgba);
        return DecodeStatus::BadSize;
    }
    image.Width = width;
    image.Height = height;
    image.BytesPerPixel = 4;
    image.Pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    SDL_LockSurface(rgba);
    const auto* source = static_cast<const std::uint8_t*>(rgba->pixels);
    for (std::uint32_t r = 0; r < height; ++r) {
        // Surface row 0 is the top of the picture; ours is the bottom.
        const std::uint8_t* row = source + static_cast<std::size_t>(height - 1 - r) * rgba->pitch;
        std::uint8_t* out = &image.Pixels[static_cast<std::size_t>(r) * width * 4];
        std::memcpy(out, row, static_cast<std::size_t>(width) * 4);
        for (std::uint32_t x = 0; x < width; ++x)
            out[x * 4 + 3] = 255;
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return DecodeStatus::Ok;
}
