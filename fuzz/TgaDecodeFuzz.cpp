// TGA decoding of arbitrary bytes: no crash, no read or write out of bounds, no partial picture.
#include "textures/ImageDecoders.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PixelImage image;
    const DecodeStatus status = DecodeTGA(data, size, image);
    if (status != DecodeStatus::Ok) {
        if (!image.Pixels.empty()) std::abort();
        return 0;
    }
    const std::size_t expected = static_cast<std::size_t>(image.Width) * image.Height * image.BytesPerPixel;
    if (image.Pixels.size() != expected || !ImageSizeAllowed(image.Width, image.Height)) std::abort();
    if (image.BytesPerPixel == 4) ApplyColorKey(image);
    return 0;
}
