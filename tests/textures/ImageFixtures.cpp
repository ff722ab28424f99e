// Writers for the test pictures, through the same libraries the engine reads with.
#include "ImageFixtures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <gif_lib.h>
#include <jpeglib.h>
#include <map>
#include <png.h>
#include <stdexcept>

// Turns in-memory pixel grids into the bytes of BMP, PNG, GIF, JPEG and TGA files. A Picture keeps
// four bytes a pixel, and the writers read it through At, which packs them as 0xRRGGBBAA, then
// pick out the channels in the order their format stores. BMP and TGA are laid out by hand, while
// the other three go through libpng, giflib and libjpeg with memory as the destination. Palette
// output depends on PaletteOf and IndexOf sharing one colour list, since a colour's place in it is
// its index. The writers return strings, and WriteFile puts them on disk.
Picture::Picture(int width, int height, std::uint32_t fill)
    : Width(width), Height(height), Rgba(static_cast<size_t>(width * height * 4)) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Set(x, y, fill);
}

void Picture::Set(int x, int y, std::uint32_t rgba) {
    // The caller keeps x and y inside the picture. In a picture 8 wide, (1, 2) starts at byte (2 *
    // 8 + 1) * 4 = 68.
    std::uint8_t* p = &Rgba[static_cast<size_t>((y * Width + x) * 4)];
    p[0] = rgba >> 24;
    p[1] = (rgba >> 16) & 0xFF;
    p[2] = (rgba >> 8) & 0xFF;
    p[3] = rgba & 0xFF;
}

std::uint32_t Picture::At(int x, int y) const {
    const std::uint8_t* p = &Rgba[static_cast<size_t>((y * Width + x) * 4)];
    // The cast comes before the shift because a byte promotes to signed int, where 0xFF << 24 does
    // not fit. The other three shifts stay within int.
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

Picture RedOverBlue(int width, int height) {
    // Blue covers everything first, so an odd height gives the extra row to blue: of 5 rows, 0 and
    // 1 turn red and 2 to 4 stay blue.
    Picture picture(width, height, Blue);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width; ++x)
            picture.Set(x, y, Red);
    return picture;
}

namespace {
// Low byte first, one byte at a time, so the result does not depend on the host's byte order:
// 0x0102 becomes 02 01.
void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
} // namespace

namespace {
// The picture's colours in the order met, as 0xRRGGBB; throws past `limit`.
std::vector<std::uint32_t> PaletteOf(const Picture& picture, std::size_t limit) {
    std::vector<std::uint32_t> colours;
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            // Dropping alpha makes pixels that differ only in transparency share an entry:
            // 0xFF0000FF and 0xFF000080 both become 0xFF0000.
            const std::uint32_t c = picture.At(x, y) >> 8;
            if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
        }
    if (colours.size() > limit) throw std::runtime_error("too many colours for the palette");
    return colours;
}

// The colour must be in the list, and alpha is ignored as in PaletteOf. A list of at most 256
// entries keeps the index within a byte.
std::uint8_t IndexOf(const std::vector<std::uint32_t>& colours, std::uint32_t rgba) {
    return static_cast<std::uint8_t>(std::find(colours.begin(), colours.end(), rgba >> 8) - colours.begin());
}

// One row of 8-bit indices as RLE8: runs of two or more equal pixels, literal stretches of
// three or more (padded to a whole word), single pixels as runs of one.
std::string Rle8Row(const std::vector<std::uint8_t>& row) {
    std::string out;
    for (std::size_t i = 0; i < row.size();) {
        // The run length is stored in one byte, hence the cap of 255; a longer run continues in
        // the next packet.
        std::size_t run = 1;
        while (i + run < row.size() && run < 255 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            out += static_cast<char>(run);
            out += static_cast<char>(row[i]);
            i += run;
            continue;
        }
        // A literal stretch grows until the next two pixels are equal, since those are better left
        // to a run. The last pixel has no successor and is taken in. For 1 2 3 4 4 the stretch
        // stops at three, giving 00 03 01 02 03 00, then the run 02 04.
        std::size_t literal = 1;
        while (i + literal < row.size() && literal < 255 &&
               (i + literal + 1 >= row.size() || row[i + literal] != row[i + literal + 1]))
            ++literal;
        // After a zero byte, the counts 0, 1 and 2 are RLE8 escapes for end of row, end of bitmap
        // and a position jump, so a short stretch cannot be written as a literal. One pixel goes
        // out as a run and the scan starts again at the next.
        if (literal < 3) {
            out += '\x01';
            out += static_cast<char>(row[i]);
            ++i;
            continue;
        }
        out += '\0';
        out += static_cast<char>(literal);
        for (std::size_t k = 0; k < literal; ++k)
            out += static_cast<char>(row[i + k]);
        if (literal % 2) out += '\0';
        i += literal;
    }
    out += std::string("\0\0", 2); // end of the row
    return out;
}
} // namespace

