// Surfaces that face up are filled, coloured by height and drawn low to high so a platform
// covers the floor beneath it; steep surfaces (walls) show as lines, since from above a wall is
// only its foot. Surfaces that face down (ceilings) are left out: from above they are not seen.
#include "plan/Plan.h"

#include "common/DataError.h"
#include "mkworld/Image.h"
#include "mkworld/TextDraw.h"
#include "vector/WideVector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Below this share of vertical in its normal a triangle counts as a wall.
constexpr double WallSteepness = 0.2;

// An upward-facing triangle already projected to the picture: X comes from world x and Y from
// world z. Height only decides colour and drawing order.
struct Flat {
    double X[3], Y[3]; // pixels
    double Height;     // mean y in the world
    double Light;      // 0.6 for a steep slope .. 1 for a level floor
};

Pixel Rgb(PlanRgb c) {
    return Pixel{c.R, c.G, c.B, 255};
}

// Low ground blue-green, through yellow, to high ground red-brown.
Pixel HeightColour(double t, double light) {
    static const double stops[][3] = {{40, 90, 140}, {60, 150, 110}, {200, 190, 90}, {190, 110, 70}};
    t = std::clamp(t, 0.0, 1.0) * 3;
    // Three colour segments lie between the four stops. t = 0.5 becomes 1.5, so i = 1 and f = 0.5,
    // giving (130, 170, 100) at full light. The limit of 2 makes t = 1 the end of the last segment
    // (i = 2, f = 1) instead of reading past the table.
    const int i = std::min(2, static_cast<int>(t));
    const double f = t - i;
    Pixel p;
    p.R = static_cast<std::uint8_t>((stops[i][0] + (stops[i + 1][0] - stops[i][0]) * f) * light);
    p.G = static_cast<std::uint8_t>((stops[i][1] + (stops[i + 1][1] - stops[i][1]) * f) * light);
    p.B = static_cast<std::uint8_t>((stops[i][2] + (stops[i + 1][2] - stops[i][2]) * f) * light);
    return p;
}

// Silently drops pixels outside the picture, which lets Line and Disc run over the border without
// clipping.
void Put(Image& image, int x, int y, Pixel colour) {
    if (x >= 0 && y >= 0 && x < image.Width && y < image.Height) image.At(x, y) = colour;
}

