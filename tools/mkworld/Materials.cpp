// Surface pictures built from value noise. Every pattern repeats exactly across the picture's
// edges (periods divide the size) so a floor of many tiles shows no seams.
#include "mkworld/Materials.h"

#include "mkworld/Noise.h"

#include <cmath>

namespace {

// Takes a channel on the 0..255 scale, limits it to that range and rounds to the nearest whole
// number: 127.6 becomes 128, -5 becomes 0 and 300 becomes 255. The limit must come before the
// cast, since converting an out-of-range float to an 8-bit integer is undefined.
std::uint8_t Byte(float v) {
    return static_cast<std::uint8_t>(Clamp01(v / 255.0f) * 255.0f + 0.5f);
}

Pixel Rgb(float r, float g, float b) {
    return Pixel{Byte(r), Byte(g), Byte(b), 255};
}

// A factor above 1 brightens, and Byte caps any channel that passes 255. The result goes through
// Rgb, so its alpha is 255 whatever the base had.
Pixel Shade(Pixel base, float factor) {
    return Rgb(base.R * factor, base.G * factor, base.B * factor);
}

// Distance to the nearest multiple of `step`, for grout and seams.
float DistanceToLine(float v, float step) {
    // For v from 0 up, m is the distance past the line below and step - m the distance to the line
    // above. Callers pass pixel centres, so both sides of a line match: with step 64, pixels 63
    // and 64 (63.5 and 64.5) both give 0.5.
    float m = std::fmod(v, step);
    return std::fmin(m, step - m);
}

} // namespace

Image MakeStoneTiles(int size) {
    Image img(size, size);
    const int tiles = 4;
    const float cell = static_cast<float>(size) / tiles;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int tx = static_cast<int>(x / cell), ty = static_cast<int>(y / cell);
            // One lattice value per tile, so a whole tile shares a brightness between 0.85 and
            // 1.15.
            const float tone = 0.85f + 0.3f * LatticeValue(tx, ty, 0, 11);
            // The noise spans 16 cells over the picture and has period 16, so x = size would read
            // the same value as x = 0. Change the scale and the period together.
            const float grain = TileFbm(x * 16.0f / size, y * 16.0f / size, 16, 4, 12);
            const float grout = std::fmin(DistanceToLine(x + 0.5f, cell), DistanceToLine(y + 0.5f, cell));
            // Centres 0.5 and 1.5 pass, so grout takes two pixels on each side of a line. At the
            // picture's edge one half lies on each side and the next copy completes it.
            if (grout < 2.0f) {
                img.At(x, y) = Shade(Rgb(70, 66, 60), 0.8f + 0.4f * grain);
                continue;
            }
            const float edge = grout < 4.0f ? 0.85f : 1.0f; // a bevel darkens the tile rim
            img.At(x, y) = Shade(Rgb(150, 142, 128), tone * edge * (0.75f + 0.5f * grain));
        }
    return img;
}

Image MakeGrass(int size) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float patches = TileFbm(x * 4.0f / size, y * 4.0f / size, 4, 3, 21);
            // At size 256 a cell is 4 pixels wide and 16 tall, which stretches the noise into
            // upright blades. The 64 cells across hold four whole periods of 16, so the sides
            // still meet.
            const float blades = TileFbm(x * 64.0f / size, y * 16.0f / size, 16, 2, 22);
            // Quantised to 64 steps of one ramp: few enough colours for a GIF palette.
            const int level = static_cast<int>(Clamp01(0.55f * patches + 0.45f * blades) * 63.0f + 0.5f);
            // Colour is computed from the rounded level, not from the noise, so equal levels give
            // identical pixels and at most 64 colours appear.
            const float t = level / 63.0f;
            img.At(x, y) = Rgb(Mix(38, 120, t), Mix(72, 170, t), Mix(20, 60, t));
        }
    return img;
}

