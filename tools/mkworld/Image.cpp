// Image file writers. BMP and TGA are simple enough to write by hand; the compressed formats go
// through libpng, libjpeg-turbo and giflib so the files are what any decoder expects. Every
// picture is encoded in memory and written whole through the atomic-file helper: a full disk or
// a file-size limit leaves no half picture, and the message names the file and the reason.
#include "mkworld/Image.h"

#include "common/AtomicFile.h"

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

Image::Image(int width, int height, Pixel fill)
    : Width(width), Height(height), Pixels(static_cast<std::size_t>(width) * height, fill) {}

namespace {

void PutLE16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void PutLE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back((v >> (8 * i)) & 0xFF);
}

bool WriteBytes(const std::string& path, std::string_view bytes, std::string& error) {
    return WriteFileAtomically(path, bytes, error);
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    return WriteBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      error);
}

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void FlushNothing(png_structp) {}

int AppendGif(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

} // namespace

bool WriteBMP(const std::string& path, const Image& image, std::string& error) {
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.Width) * 3 + 3) & ~3u;
    const std::uint32_t dataSize = rowBytes * image.Height;
    std::vector<std::uint8_t> out;
    out.reserve(54 + dataSize);
    out.push_back('B');
    out.push_back('M');
    PutLE32(out, 54 + dataSize);
    PutLE32(out, 0);
    PutLE32(out, 54);
    PutLE32(out, 40); // BITMAPINFOHEADER
    PutLE32(out, image.Width);
    PutLE32(out, image.Height); // positive: bottom row first
    PutLE16(out, 1);
    PutLE16(out, 24);
    PutLE32(out, 0); // uncompressed
    PutLE32(out, dataSize);
    PutLE32(out, 2835); // 72 dots per inch
    PutLE32(out, 2835);
    PutLE32(out, 0);
    PutLE32(out, 0);
    for (int y = image.Height - 1; y >= 0; --y) {
        std::size_t start = out.size();
        for (int x = 0; x < image.Width; ++x) {
            Pixel p = image.At(x, y);
            out.push_back(p.B);
            out.push_back(p.G);
            out.push_back(p.R);
        }
        out.resize(start + rowBytes, 0);
    }
    return WriteBytes(path, out, error);
}

bool WriteTGA(const std::string& path, const Image& image, int bits, bool runLength, std::string& error) {
    if (bits != 24 && bits != 32) {
        error = path + ": TGA depth must be 24 or 32";
        return false;
    }
    const int size = bits / 8;
    std::vector<std::uint8_t> out(18, 0);
    out[2] = runLength ? 10 : 2;
    out[12] = image.Width & 0xFF;
    out[13] = (image.Width >> 8) & 0xFF;
    out[14] = image.Height & 0xFF;
    out[15] = (image.Height >> 8) & 0xFF;
    out[16] = static_cast<std::uint8_t>(bits);
    out[17] = bits == 32 ? 8 : 0; // alpha bits; origin bottom-left, the order the rows follow

    // Pixels in file order: bottom row first, each blue, green, red (, alpha).
    std::vector<std::uint32_t> seq;
    seq.reserve(static_cast<std::size_t>(image.Width) * image.Height);
    for (int y = image.Height - 1; y >= 0; --y)
        for (int x = 0; x < image.Width; ++x) {
            Pixel p = image.At(x, y);
            seq.push_back(p.B | (p.G << 8) | (p.R << 16) | (static_cast<std::uint32_t>(p.A) << 24));
        }
    auto put = [&](std::uint32_t v) {
        for (int i = 0; i < size; ++i)
            out.push_back((v >> (8 * i)) & 0xFF);
    };
    if (!runLength) {
        for (std::uint32_t v : seq)
            put(v);
        return WriteBytes(path, out, error);
    }
    // Packets never span rows, which is what careful readers of the format assume.
    const std::size_t width = image.Width;
    for (std::size_t row = 0; row < seq.size(); row += width) {
        std::size_t i = row;
        const std::size_t end = row + width;
        while (i < end) {
            std::size_t run = 1;
            while (i + run < end && run < 128 && seq[i + run] == seq[i])
                ++run;
            if (run >= 2) {
                out.push_back(static_cast<std::uint8_t>(127 + run));
                put(seq[i]);
                i += run;
                continue;
            }
            std::size_t raw = 1;
            while (i + raw < end && raw < 128 && !(i + raw + 1 < end && seq[i + raw] == seq[i + raw + 1]))
                ++raw;
            out.push_back(static_cast<std::uint8_t>(raw - 1));
            for (std::size_t k = 0; k < raw; ++k)
                put(seq[i + k]);
            i += raw;
        }
    }
    return WriteBytes(path, out, error);
}

