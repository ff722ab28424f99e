// JPEG through libjpeg-turbo; grey and colour images both come out as 8-bit colour.
#include "textures/ImageDecoders.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE declared first
#include <jpeglib.h>

namespace {
// Enough for the largest image we accept with room for progressive coefficient buffers.
constexpr long MaxDecoderMemory = 256L << 20;

struct ErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->Jump, 1);
}
void OnMessage(j_common_ptr) {} // corrupt-data warnings: the picture still decodes

// Only plain data live in the frame that calls setjmp; the caller owns the buffers.
DecodeStatus Decode(jpeg_decompress_struct& info, ErrorManager& errors, const std::uint8_t* data,
                    std::size_t size, PixelImage& image) {
    if (setjmp(errors.Jump)) return DecodeStatus::Undecodable;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = MaxDecoderMemory;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return DecodeStatus::Undecodable;
    if (!ImageSizeAllowed(info.image_width, info.image_height)) return DecodeStatus::BadSize;
    info.out_color_space = JCS_EXT_RGBA; // grey expands to colour; the fourth byte is 255
    jpeg_start_decompress(&info);
    const JDIMENSION width = info.output_width, height = info.output_height;
    image.Width = width;
    image.Height = height;
    image.BytesPerPixel = 4;
    image.Pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    while (info.output_scanline < height) {
        // Scanline 0 is the top of the picture; ours is the bottom.
        JSAMPROW row = &image.Pixels[static_cast<std::size_t>(height - 1 - info.output_scanline) * width * 4];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return DecodeStatus::Ok;
}
} // namespace

DecodeStatus DecodeJPG(const std::uint8_t* data, std::size_t size, PixelImage& image) {
    if (size == 0 || size > 0xFFFFFFFFu) return DecodeStatus::Undecodable;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.Base);
    errors.Base.error_exit = OnError;
    errors.Base.output_message = OnMessage;
    PixelImage decoded;
    const DecodeStatus status = Decode(info, errors, data, size, decoded);
    jpeg_destroy_decompress(&info);
    if (status == DecodeStatus::Ok) image = std::move(decoded);
    return status;
}