std::string WriteBMP(const Picture& picture, const BmpOptions& options) {
    // Run-length coding exists here only for 8-bit indices, so Rle8 overrides whatever Depth says.
    const int depth = options.Rle8 ? 8 : options.Depth;
    const std::vector<std::uint32_t> colours =
        depth == 8 ? PaletteOf(picture, 256) : std::vector<std::uint32_t>();
    // The header's length also tells a reader its kind: 12 bytes for the core form, 108 for the
    // one that carries channel masks, 40 for the plain one.
    const std::uint32_t headerSize = options.Core ? 12 : depth == 32 ? 108 : 40;
    const std::uint32_t paletteSize = static_cast<std::uint32_t>(colours.size() * (options.Core ? 3 : 4));
    // The file header takes 14 bytes. Two colours at 8 bits with the plain header put the pixels
    // at 14 + 40 + 2 * 4 = 62.
    const std::uint32_t dataOffset = 14 + headerSize + paletteSize;

    std::string pixels;
    // BMP rows are padded to a multiple of four bytes: 3 pixels at 24 bits are 9 bytes, and (9 +
    // 3) & ~3 gives 12.
    const int rowBytes = (picture.Width * depth / 8 + 3) & ~3;
    for (int i = 0; i < picture.Height; ++i) {
        const int y = options.TopDown ? i : picture.Height - 1 - i;
        std::vector<std::uint8_t> indices;
        std::string row;
        for (int x = 0; x < picture.Width; ++x) {
            const std::uint32_t c = picture.At(x, y);
            if (depth == 8) {
                indices.push_back(IndexOf(colours, c));
                row += static_cast<char>(indices.back());
                continue;
            }
            // BMP stores blue, green, red and then alpha, the reverse of the order in a Picture.
            row += static_cast<char>((c >> 8) & 0xFF);
            row += static_cast<char>((c >> 16) & 0xFF);
            row += static_cast<char>(c >> 24);
            if (depth == 32) row += static_cast<char>(c & 0xFF);
        }
        // Encoded rows get no padding to rowBytes; each ends with its own marker from Rle8Row.
        if (options.Rle8) {
            pixels += Rle8Row(indices);
        } else {
            row.resize(static_cast<size_t>(rowBytes), '\0');
            pixels += row;
        }
    }
    if (options.Rle8) pixels += std::string("\0\x01", 2); // end of the bitmap

    std::string out = "BM";
    Put32(out, dataOffset + static_cast<std::uint32_t>(pixels.size()));
    Put32(out, 0);
    Put32(out, dataOffset);
    Put32(out, headerSize);
    if (options.Core) {
        // The core header's height is an unsigned 16-bit field, so a negative height cannot be
        // expressed.
        if (options.TopDown) throw std::runtime_error("the core header has no top-down form");
        Put16(out, static_cast<unsigned>(picture.Width));
        Put16(out, static_cast<unsigned>(picture.Height));
        Put16(out, 1);
        Put16(out, static_cast<unsigned>(depth));
    } else {
        Put32(out, static_cast<std::uint32_t>(picture.Width));
        // The negative height goes out in two's complement: -8 becomes 0xFFFFFFF8.
        Put32(out, static_cast<std::uint32_t>(options.TopDown ? -picture.Height : picture.Height));
        Put16(out, 1);
        Put16(out, static_cast<unsigned>(depth));
        Put32(out, options.Rle8 ? 1 : depth == 32 ? 3 : 0); // BI_RLE8, BI_BITFIELDS, BI_RGB
        Put32(out, static_cast<std::uint32_t>(pixels.size()));
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, static_cast<std::uint32_t>(colours.size()));
        Put32(out, 0);
        if (depth == 32) {
            // Red, green, blue, alpha is the order the header expects. The masks match the pixel
            // bytes above when these are read as a little-endian word.
            for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
                Put32(out, mask);
            Put32(out, 0x73524742); // 'sRGB'
            // These 48 bytes complete the promised 108: 40 for the common fields, 16 for the
            // masks, 4 for the colour space.
            out.append(48, '\0');   // end points and gamma, unused with sRGB
        }
    }
    // Palette entries are blue, green, red, with a zero fourth byte except in the core form. That
    // matches the 3 or 4 bytes counted in paletteSize.
    for (std::uint32_t c : colours) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
        out += static_cast<char>(c >> 16);
        if (!options.Core) out += '\0';
    }
    return out + pixels;
}

