#include "mkworld/Icon.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

std::uint8_t Channel(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

Pixel Mix(Pixel a, Pixel b, double t) {
    auto lerp = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * std::clamp(t, 0.0, 1.0)));
    };
    return {lerp(a.R, b.R), lerp(a.G, b.G), lerp(a.B, b.B), lerp(a.A, b.A)};
}

// One sample of the picture at (u, v) in [0, 1)^2, v downwards: a rounded tile whose upper part
// is sky, lower part a checkered floor in perspective, with a lit sphere standing on it.
Pixel Sample(double u, double v) {
    const double corner = 0.18;
    const double cx = std::clamp(u, corner, 1 - corner), cy = std::clamp(v, corner, 1 - corner);
    if (std::hypot(u - cx, v - cy) > corner) return {0, 0, 0, 0};
    const double horizon = 0.52;
    Pixel colour;
    if (v < horizon) {
        colour = Mix(Pixel{46, 92, 168}, Pixel{150, 196, 236}, v / horizon);
    } else {
        // Floor rows shrink towards the horizon; each tile of the checker is one unit deep.
        const double depth = 0.9 / (v - horizon + 0.02);
        const double across = (u - 0.5) * depth * 2.2;
        const bool dark =
            (static_cast<int>(std::floor(depth)) + static_cast<int>(std::floor(across))) % 2 == 0;
        const Pixel tile = dark ? Pixel{112, 84, 62} : Pixel{196, 168, 128};
        colour = Mix(tile, Pixel{150, 170, 190}, std::clamp((depth - 1.5) / 30, 0.0, 0.8));
    }
    // The sphere, lit from the upper left, with its shadow on the floor.
    const double sx = 0.5, sy = 0.56, radius = 0.25;
    const double shadow = std::hypot((u - sx) / 1.6, (v - (sy + radius * 0.95)) / 0.35);
    if (v > horizon && shadow < radius * 0.5) colour = Mix(colour, Pixel{20, 20, 30}, 0.5);
    const double dx = (u - sx) / radius, dy = (v - sy) / radius;
    const double rr = dx * dx + dy * dy;
    if (rr < 1) {
        const double dz = std::sqrt(1 - rr);
        const double light = std::max(0.0, (-dx * 0.5 - dy * 0.6 + dz * 0.62));
        const double highlight = std::pow(std::max(0.0, -dx * 0.4 - dy * 0.5 + dz * 0.77), 24);
        colour = {Channel(0.16 + 0.78 * light + highlight), Channel(0.07 + 0.30 * light + highlight),
                  Channel(0.04 + 0.12 * light + highlight), 255};
    }
    return colour;
}

} // namespace

Image DrawIcon(int size) {
    Image image(size, size);
    // Four by four samples a pixel, averaged with their coverage, so edges are smooth at 16 pixels.
    constexpr int grid = 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < grid; ++j)
                for (int i = 0; i < grid; ++i) {
                    const Pixel p = Sample((x + (i + 0.5) / grid) / size, (y + (j + 0.5) / grid) / size);
                    const double alpha = p.A / 255.0;
                    r += p.R * alpha;
                    g += p.G * alpha;
                    b += p.B * alpha;
                    a += alpha;
                }
            Pixel& out = image.At(x, y);
            if (a > 0)
                out = {static_cast<std::uint8_t>(std::lround(r / a)),
                       static_cast<std::uint8_t>(std::lround(g / a)),
                       static_cast<std::uint8_t>(std::lround(b / a)),
                       static_cast<std::uint8_t>(std::lround(a / (grid * grid) * 255))};
            else
                out = {0, 0, 0, 0};
        }
    return image;
}

bool WriteIcons(const std::string& dir, std::string& error) {
    for (const int size : IconSizes) {
        const std::string folder =
            dir + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code code;
        std::filesystem::create_directories(folder, code);
        if (code) {
            error = "cannot make the folder \"" + folder + "\": " + code.message();
            return false;
        }
        if (!WritePNG(folder + "/drask.png", DrawIcon(size), true, error)) return false;
    }
    return true;
}