Image MakeBricks(int size) {
    Image img(size, size);
    const int rows = 8, perRow = 4;
    const float brickH = static_cast<float>(size) / rows, brickW = static_cast<float>(size) / perRow;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int row = static_cast<int>(y / brickH);
            // Odd rows move by half a brick. The row count has to stay even, or the first and last
            // rows would line up where two copies of the picture meet.
            const float shift = (row % 2) ? brickW / 2 : 0;
            // Wrapping keeps a brick cut by the picture's edge in one column. At size 256 in an
            // odd row, x = 224 gives bx 0 and x = 0 gives bx 32, both column 0, so the two halves
            // get the same tone.
            const float bx = std::fmod(x + shift, static_cast<float>(size));
            const int col = static_cast<int>(bx / brickW);
            const float grain = TileFbm(x * 32.0f / size, y * 32.0f / size, 32, 3, 31);
            const float mortar =
                std::fmin(DistanceToLine(bx + 0.5f, brickW), DistanceToLine(y + 0.5f, brickH));
            if (mortar < 2.5f) {
                img.At(x, y) = Shade(Rgb(185, 178, 165), 0.8f + 0.3f * grain);
                continue;
            }
            const float tone = 0.8f + 0.35f * LatticeValue(col, row, 0, 32);
            img.At(x, y) = Shade(Rgb(150, 62, 44), tone * (0.8f + 0.4f * grain));
        }
    return img;
}

Image MakePlanks(int size) {
    Image img(size, size);
    const int boards = 4;
    const float boardW = static_cast<float>(size) / boards;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int board = static_cast<int>(x / boardW);
            // The seed changes with the board, so the grain breaks at each seam. 32 cells across
            // against 2 down draws it out along the board.
            const float grain = TileFbm(x * 32.0f / size, y * 2.0f / size, 32, 4, 41 + board);
            // Grain from 0 to 1 sweeps the sine through 40 radians, a little over six cycles,
            // which turns smooth noise into bands that follow its contours.
            const float rings = 0.5f + 0.5f * std::sin(grain * 40.0f);
            const float seam = DistanceToLine(x + 0.5f, boardW);
            const float tone = 0.85f + 0.25f * LatticeValue(board, 0, 0, 42);
            Pixel p = Shade(Rgb(160, 112, 64), tone * (0.8f + 0.25f * rings));
            if (seam < 1.5f) p = Rgb(50, 34, 20);
            // Two nails per board, near its ends.
            const float nx = board * boardW + boardW / 2;
            for (float ny : {size * 0.1f, size * 0.9f})
                if ((x - nx) * (x - nx) + (y - ny) * (y - ny) < 9.0f) p = Rgb(70, 70, 76);
            img.At(x, y) = p;
        }
    return img;
}

Image MakeMetal(int size) {
    Image img(size, size);
    const float panel = static_cast<float>(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Two cells across and 128 down make long, thin horizontal streaks, the brushed look.
            const float brushed = TileFbm(x * 2.0f / size, y * 128.0f / size, 2, 3, 51);
            const float border = std::fmin(DistanceToLine(x + 0.5f, panel), DistanceToLine(y + 0.5f, panel));
            float v = 0.75f + 0.3f * brushed;
            // The outermost pixel on each side of a panel line becomes a groove of fixed darkness
            // without streaks; the next three, at 1.5 to 3.5, are lightened as a raised rim.
            if (border < 1.5f)
                v = 0.4f;
            else if (border < 4.0f)
                v *= 1.12f;
            Pixel p = Shade(Rgb(150, 156, 164), v);
            // Rivets sit 10 pixels in from every panel corner.
            const float rx = std::fmod(x + 0.5f, panel), ry = std::fmod(y + 0.5f, panel);
            for (float cx : {10.0f, panel - 10.0f})
                for (float cy : {10.0f, panel - 10.0f}) {
                    const float d2 = (rx - cx) * (rx - cx) + (ry - cy) * (ry - cy);
                    // A rivet has radius 4 and fades from full brightness at its centre towards
                    // 0.6 at the rim, where d2 nears 16. It replaces whatever the panel had there.
                    if (d2 < 16.0f) p = Shade(Rgb(200, 204, 210), 1.0f - d2 / 40.0f);
                }
            img.At(x, y) = p;
        }
    return img;
}

