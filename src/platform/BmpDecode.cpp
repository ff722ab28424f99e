// SDL's surface loader on memory, converted to one fixed pixel layout.
#include "platform/BmpDecode.h"

#include <SDL.h>

#include <climits>
#include <cstring>

namespace Platform {

// Wraps the caller's bytes in an SDL stream, has SDL parse them, converts the surface to RGBA32
// and copies it into rgba without row padding. The outputs are written only after both SDL steps
// succeed, so a false return leaves them as they were.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, std::uint32_t& width, std::uint32_t& height,
               std::vector<std::uint8_t>& rgba) {
    if (size > static_cast<std::size_t>(INT_MAX)) return false;
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!stream) return false;
    // The 1 makes SDL close the stream, on failure too.
    SDL_Surface* loaded = SDL_LoadBMP_RW(stream, 1);
    if (!loaded) return false;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!converted) return false;
    width = static_cast<std::uint32_t>(converted->w);
    height = static_cast<std::uint32_t>(converted->h);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    rgba.resize(rowBytes * height);
    SDL_LockSurface(converted);
    const auto* source = static_cast<const std::uint8_t*>(converted->pixels);
    // Rows are copied one at a time because pitch may exceed width * 4.
    for (std::uint32_t row = 0; row < height; ++row)
        std::memcpy(rgba.data() + row * rowBytes, source + static_cast<std::size_t>(row) * converted->pitch,
                    rowBytes);
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return true;
}

} // namespace Platform
