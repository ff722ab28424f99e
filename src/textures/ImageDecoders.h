// Image decoders: file bytes in memory to pixels, with no OpenGL context needed, so the data
// checker and the fuzz targets run them headless. The texture readers put a GL step on top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Refused before anything is allocated: a hostile header must not take the machine's memory.
constexpr std::uint32_t MaxImageSide = 16384;
constexpr std::uint64_t MaxImagePixels = 4096ull * 4096ull;

struct PixelImage {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    int BytesPerPixel = 4; // 4: red, green, blue, alpha; 3 (24-bit TGA only): red, green, blue
    // Tightly packed rows, the bottom row of the picture first, each row left to right.
    std::vector<std::uint8_t> Pixels;
};

enum class ImageFormat { None, BMP, JPG, TGA, PNG, GIF };

// The reader for `path`, chosen by its last four characters in any case (".BMP", ".JPG",
// ".TGA", ".PNG", ".GIF"); None for anything else, ".jpeg" and paths under four characters
// included.
ImageFormat FormatOfPath(std::string_view path);

enum class DecodeStatus {
    Ok,
    Undecodable,      // not this format, corrupt or cut short
    BadSize,          // zero size, or beyond MaxImageSide / MaxImagePixels
    TgaNotTrueColour, // image type other than 2 and 10
    TgaColourMapped,  // colour-map type other than 0
    TgaDepth,         // pixel depth other than 24 and 32
};

// True when a width x height image passes the size limits.
bool ImageSizeAllowed(std::uint64_t width, std::uint64_t height);

// BMP, PNG, GIF and JPEG give 4-byte pixels with alpha 255 whatever the file holds: a PNG's
// alpha and transparency and a GIF's transparent colour are dropped, every pixel shows the
// colour the file stores for it. Grey, palette and 16-bit images come out as 8-bit colour.
DecodeStatus DecodeBMP(const std::uint8_t* data, std::size_t size, PixelImage& image);
DecodeStatus DecodePNG(const std::uint8_t* data, std::size_t size, PixelImage& image);
// The first frame, placed on the GIF's screen; screen area the frame leaves uncovered takes
// the screen's background colour (black without a global colour table).
DecodeStatus DecodeGIF(const std::uint8_t* data, std::size_t size, PixelImage& image);
DecodeStatus DecodeJPG(const std::uint8_t* data, std::size_t size, PixelImage& image);
// Types 2 (raw) and 10 (run-length), 24 or 32 bits: 3-byte or 4-byte pixels, a 32-bit file's
// alpha kept. Rows are taken in file order, the first becoming the bottom row, whatever the
// descriptor byte says. The checks come in this order: type, colour map, depth, size, data.
// A run or raw packet that would pass the last pixel is clipped to it; data that end before
// the last pixel is Undecodable.
DecodeStatus DecodeTGA(const std::uint8_t* data, std::size_t size, PixelImage& image);

// Everything that differs between the image readers, one entry per format: the only place that
// dispatches on the format.
struct ImageReaderInfo {
    const char* Extension; // as matched, in any case, against a path's last four characters
    ImageFormat Format;
    const char* Name;    // as the checker counts pictures
    const char* Caption; // of the reader's failure box
    DecodeStatus (*Decode)(const std::uint8_t* data, std::size_t size, PixelImage& image);
    bool KeepsFileAlpha;    // the colour key is never applied: the file's own alpha stands
    bool OpaqueUnlessKeyed; // the texture has no alpha channel unless the colour key makes one
};
// The entry for `format`; nullptr for ImageFormat::None.
const ImageReaderInfo* ReaderFor(ImageFormat format);

DecodeStatus DecodeImage(ImageFormat format, const std::uint8_t* data, std::size_t size, PixelImage& image);

// The ColorKey rule on 4-byte pixels: every pixel whose colour equals the bottom-left pixel's
// becomes fully transparent (that pixel included), every other fully opaque.
void ApplyColorKey(PixelImage& image);

// What a reader tells the user when `path` (as the data names it, Windows-1251) fails.
struct ReaderMessage {
    std::string Text; // UTF-8
    std::string Caption;
};
// `fileMissing`: the file could not be read at all.
ReaderMessage FailureMessage(ImageFormat format, DecodeStatus status, bool fileMissing,
                             std::string_view path);

// Reads the file that `path` (as the data names it, Windows-1251) names and decodes it with
// `format`'s reader. On failure returns false with the reader's own message in `failure`: the
// engine shows it in the reader's box, the checker prints it after the line that named the file.
// A file refused before decoding (not a regular file, over ImageFileCap) gets the reason after
// the reader's words: `Couldn't load PNG - "x.png": it is 200 MB, more than the 96 MB an image
// may be`.
bool ReadImageFile(ImageFormat format, std::string_view path, PixelImage& image, ReaderMessage& failure);