Image MakeCrate(int size) {
    Image img(size, size);
    const Pixel board = Rgb(176, 128, 70), frame = Rgb(128, 86, 44), gap = Rgb(80, 52, 26);
    const int rim = size / 8;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Pixel p = board;
            const bool onFrame = x < rim || y < rim || x >= size - rim || y >= size - rim;
            // One diagonal brace from corner to corner, as wide as the frame.
            const bool onBrace = std::abs(x - y) < rim * 0.7f;
            if (onFrame || onBrace) p = frame;
            // At size 256 the board gaps fall on rows 32, 96 and 160. Testing onFrame first also
            // keeps rows above the rim, where y - rim is negative, out of the remainder.
            if (!onFrame && !onBrace && (y - rim) % (size / 4) == 0) p = gap;
            // Drawn after frame and brace, so these grooves cut across both and run the full width
            // and height of the picture.
            if (x == rim || y == rim || x == size - rim - 1 || y == size - rim - 1) p = gap;
            if (x == 0 || y == 0 || x == size - 1 || y == size - 1) p = gap;
            img.At(x, y) = p;
        }
    return img;
}

Image MakeGrate(int size) {
    Image img(size, size, GrateGapColour);
    // At size 256 the pitch is 32 and the bar 10, so a bar covers pixels 11 to 20 of each cell.
    // The size must be at least 8, because the pitch is used as a divisor.
    const int pitch = size / 8, bar = pitch / 3;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Bars are centred in each cell, so every cell corner (and the picture's corners) is gap.
            const int cx = x % pitch - (pitch - bar) / 2, cy = y % pitch - (pitch - bar) / 2;
            const bool vertical = cx >= 0 && cx < bar, horizontal = cy >= 0 && cy < bar;
            if (!vertical && !horizontal) continue;
            // Where bars cross, the vertical one decides the shading and so appears to lie in
            // front.
            const float across = vertical ? (cx + 0.5f) / bar : (cy + 0.5f) / bar;
            // Half a sine wave over the bar's width makes it look round. The factor stays at 0.65
            // or more, so bar pixels remain far brighter than GrateGapColour and cannot match it
            // as a key.
            const float round = 0.65f + 0.35f * std::sin(across * 3.14159265f);
            img.At(x, y) = Shade(Rgb(140, 146, 150), round);
        }
    return img;
}

Image MakeConcrete(int size) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float base = TileFbm(x * 8.0f / size, y * 8.0f / size, 8, 5, 61);
            const float pits = TileNoise(x * 64.0f / size, y * 64.0f / size, 64, 62);
            float v = 0.7f + 0.45f * base;
            // Only the peaks of the fine noise pass the threshold, which leaves scattered small
            // spots 30 percent darker.
            if (pits > 0.86f) v *= 0.7f;
            img.At(x, y) = Shade(Rgb(150, 150, 146), v);
        }
    return img;
}

Image MakeMarble(int size) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float turbulence = TileFbm(x * 4.0f / size, y * 4.0f / size, 4, 5, 71);
            // One full sine period across the picture keeps the veins continuous over the edge.
            const float vein = std::fabs(std::sin((x + y) * 3.14159265f * 2 / size + turbulence * 9.0f));
            // The small exponent lifts most values towards white, so dark veins stay narrow around
            // the sine's zeros: a vein of 0.1 already gives about 0.59, level 37. Levels run from
            // 16 to 63, which bounds the number of colours.
            const int level = static_cast<int>(Clamp01(0.25f + 0.75f * std::pow(vein, 0.35f)) * 63.0f + 0.5f);
            const float t = level / 63.0f;
            img.At(x, y) = Rgb(Mix(70, 232, t), Mix(76, 228, t), Mix(90, 220, t));
        }
    return img;
}
