// Windows bitmaps decoded by SDL's loader from memory: the one image format the engine leaves to
// the window-system library. No window or video system is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

// Decodes any BMP variant into 4-byte red, green, blue, alpha pixels, top row first (alpha as
// the file stores it). False when the data are not a bitmap the loader understands.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, std::uint32_t& width, std::uint32_t& height,
               std::vector<std::uint8_t>& rgba);

} // namespace Platform