// Pixels whose centres lie inside or on the triangle.
void FillTriangle(Image& image, const Flat& t, Pixel colour) {
    // Twice the signed area. Its sign tells which way the corners run on the picture, and the edge
    // test below flips with it, so both windings fill.
    const double area = (t.X[1] - t.X[0]) * (t.Y[2] - t.Y[0]) - (t.X[2] - t.X[0]) * (t.Y[1] - t.Y[0]);
    if (area == 0) return;
    // The bounding box is cut to the picture here, which is why the loop can write through At
    // without Put's bounds test.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({t.X[0], t.X[1], t.X[2]}))));
    const int x1 = std::min(image.Width - 1, static_cast<int>(std::ceil(std::max({t.X[0], t.X[1], t.X[2]}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({t.Y[0], t.Y[1], t.Y[2]}))));
    const int y1 =
        std::min(image.Height - 1, static_cast<int>(std::ceil(std::max({t.Y[0], t.Y[1], t.Y[2]}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) {
                const int n = (k + 1) % 3;
                // Tells which side of edge k to n the pixel centre is on. For (0,0), (4,0), (0,4)
                // the centre (1.5, 1.5) gives 6, 4 and 6, so it is inside; (2.5, 2.5) gives -4 on
                // the second edge and is out. Zero counts as inside, so neighbouring triangles
                // leave no gap along a shared edge.
                const double edge = (t.X[n] - t.X[k]) * (py - t.Y[k]) - (t.Y[n] - t.Y[k]) * (px - t.X[k]);
                inside = area > 0 ? edge >= 0 : edge <= 0;
            }
            if (inside) image.At(x, y) = colour;
        }
}

void Line(Image& image, double xa, double ya, double xb, double yb, Pixel colour, int width) {
    const double length = std::hypot(xb - xa, yb - ya);
    // Samples lie at most half a pixel apart, so the line has no holes. A line of no length still
    // gets one step and shows as a dot.
    const int steps = std::max(1, static_cast<int>(std::ceil(length * 2)));
    for (int i = 0; i <= steps; ++i) {
        const double f = static_cast<double>(i) / steps;
        const int cx = static_cast<int>(std::floor(xa + (xb - xa) * f));
        const int cy = static_cast<int>(std::floor(ya + (yb - ya) * f));
        // Stamps a square of `width` pixels around each sample: width 2 covers offsets -1 and 0,
        // width 3 covers -1 to 1.
        for (int dy = 0; dy < width; ++dy)
            for (int dx = 0; dx < width; ++dx)
                Put(image, cx + dx - width / 2, cy + dy - width / 2, colour);
    }
}

void Disc(Image& image, double cx, double cy, double radius, Pixel colour) {
    // The box is a pixel larger on each side to make up for the truncating casts; the distance
    // test decides what is painted.
    for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y)
        for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius) Put(image, x, y, colour);
}

// 1, 2 or 5 times a power of ten, the largest not above `most`.
double RoundLength(double most) {
    // Written as a negation so that NaN takes this exit too, before the logarithm.
    if (!(most > 0)) return 1;
    // For 370 the power is 100: 500 is too long, 200 fits and is returned.
    const double power = std::pow(10.0, std::floor(std::log10(most)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * power <= most) return m * power;
    // Reached when rounding in log10 or pow leaves the power slightly above `most`.
    return power;
}

std::string Num(double v) {
    char text[32];
    // %g keeps six significant digits, so 1234567 prints as 1.23457e+06, and the text fits the
    // buffer.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

} // namespace

// Looks up each placement's model by name and moves a copy of its quads by the placement's offset.
// Placements and PlacementNames run in parallel, and the index into ModelNames also selects the
// entry in Objects. The corners are stored in the order 3, 1, 2, 4, which WritePlan relies on when
// it splits a quad into triangles 0-1-2 and 0-2-3.
std::vector<WorldQuad> AssembleWorldQuads(const TSceneData& scene) {
    std::vector<WorldQuad> quads;
    const TMapData& map = scene.Map;
    for (std::size_t p = 0; p < map.Placements.size(); ++p) {
        const std::int32_t m = FindModelIn(scene.List.ModelNames, map.PlacementNames[p]);
        if (m < 0 || static_cast<std::size_t>(m) >= scene.Objects.size())
            continue; // ReadSceneData refuses these
        const TVector3 o = map.Placements[p].Offset;
        for (const TQuadRecord& q : scene.Objects[static_cast<std::size_t>(m)].Quads)
            quads.push_back(WorldQuad{{VectorAdd(q.Corner3, o), VectorAdd(q.Corner1, o),
                                       VectorAdd(q.Corner2, o), VectorAdd(q.Corner4, o)}});
    }
    return quads;
}

// Loads the scene from `dir`, fits its x-z extents into the picture, then paints floors, walls,
// start marker, scale bar and labels in that order, each over what came before. Every false return
// comes with `error` filled in, and `out` is written only after the PNG has been saved.
bool WritePlan(const std::string& dir, const std::string& png, int size, std::string& error,
               PlanLayout* out) {
    if (size < MinPlanSize || size > MaxPlanSize) {
        error = "the plan size must be from " + std::to_string(MinPlanSize) + " to " +
                std::to_string(MaxPlanSize);
        return false;
    }
    std::error_code ec;
    // Resolved before the working folder changes, so a relative `png` still means the caller's
    // folder.
    const fs::path target = fs::absolute(png, ec);
    const fs::path previous = fs::current_path(ec);
    // ReadSceneData is given base names and no folder, so the working folder is switched for the
    // load. That setting belongs to the whole process: nothing else should resolve relative paths
    // until it is restored.
    fs::current_path(dir, ec);
    if (ec) {
        error = dir + ": not a folder that can be entered (" + ec.message() + ")";
        return false;
    }
    TSceneData scene;
    try {
        scene = ReadSceneData(ObjectListBase, MapBase);
    } catch (const DataError& e) {
        // The folder is put back on this path as well, before the error is reported.
        fs::current_path(previous, ec);
        error = std::string("no plan, the scene does not load: ") + e.what();
        return false;
    }
    fs::current_path(previous, ec);
    const std::vector<WorldQuad> quads = AssembleWorldQuads(scene);

    // Extents: every corner and the start point.
    PlanLayout layout;
    // Starting from the start point gives valid extents even without any quads, and keeps its
    // marker inside the mapped area.
    layout.Min = layout.Max = scene.Map.StartPoint;
    for (const WorldQuad& q : quads)
        for (const TVector3& c : q.P) {
            layout.Min = {std::min(layout.Min.x, c.x), std::min(layout.Min.y, c.y),
                          std::min(layout.Min.z, c.z)};
            layout.Max = {std::max(layout.Max.x, c.x), std::max(layout.Max.y, c.y),
                          std::max(layout.Max.z, c.z)};
        }
    // The floor of 1 keeps the scale finite when the world has no width or depth. Widening to
    // double before subtracting stops two far-apart coordinates from overflowing.
    const double spanX = std::max(1.0, double(layout.Max.x) - layout.Min.x);
    const double spanZ = std::max(1.0, double(layout.Max.z) - layout.Min.z);
    if (!std::isfinite(spanX) || !std::isfinite(spanZ) ||
        !std::isfinite(double(layout.Max.y) - layout.Min.y)) {
        error = "no plan, the world's extents are too large to draw";
        return false;
    }
    // Type size and margins follow the picture size: 1024 gives font 16, margin 48 and a map side
    // of 928.
    const int font = std::clamp(size / 64, 9, 24);
    const int margin = 3 * font;
    const int mapSide = size - 2 * margin;
    // One scale serves both axes, so shapes are not stretched. At size 1024 a world of 200 by 100
    // units gets 928 / 200 = 4.64 pixels per unit and a picture of 1024 by 560.
    layout.PixelsPerUnit = mapSide / std::max(spanX, spanZ);
    // The shorter side keeps room for the extents line and the scale bar.
    const int shortest = std::min(size, 26 * font);
    const int mapW = static_cast<int>(std::ceil(spanX * layout.PixelsPerUnit));
    const int mapH = static_cast<int>(std::ceil(spanZ * layout.PixelsPerUnit));
    layout.Width = std::clamp(mapW + 2 * margin, shortest, size);
    layout.Height = std::clamp(mapH + 2 * margin, shortest, size);
    // Centres the map, sharing out whatever the minimum side length added beyond the margins.
    layout.Left = (layout.Width - spanX * layout.PixelsPerUnit) / 2;
    layout.Top = (layout.Height - spanZ * layout.PixelsPerUnit) / 2;

    Image image(layout.Width, layout.Height, Rgb(PlanBackground));
    std::vector<Flat> flats;
    std::vector<std::array<double, 4>> walls;
    // A level world would otherwise divide by zero; with this floor all its surfaces take the
    // lowest colour.
    const double heightSpan = std::max(1e-6, double(layout.Max.y) - layout.Min.y);
    for (const WorldQuad& q : quads)
        for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
            const TVector3 a = q.P[tri[0]], b = q.P[tri[1]], c = q.P[tri[2]];
            const WideVector n = WideCross(WideSub(b, a), WideSub(c, a));
            const double length = WideLength(n);
            if (!(length > 0)) continue;     // no area: never drawn by the engine either
            // With b - a along +x and c - a along +z the cross product points to -y, so `up` is 1
            // and the surface is seen from above.
            const double up = -n.y / length; // the visible side is opposite the corner-order normal
            // Anything steeper than about 78 degrees becomes a wall, whichever way it faces. Its
            // three edges are kept as lines instead of a fill.
            if (std::fabs(up) <= WallSteepness) {
                for (int k = 0; k < 3; ++k) {
                    const TVector3 s = q.P[tri[k]], e = q.P[tri[(k + 1) % 3]];
                    walls.push_back(
                        {layout.PixelX(s.x), layout.PixelY(s.z), layout.PixelX(e.x), layout.PixelY(e.z)});
                }
                continue;
            }
            if (up < 0) continue;
            Flat f;
            const TVector3 corners[3] = {a, b, c};
            for (int k = 0; k < 3; ++k) {
                f.X[k] = layout.PixelX(corners[k].x);
                f.Y[k] = layout.PixelY(corners[k].z);
            }
            // One colour per quad: its two triangles of a slope would otherwise show the diagonal.
            f.Height = (double(q.P[0].y) + q.P[1].y + q.P[2].y + q.P[3].y) / 4;
            // Only values of `up` above 0.2 get here, so the factor runs from just over 0.68 to 1.
            f.Light = 0.6 + 0.4 * up;
            flats.push_back(f);
        }
    // Stability makes surfaces of equal height keep their scene order, so overlaps between them
    // come out the same on each run.
    std::stable_sort(flats.begin(), flats.end(),
                     [](const Flat& l, const Flat& r) { return l.Height < r.Height; });
    for (const Flat& f : flats)
        FillTriangle(image, f, HeightColour((f.Height - layout.Min.y) / heightSpan, f.Light));
    const int wallWidth = std::max(1, size / 512);
    // Upright edges project to a single point and would leave dots, so lines of a quarter pixel or
    // less are skipped. Walls go on after all fills, so one beneath a platform still shows.
    for (const auto& w : walls)
        if (std::hypot(w[2] - w[0], w[3] - w[1]) > 0.25)
            Line(image, w[0], w[1], w[2], w[3], Rgb(PlanWallColour), wallWidth);

    // The start point, and the way the viewer faces there (along -z: up the picture).
    const double sx = layout.PixelX(scene.Map.StartPoint.x), sy = layout.PixelY(scene.Map.StartPoint.z);
    const double r = std::max(3.0, font * 0.45);
    // A shaft of three radii with two barbs reaching back one radius each; at font 16 the radius
    // is 7.2 and the shaft 21.6 pixels. The disc is painted last and covers the foot of the shaft.
    Line(image, sx, sy, sx, sy - 3 * r, Rgb(PlanStartColour), std::max(2, wallWidth + 1));
    Line(image, sx, sy - 3 * r, sx - r, sy - 2 * r, Rgb(PlanStartColour), std::max(2, wallWidth + 1));
    Line(image, sx, sy - 3 * r, sx + r, sy - 2 * r, Rgb(PlanStartColour), std::max(2, wallWidth + 1));
    Disc(image, sx, sy, r, Rgb(PlanStartColour));

    // The scale bar, bottom left, about a fifth of the picture wide.
    const Pixel ink{230, 230, 230, 255};
    // A fifth of the width is the upper limit, and rounding down shortens the bar: 1024 pixels at
    // 4.64 per unit allow 44.1 units, so the bar shows 20 and is 92.8 pixels long.
    const double barUnits = RoundLength(layout.Width / 5.0 / layout.PixelsPerUnit);
    const double barPixels = barUnits * layout.PixelsPerUnit;
    const int barY = layout.Height - font;
    const int barX = font;
    Line(image, barX, barY, barX + barPixels, barY, ink, 2);
    Line(image, barX, barY - font / 2, barX, barY, ink, 2);
    Line(image, barX + barPixels, barY - font / 2, barX + barPixels, barY, ink, 2);
    // The height colours, bottom right, with room for the top height's label after them.
    const int keyWidth = 6 * font;
    const int keyX = layout.Width - 4 * font - keyWidth;
    // One column per step, at full light, through the same HeightColour as the floors, so the key
    // matches level ground.
    for (int i = 0; i < keyWidth; ++i)
        Line(image, keyX + i, barY - font / 2, keyX + i, barY, HeightColour(double(i) / keyWidth, 1), 1);

    TextDraw text("Liberation Sans");
    // Without a usable font the plan is still written, only without its labels.
    if (text.Ok()) {
        text.Draw(image, Num(barUnits) + " units", font, barX + static_cast<int>(barPixels) + font / 2, barY,
                  ink);
        const std::string low = "y " + Num(layout.Min.y), high = Num(layout.Max.y);
        // Measured first so that the text ends a third of a font size before the key.
        text.Draw(image, low, font, keyX - text.Measure(low, font) - font / 3, barY, ink);
        text.Draw(image, high, font, keyX + keyWidth + font / 3, barY, ink);
        const std::string extents = "x " + Num(layout.Min.x) + " .. " + Num(layout.Max.x) + "   z " +
                                    Num(layout.Min.z) + " .. " + Num(layout.Max.z) + "   y " +
                                    Num(layout.Min.y) + " .. " + Num(layout.Max.y) + "   " +
                                    std::to_string(quads.size()) + " quads";
        text.Draw(image, extents, font, font, font + font / 2, ink);
        const std::string north = "up: -z";
        text.Draw(image, north, font, layout.Width - font - text.Measure(north, font), font + font / 2, ink);
    }
    // The caller's working folder is already back in place, so the absolute `target` is used.
    if (!WritePNG(target.string(), image, false, error)) return false;
    if (out) *out = layout;
    return true;
}
