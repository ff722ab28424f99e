// Writers for the test pictures, through the same libraries the engine reads with.
#include "ImageFixtures.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gif_lib.h>
#include <jpeglib.h>
#include <map>
#include <png.h>
#include <stdexcept>

Picture::Picture(int width, int height, std::uint32_t fill)
    : Width(width), Height(height), Rgba(static_cast<size_t>(width * height * 4)) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Set(x, y, fill);
}

void Picture::Set(int x, int y, std::uint32_t rgba) {
    std::uint8_t* p = &Rgba[static_cast<size_t>((y * Width + x) * 4)];
    p[0] = rgba >> 24;
    p[1] = (rgba >> 16) & 0xFF;
    p[2] = (rgba >> 8) & 0xFF;
    p[3] = rgba & 0xFF;
}

std::uint32_t Picture::At(int x, int y) const {
    const std::uint8_t* p = &Rgba[static_cast<size_t>((y * Width + x) * 4)];
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

Picture RedOverBlue(int width, int height) {
    Picture picture(width, height, Blue);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width; ++x)
            picture.Set(x, y, Red);
    return picture;
}

namespace {
void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
} // namespace

std::string WriteBMP(const Picture& picture) {
    const int rowBytes = (picture.Width * 3 + 3) & ~3;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(rowBytes * picture.Height);
    std::string out = "BM";
    Put32(out, 54 + dataSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(picture.Width));
    Put32(out, static_cast<std::uint32_t>(picture.Height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, dataSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = picture.Height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < picture.Width; ++x) {
            const std::uint32_t c = picture.At(x, y);
            row += static_cast<char>((c >> 8) & 0xFF);
            row += static_cast<char>((c >> 16) & 0xFF);
            row += static_cast<char>(c >> 24);
        }
        row.resize(static_cast<size_t>(rowBytes), '\0');
        out += row;
    }
    return out;
}

namespace {
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
void NoFlush(png_structp) {}
} // namespace

