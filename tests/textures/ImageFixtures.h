// Test pictures written in every format the engine reads, made here from plain pixel grids so
// no image comes from elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgba; // top row first, as one looks at the picture

    Picture(int width, int height, std::uint32_t fill = 0x000000FF);
    void Set(int x, int y, std::uint32_t rgba); // 0xRRGGBBAA, y from the top
    std::uint32_t At(int x, int y) const;
};

constexpr std::uint32_t Red = 0xFF0000FF, Blue = 0x0000FFFF, Green = 0x00FF00FF, Magenta = 0xFF00FFFF,
                        White = 0xFFFFFFFF;

// Top half red, bottom half blue: its bottom row (texture row t = 0) must come out blue.
Picture RedOverBlue(int width = 8, int height = 8);

struct BmpOptions {
    int Depth = 24;       // 8 (a palette of the picture's colours), 24 or 32 (with an alpha mask)
    bool TopDown = false; // a negative height: the top row stored first
    bool Core = false;    // the 12-byte OS/2 header, 3-byte palette entries
    bool Rle8 = false;    // 8-bit run-length rows: runs of equal pixels, literal stretches between
};
std::string WriteBMP(const Picture& picture, const BmpOptions& options = {});

// The colour type codes PNG itself uses.
enum class PngColour { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };
struct PngOptions {
    PngColour Colour = PngColour::Rgba;
    int Depth = 8; // 1, 2, 4, 8 or 16 as the colour type allows
    bool Interlaced = false;
    bool Transparency = false; // a palette's alphas in a tRNS chunk
};
// Grey samples come from the red channel; a grey below 8 bits must be a multiple of
// 255 / (2^depth - 1) and a palette must fit its depth, or the writer throws. 16-bit samples
// get the low byte 0x7F, which a reader keeping 8 bits must drop.
std::string WritePNG(const Picture& picture, const PngOptions& options);
enum class PngKind { Rgba, Rgb, Palette, PaletteWithTransparency, Grey, Grey16, Interlaced };
std::string WritePNG(const Picture& picture, PngKind kind);

struct GifOptions {
    bool Interlaced = false;
    int TransparentIndex = -1; // >= 0: a graphics control block marks that index transparent
    // The first frame's rectangle on the screen (the picture's size); 0 wide: the whole screen.
    // The picture outside it must be the background colour.
    int Left = 0, Top = 0, FrameWidth = 0, FrameHeight = 0;
    std::uint32_t Background = 0x000000FF; // the screen's background, from the global table
    bool LocalPalette = false; // the frame's colours in a table of its own; the global one differs
    bool SecondFrame = false;  // a white second frame over the whole screen, which must not show
};
std::string WriteGIF(const Picture& picture, const GifOptions& options);
std::string WriteGIF(const Picture& picture, bool interlaced = false, int transparentIndex = -1);

enum class JpegKind { Colour, Grey, Progressive, Cmyk };
std::string WriteJPG(const Picture& picture, JpegKind kind = JpegKind::Colour);

struct TgaOptions {
    std::uint8_t ImageType = 2;
    std::uint8_t Depth = 24;
    std::uint8_t ColourMapType = 0;
    bool AllRuns = false; // type 10: runs of up to 128 equal pixels; otherwise raw packets
};
// Rows in file order bottom row first, the usual TGA origin.
std::string WriteTGA(const Picture& picture, const TgaOptions& options);

void WriteFile(const std::string& path, const std::string& bytes);