namespace {
// libpng calls this whenever it has bytes ready, possibly many times for one picture. The io
// pointer is the string given to png_set_write_fn.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
// A string needs no flushing, but a null pointer would make libpng use its default flush, which
// takes the io pointer for a FILE.
void NoFlush(png_structp) {}
} // namespace

std::string WritePNG(const Picture& picture, const PngOptions& options) {
    const int w = picture.Width, h = picture.Height, depth = options.Depth;
    const int colourType = static_cast<int>(options.Colour);
    const std::vector<std::uint32_t> colours = options.Colour == PngColour::Palette
                                                   ? PaletteOf(picture, std::size_t{1} << depth)
                                                   : std::vector<std::uint32_t>();
    // The largest grey sample: 1, 3 or 15 at 1, 2 or 4 bits, and 255 at 8 and 16 bits, where the
    // 8-bit value is kept.
    const int greyMax = (1 << (depth < 8 ? depth : 8)) - 1;
    std::vector<std::vector<std::uint8_t>> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        auto& row = rows[static_cast<size_t>(y)];
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = picture.At(x, y);
            const std::uint8_t r = c >> 24, g = (c >> 16) & 0xFF, b = (c >> 8) & 0xFF, a = c & 0xFF;
            // 16-bit samples: the 8-bit value, then a low byte a reader must drop.
            const auto put = [&](std::uint8_t v) {
                row.push_back(v);
                if (depth == 16) row.push_back(0x7F);
            };
            switch (options.Colour) {
            case PngColour::Palette:
                row.push_back(IndexOf(colours, c));
                break;
            case PngColour::Grey:
            case PngColour::GreyAlpha:
                // Only greys with an exact sample pass. At 2 bits, 85 * 3 = 255 leaves no
                // remainder and gives sample 1, while 128 * 3 = 384 leaves 129 and throws.
                if (r * greyMax % 255 != 0) throw std::runtime_error("grey not exact at this depth");
                if (depth < 8)
                    row.push_back(static_cast<std::uint8_t>(r * greyMax / 255));
                else
                    put(r);
                if (options.Colour == PngColour::GreyAlpha) put(a);
                break;
            case PngColour::Rgb:
            case PngColour::Rgba:
                // The comma operator evaluates left to right, so the samples land in the row as
                // red, green, blue.
                put(r), put(g), put(b);
                if (options.Colour == PngColour::Rgba) put(a);
                break;
            }
        }
    }

    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng does not return from an error but jumps back here, where setjmp then yields non-zero
    // and the failure becomes an exception.
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png writer failed");
    png_set_write_fn(png, &out, AppendToString, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, colourType,
                 options.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (options.Colour == PngColour::Palette) {
        std::vector<png_color> entries;
        std::vector<png_byte> alphas;
        for (std::uint32_t c : colours)
            entries.push_back(
                {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
        // The alpha of each colour's first pixel.
        for (std::uint32_t c : colours)
            for (int i = 0; i < w * h; ++i)
                if (picture.At(i % w, i / w) >> 8 == c) {
                    // The colours were gathered from this same picture, so a match is found for
                    // each and the alphas line up with the palette entries. The cast keeps the low
                    // byte, the alpha.
                    alphas.push_back(static_cast<png_byte>(picture.At(i % w, i / w)));
                    break;
                }
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
        if (options.Transparency)
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    // libpng is given pointers into rows, not copies, so both vectors must stay alive and
    // unresized until png_write_png returns.
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_set_rows(png, info, pointers.data());
    // One byte a sample below 8 bits, packed by the writer.
    png_write_png(png, info, depth < 8 ? PNG_TRANSFORM_PACKING : PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string WritePNG(const Picture& picture, PngKind kind) {
    switch (kind) {
    case PngKind::Rgba:
        return WritePNG(picture, PngOptions{PngColour::Rgba, 8});
    case PngKind::Rgb:
        return WritePNG(picture, PngOptions{PngColour::Rgb, 8});
    case PngKind::Palette:
        return WritePNG(picture, PngOptions{PngColour::Palette, 8});
    case PngKind::PaletteWithTransparency:
        // The values fill PngOptions by position: colour, depth, interlaced, transparency.
        // Reordering its members would change these presets.
        return WritePNG(picture, PngOptions{PngColour::Palette, 8, false, true});
    case PngKind::Grey:
        return WritePNG(picture, PngOptions{PngColour::Grey, 8});
    case PngKind::Grey16:
        return WritePNG(picture, PngOptions{PngColour::Grey, 16});
    case PngKind::Interlaced:
        return WritePNG(picture, PngOptions{PngColour::Rgba, 8, true});
    }
    // Reached only with a value outside the enumerators, since each of them returns above.
    throw std::runtime_error("unknown png kind");
}

namespace {
// UserData is the string handed to EGifOpen. Returning the full length tells giflib the write
// succeeded; a smaller count would be taken as an error.
int AppendGif(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return length;
}
} // namespace

namespace {
// giflib accepts only table sizes that are powers of two, so the list is filled up with black: 5
// colours become 8, and fewer than 4 become 4. The caller frees the map with GifFreeMapObject.
ColorMapObject* MakeMap(std::vector<GifColorType> colours) {
    int size = 4;
    while (size < static_cast<int>(colours.size()))
        size *= 2;
    colours.resize(static_cast<size_t>(size), GifColorType{0, 0, 0});
    return GifMakeMapObject(size, colours.data());
}

GifColorType GifColour(std::uint32_t rgb) {
    return {static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
            static_cast<GifByteType>(rgb)};
}

void PutFrame(GifFileType* gif, int left, int top, int width, int height, bool interlaced,
              ColorMapObject* local, const std::function<GifPixelType(int x, int y)>& index) {
    // The descriptor opens the image, and exactly `height` lines must follow it. Without a local
    // table the indices refer to the global one.
    EGifPutImageDesc(gif, left, top, width, height, interlaced, local);
    std::vector<int> order;
    if (interlaced) {
        // giflib writes lines in the order given, so interlacing is done here by visiting the rows
        // in four passes. For 8 rows the order is 0, 4, 2, 6, 1, 3, 5, 7.
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < height; y += step[pass])
                order.push_back(y);
    } else {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
    }
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y : order) {
        for (int x = 0; x < width; ++x)
            line[static_cast<size_t>(x)] = index(x, y);
        EGifPutLine(gif, line.data(), width);
    }
}
} // namespace

std::string WriteGIF(const Picture& picture, const GifOptions& options) {
    // FrameWidth alone decides: when it is 0, FrameHeight is ignored as well. A given rectangle
    // must lie inside the picture, because the copy below reads each of its pixels.
    const int frameWidth = options.FrameWidth > 0 ? options.FrameWidth : picture.Width;
    const int frameHeight = options.FrameWidth > 0 ? options.FrameHeight : picture.Height;
    Picture frame(frameWidth, frameHeight);
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            frame.Set(x, y, picture.At(options.Left + x, options.Top + y));
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            const bool inFrame = x >= options.Left && x < options.Left + frameWidth && y >= options.Top &&
                                 y < options.Top + frameHeight;
            // Setting the low byte on both sides leaves alpha out of the comparison.
            if (!inFrame && (picture.At(x, y) | 0xFF) != (options.Background | 0xFF))
                throw std::runtime_error("the picture outside the frame must be the background");
        }
    const std::vector<std::uint32_t> frameColours = PaletteOf(frame, 256);
    std::vector<GifColorType> frameTable, globalTable;
    for (std::uint32_t c : frameColours)
        frameTable.push_back(GifColour(c));
    // A local table leaves the global one with the background and colours the frame never uses,
    // so a reader taking the wrong table shows other colours.
    int backgroundIndex = 0;
    if (options.LocalPalette) {
        globalTable = {GifColour(0x123456), GifColour(options.Background >> 8), GifColour(0xFEDCBA),
                       GifColour(0x010101)};
        backgroundIndex = 1;
    } else {
        globalTable = frameTable;
        // If the frame lacks the background colour, the search ends at the list's size, which is
        // exactly where the colour is then appended: with two frame colours, index 2.
        const auto found = std::find(frameColours.begin(), frameColours.end(), options.Background >> 8);
        backgroundIndex = static_cast<int>(found - frameColours.begin());
        if (found == frameColours.end()) globalTable.push_back(GifColour(options.Background >> 8));
    }
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGif, &error);
    if (!gif) throw std::runtime_error("gif writer failed");
    ColorMapObject* global = MakeMap(globalTable);
    ColorMapObject* local = options.LocalPalette ? MakeMap(frameTable) : nullptr;
    // Must come before the screen descriptor, because the signature is written with it. The
    // graphics control block below belongs to the 89a version.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, picture.Width, picture.Height, 8, backgroundIndex, global);
    if (options.TransparentIndex >= 0) {
        // The first byte flags a transparent index, the next two are a zero delay, and the last is
        // the index. The block applies to the image that follows it.
        GifByteType control[4] = {0x01, 0, 0, static_cast<GifByteType>(options.TransparentIndex)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    // Indices count in frameColours, which is the start of the global table or the whole local
    // one, so the same index serves both cases.
    PutFrame(gif, options.Left, options.Top, frameWidth, frameHeight, options.Interlaced, local,
             [&](int x, int y) { return IndexOf(frameColours, frame.At(x, y)); });
    if (options.SecondFrame) {
        std::vector<GifColorType> white = {GifColour(0xFFFFFF)};
        ColorMapObject* whiteMap = MakeMap(white);
        PutFrame(gif, 0, 0, picture.Width, picture.Height, false, whiteMap,
                 [](int, int) { return GifPixelType{0}; });
        GifFreeMapObject(whiteMap);
    }
    // Closing writes the trailer, so `out` is complete only after this. The maps made here are
    // still the caller's to free, as giflib keeps its own copies.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    if (local) GifFreeMapObject(local);
    return out;
}

std::string WriteGIF(const Picture& picture, bool interlaced, int transparentIndex) {
    GifOptions options;
    options.Interlaced = interlaced;
    options.TransparentIndex = transparentIndex;
    // The background is the top-left pixel, so it is in the palette without an extra entry; the
    // frame is the whole screen here.
    options.Background = picture.At(0, 0);
    return WriteGIF(picture, options);
}

std::string WriteJPG(const Picture& picture, JpegKind kind) {
    const bool grey = kind == JpegKind::Grey, cmyk = kind == JpegKind::Cmyk;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer itself, starting from null, and leaves its release to
    // the caller.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.Width);
    info.image_height = static_cast<JDIMENSION>(picture.Height);
    // Component count and colour space must be set before jpeg_set_defaults, which derives the
    // file's colour space from them. Quality and progression adjust those defaults and so come
    // after.
    info.input_components = grey ? 1 : cmyk ? 4 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    if (kind == JpegKind::Progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row;
    for (int y = 0; y < picture.Height; ++y) {
        row.clear();
        for (int x = 0; x < picture.Width; ++x) {
            const std::uint32_t c = picture.At(x, y);
            // Grey takes the red channel. For CMYK, pure red 0xFF0000FF gives the inks 0, 255,
            // 255, 0.
            if (grey)
                row.push_back(c >> 24);
            else if (cmyk) // no black, so the inks are the colour's complements
                row.insert(row.end(),
                           {std::uint8_t(~c >> 24), std::uint8_t(~c >> 16), std::uint8_t(~c >> 8), 0});
            else
                row.insert(row.end(), {std::uint8_t(c >> 24), std::uint8_t(c >> 16), std::uint8_t(c >> 8)});
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    // Finishing flushes the last data and stores the final buffer address and size, so both are
    // read only afterwards.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string WriteTGA(const Picture& picture, const TgaOptions& options) {
    // Header bytes not set below stay zero, which means no ID field and a bottom-left origin.
    // Type, depth and map type are taken as given, so headers that a reader refuses can be made
    // too.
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
            // Cuts or pads the pixel to the stated depth: 8 bits keep only blue, 16 bits keep the
            // blue and green bytes.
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
            // A run packet has the high bit set and the count less one below it: 1 pixel gives
            // 128, 128 pixels give 255. Runs may cross row ends, since the pixels form one flat
            // list.
            out += static_cast<char>(127 + count);
            out += pixels[i];
        } else {
            count = std::min<size_t>(128, pixels.size() - i);
            // A raw packet's header is the count less one, 0 to 127, leaving the high bit clear.
            out += static_cast<char>(count - 1);
            for (size_t k = 0; k < count; ++k)
                out += pixels[i + k];
        }
        i += count;
    }
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // Binary mode prevents newline translation inside picture data. The folder must exist already,
    // as opening a file does not create it.
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one check covers opening and
    // writing.
    if (!file) throw std::runtime_error("cannot write " + path);
}