std::string WritePNG(const Picture& picture, PngKind kind) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png writer failed");
    png_set_write_fn(png, &out, AppendToString, NoFlush);
    const int w = picture.Width, h = picture.Height;
    std::vector<std::vector<std::uint8_t>> rows(static_cast<size_t>(h));
    std::map<std::uint32_t, int> palette;
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA, depth = 8;
    switch (kind) {
    case PngKind::Rgba:
    case PngKind::Interlaced:
        colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        break;
    case PngKind::Rgb:
        colourType = PNG_COLOR_TYPE_RGB;
        break;
    case PngKind::Palette:
    case PngKind::PaletteWithTransparency:
        colourType = PNG_COLOR_TYPE_PALETTE;
        break;
    case PngKind::Grey:
        colourType = PNG_COLOR_TYPE_GRAY;
        break;
    case PngKind::Grey16:
        colourType = PNG_COLOR_TYPE_GRAY, depth = 16;
        break;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, colourType,
                 kind == PngKind::Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> colours;
        std::vector<png_byte> alphas;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t c = picture.At(x, y);
                if (palette.count(c)) continue;
                palette[c] = static_cast<int>(colours.size());
                colours.push_back({static_cast<png_byte>(c >> 24), static_cast<png_byte>(c >> 16),
                                   static_cast<png_byte>(c >> 8)});
                alphas.push_back(static_cast<png_byte>(c));
            }
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        if (kind == PngKind::PaletteWithTransparency)
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    for (int y = 0; y < h; ++y) {
        auto& row = rows[static_cast<size_t>(y)];
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = picture.At(x, y);
            const std::uint8_t r = c >> 24, g = (c >> 16) & 0xFF, b = (c >> 8) & 0xFF, a = c & 0xFF;
            switch (colourType) {
            case PNG_COLOR_TYPE_RGB_ALPHA:
                row.insert(row.end(), {r, g, b, a});
                break;
            case PNG_COLOR_TYPE_RGB:
                row.insert(row.end(), {r, g, b});
                break;
            case PNG_COLOR_TYPE_PALETTE:
                row.push_back(static_cast<std::uint8_t>(palette[c]));
                break;
            default: // grey from the red channel; 16-bit big-endian with a low byte that must be dropped
                row.push_back(r);
                if (depth == 16) row.push_back(0x7F);
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {
int AppendGif(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return length;
}
} // namespace

std::string WriteGIF(const Picture& picture, bool interlaced, int transparentIndex) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGif, &error);
    if (!gif) throw std::runtime_error("gif writer failed");
    std::map<std::uint32_t, int> palette;
    std::vector<GifColorType> colours;
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            const std::uint32_t c = picture.At(x, y) | 0xFF;
            if (palette.count(c)) continue;
            palette[c] = static_cast<int>(colours.size());
            colours.push_back({static_cast<GifByteType>(c >> 24), static_cast<GifByteType>(c >> 16),
                               static_cast<GifByteType>(c >> 8)});
        }
    while (colours.size() < 4)
        colours.push_back({0, 0, 0});
    int size = 4;
    while (size < static_cast<int>(colours.size()))
        size *= 2;
    colours.resize(static_cast<size_t>(size));
    ColorMapObject* map = GifMakeMapObject(size, colours.data());
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, picture.Width, picture.Height, 8, 0, map);
    if (transparentIndex >= 0) {
        GifByteType control[4] = {0x01, 0, 0, static_cast<GifByteType>(transparentIndex)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, 0, 0, picture.Width, picture.Height, interlaced, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(picture.Width));
    std::vector<int> order;
    if (interlaced) {
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < picture.Height; y += step[pass])
                order.push_back(y);
    } else {
        for (int y = 0; y < picture.Height; ++y)
            order.push_back(y);
    }
    for (int y : order) {
        for (int x = 0; x < picture.Width; ++x)
            line[static_cast<size_t>(x)] = static_cast<GifPixelType>(palette[picture.At(x, y) | 0xFF]);
        EGifPutLine(gif, line.data(), picture.Width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

std::string WriteJPG(const Picture& picture, bool grey) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.Width);
    info.image_height = static_cast<JDIMENSION>(picture.Height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row;
    for (int y = 0; y < picture.Height; ++y) {
        row.clear();
        for (int x = 0; x < picture.Width; ++x) {
            const std::uint32_t c = picture.At(x, y);
            if (grey)
                row.push_back(c >> 24);
            else
                row.insert(row.end(), {std::uint8_t(c >> 24), std::uint8_t(c >> 16), std::uint8_t(c >> 8)});
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string WriteTGA(const Picture& picture, const TgaOptions& options) {
    std::string out(18, '\0');
    out[1] = static_cast<char>(options.ColourMapType);
    out[2] = static_cast<char>(options.ImageType);
    out[12] = static_cast<char>(picture.Width & 0xFF);
    out[13] = static_cast<char>(picture.Width >> 8);
    out[14] = static_cast<char>(picture.Height & 0xFF);
    out[15] = static_cast<char>(picture.Height >> 8);
    out[16] = static_cast<char>(options.Depth);
    const int bytes = options.Depth / 8;
    std::vector<std::string> pixels;
    for (int y = picture.Height - 1; y >= 0; --y)
        for (int x = 0; x < picture.Width; ++x) {
            const std::uint32_t c = picture.At(x, y);
            std::string p;
            p += static_cast<char>((c >> 8) & 0xFF);
            p += static_cast<char>((c >> 16) & 0xFF);
            p += static_cast<char>(c >> 24);
            if (bytes == 4) p += static_cast<char>(c & 0xFF);
            p.resize(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
            pixels.push_back(p);
        }
    if (options.ImageType != 10) {
        for (const auto& p : pixels)
            out += p;
        return out;
    }
    for (size_t i = 0; i < pixels.size();) {
        size_t count = 1;
        if (options.AllRuns) {
            while (i + count < pixels.size() && count < 128 && pixels[i + count] == pixels[i])
                ++count;
            out += static_cast<char>(127 + count);
            out += pixels[i];
        } else {
            count = std::min<size_t>(128, pixels.size() - i);
            out += static_cast<char>(count - 1);
            for (size_t k = 0; k < count; ++k)
                out += pixels[i + k];
        }
        i += count;
    }
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}
