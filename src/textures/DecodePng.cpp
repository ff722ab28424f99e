// PNG through libpng: every colour type, bit depth and interlacing comes out as 8-bit colour.
#include "textures/ImageDecoders.h"
#include "textures/MemoryReader.h"

#include <csetjmp>
#include <png.h>

namespace {
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->Left() < length) png_error(png, "data end early");
    reader->Read(out, length);
}

// Errors come back as a status; libpng would otherwise print them as well.
[[noreturn]] void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// libpng's warnings (an odd chunk, a bad CRC in an ancillary chunk) don't stop a picture.
void IgnoreWarning(png_structp, png_const_charp) {}

// Only plain data live in the frame that calls setjmp, so a longjmp out of libpng skips no
// destructor; the pixel buffer and row table belong to the caller.
DecodeStatus Decode(png_structp png, png_infop info, MemoryReader& reader, PixelImage& image,
                    std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return DecodeStatus::Undecodable;
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_set_user_limits(png, MaxImageSide, MaxImageSide);
    png_set_chunk_malloc_max(png, 64u << 20);
    // Only the picture's own chunks are read (header, palette, transparency, data, end); every
    // other chunk is skipped unread. libpng only warns about an ancillary chunk longer than the
    // limit above and would then allocate its whole claimed length (gigabytes from a header of a
    // few bytes) before finding the data missing; we use none of them (no colour management,
    // no text).
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!ImageSizeAllowed(width, height)) return DecodeStatus::BadSize;

    // To 8-bit RGBA in every case; the alpha byte is overwritten below, so neither an alpha
    // channel nor a tRNS chunk changes a pixel's colour.
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) return DecodeStatus::Undecodable;

    image.Width = width;
    image.Height = height;
    image.BytesPerPixel = 4;
    image.Pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    rows.resize(height);
    // PNG stores the top row first; it lands at the end of our buffer.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = &image.Pixels[static_cast<std::size_t>(height - 1 - y) * width * 4];
    png_read_image(png, rows.data());
    for (std::size_t i = 3; i < image.Pixels.size(); i += 4)
        image.Pixels[i] = 255;
    return DecodeStatus::Ok;
}
} // namespace

DecodeStatus DecodePNG(const std::uint8_t* data, std::size_t size, PixelImage& image) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return DecodeStatus::Undecodable;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, IgnoreWarning);
    if (!png) return DecodeStatus::Undecodable;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return DecodeStatus::Undecodable;
    }
    MemoryReader reader{data, size, 0};
    std::vector<png_bytep> rows;
    PixelImage decoded;
    const DecodeStatus status = Decode(png, info, reader, decoded, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (status == DecodeStatus::Ok) image = std::move(decoded);
    return status;
}