bool EncodePNG(const Image& image, bool withAlpha, std::string& encoded, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const int channels = withAlpha ? 4 : 3;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.Width) * channels);
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "PNG encoder failed";
        return false;
    }
    png_set_write_fn(png, &encoded, AppendPng, FlushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, image.Width, image.Height, 8,
                 withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            Pixel p = image.At(x, y);
            std::uint8_t* d = &row[static_cast<std::size_t>(x) * channels];
            d[0] = p.R;
            d[1] = p.G;
            d[2] = p.B;
            if (withAlpha) d[3] = p.A;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WritePNG(const std::string& path, const Image& image, bool withAlpha, std::string& error) {
    std::string encoded;
    if (!EncodePNG(image, withAlpha, encoded, error)) {
        error = path + ": " + error;
        return false;
    }
    return WriteBytes(path, encoded, error);
}

namespace {
struct JpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

[[noreturn]] void JpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->Jump, 1);
}
} // namespace

bool WriteJPEG(const std::string& path, const Image& image, int quality, std::string& error) {
    // libjpeg grows this buffer itself; it is ours to free, also after a failure.
    unsigned char* encoded = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo;
    JpegError jerr;
    cinfo.err = jpeg_std_error(&jerr.Manager);
    jerr.Manager.error_exit = JpegFail;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.Width) * 3);
    if (setjmp(jerr.Jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(encoded);
        error = path + ": JPEG encoder failed";
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &encoded, &size);
    cinfo.image_width = image.Width;
    cinfo.image_height = image.Height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_ISLOW; // the exact integer transform: the same bytes on every machine
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < image.Width; ++x) {
            Pixel p = image.At(x, y);
            row[x * 3] = p.R;
            row[x * 3 + 1] = p.G;
            row[x * 3 + 2] = p.B;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const bool written =
        WriteBytes(path, std::string_view(reinterpret_cast<const char*>(encoded), size), error);
    std::free(encoded);
    return written;
}

bool WriteGIF(const std::string& path, const Image& image, std::string& error) {
    std::map<std::uint32_t, int> index;
    std::vector<GifColorType> colours;
    std::vector<GifPixelType> indexed(image.Pixels.size());
    for (std::size_t i = 0; i < image.Pixels.size(); ++i) {
        Pixel p = image.Pixels[i];
        std::uint32_t key = p.R | (p.G << 8) | (p.B << 16);
        auto it = index.find(key);
        if (it == index.end()) {
            if (colours.size() == 256) {
                error = path + ": more than 256 colours for a GIF";
                return false;
            }
            it = index.emplace(key, static_cast<int>(colours.size())).first;
            colours.push_back(GifColorType{p.R, p.G, p.B});
        }
        indexed[i] = static_cast<GifPixelType>(it->second);
    }
    int bits = 1;
    while ((1u << bits) < colours.size())
        ++bits;
    colours.resize(std::size_t{1} << bits, GifColorType{0, 0, 0});

    int code = 0;
    std::string encoded;
    GifFileType* gif = EGifOpen(&encoded, AppendGif, &code);
    if (!gif) {
        error = path + ": GIF encoder failed: " + GifErrorString(code);
        return false;
    }
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    bool ok = map && EGifPutScreenDesc(gif, image.Width, image.Height, bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.Width, image.Height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.Height; ++y)
        ok = EGifPutLine(gif, &indexed[static_cast<std::size_t>(y) * image.Width], image.Width) == GIF_OK;
    GifFreeMapObject(map);
    if (!ok) error = path + ": GIF encoder failed: " + GifErrorString(gif->Error);
    if (EGifCloseFile(gif, &code) != GIF_OK && ok) {
        error = path + ": GIF encoder failed: " + GifErrorString(code);
        ok = false;
    }
    return ok && WriteBytes(path, encoded, error);
}
