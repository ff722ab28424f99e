// Pixel buffers of the generator and the writers that turn them into the image files the engine
// reads: BMP and TGA by our own code, PNG, JPEG and GIF through their reference encoders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Pixel {
    std::uint8_t R = 0, G = 0, B = 0, A = 255;
};

inline bool operator==(Pixel a, Pixel b) {
    return a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A;
}

// Row 0 is the top row, as every picture file but BMP and TGA stores it.
struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<Pixel> Pixels;

    Image() = default;
    Image(int width, int height, Pixel fill = {});
    Pixel& At(int x, int y) { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
    Pixel At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

// Each writer returns false and fills `error` when the file cannot be written.
bool WriteBMP(const std::string& path, const Image& image, std::string& error);
// 24-bit or 32-bit true colour, bottom row first; `runLength` picks image type 10 over 2.
bool WriteTGA(const std::string& path, const Image& image, int bits, bool runLength, std::string& error);
bool WritePNG(const std::string& path, const Image& image, bool withAlpha, std::string& error);
// The same PNG as bytes in memory; false with `error` when the encoder fails.
bool EncodePNG(const Image& image, bool withAlpha, std::string& encoded, std::string& error);
// 4:4:4 sampling, so blocks of one flat colour decode to exactly one colour.
bool WriteJPEG(const std::string& path, const Image& image, int quality, std::string& error);
// The image must hold at most 256 distinct colours; they become the palette in first-seen order.
bool WriteGIF(const std::string& path, const Image& image, std::string& error);
