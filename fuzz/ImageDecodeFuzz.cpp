// One image format's decoder on arbitrary bytes, through the entry point the texture readers
// use: whole pixels within the size limits, or a failure that leaves the caller's picture as it
// was; never a crash, a read or write out of bounds, or a runaway allocation. The format comes
// from the build (DRASK_FUZZ_FORMAT), one target per format.
#include "textures/ImageDecoders.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr ImageFormat format = ImageFormat::DRASK_FUZZ_FORMAT;
    PixelImage image;
    image.Width = 7; // a failure must not touch what the caller had
    image.Pixels.assign(3, 9);
    const DecodeStatus status = DecodeImage(format, data, size, image);
    if (status != DecodeStatus::Ok) {
        if (image.Width != 7 || image.Pixels.size() != 3) std::abort();
        if (FailureMessage(format, status, false, "fuzz").Text.empty()) std::abort();
        return 0;
    }
    const std::size_t expected = static_cast<std::size_t>(image.Width) * image.Height * image.BytesPerPixel;
    if (image.Pixels.size() != expected || !ImageSizeAllowed(image.Width, image.Height) || image.Width == 0 ||
        image.Height == 0)
        std::abort();
    if (format != ImageFormat::TGA) {
        // Every format but TGA drops what the file says about transparency. Large pictures are
        // sampled: a check of every pixel would cost more than the decoding it checks.
        if (image.BytesPerPixel != 4) std::abort();
        const std::size_t pixels = image.Pixels.size() / 4;
        const std::size_t step = pixels > 65536 ? 4099 : 1;
        for (std::size_t i = 0; i < pixels; i += step)
            if (image.Pixels[i * 4 + 3] != 255) std::abort();
        if (image.Pixels.back() != 255) std::abort();
    }
    if (image.BytesPerPixel == 4) ApplyColorKey(image);
    return 0;
}
