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

std::string WriteBMP(const Picture& picture); // 24-bit, stored bottom-up
enum class PngKind { Rgba, Rgb, Palette, PaletteWithTransparency, Grey, Grey16, Interlaced };
std::string WritePNG(const Picture& picture, PngKind kind);
// `transparentIndex` >= 0 adds a graphics control block marking that palette index transparent.
std::string WriteGIF(const Picture& picture, bool interlaced = false, int transparentIndex = -1);
std::string WriteJPG(const Picture& picture, bool grey = false);

struct TgaOptions {
    std::uint8_t ImageType = 2;
    std::uint8_t Depth = 24;
    std::uint8_t ColourMapType = 0;
    bool AllRuns = false; // type 10: runs of up to 128 equal pixels; otherwise raw packets
};
// Rows in file order bottom row first, the usual TGA origin.
std::string WriteTGA(const Picture& picture, const TgaOptions& options);

void WriteFile(const std::string& path, const std::string& bytes);
