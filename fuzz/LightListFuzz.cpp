// The light list reader on arbitrary text: it either throws a DataError naming the file and a
// line the text has, or keeps only what the baker may trust: colours 0 to 1, a sun direction of
// length 1, strengths and radii above 0, finite positions, lines that exist, no more lamps than
// the limit.
#include "light/LightList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool Unit(float v) {
    return v >= 0 && v <= 1;
}

bool GoodColor(const LightColor& c) {
    return Unit(c.R) && Unit(c.G) && Unit(c.B);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    DataFile file(text, "fuzz.drasklit");
    LightListData list;
    try {
        list = ParseLightList(file);
    } catch (const DataError& e) {
        const std::string message = e.what();
        if (message.compare(0, 14, "fuzz.drasklit:") != 0) std::abort();
        const int line = std::atoi(message.c_str() + 14);
        if (line < 1 || line > lines || e.Line() != line) std::abort();
        return 0;
    }
    auto inLines = [lines](int line) { return line >= 1 && line <= lines; };
    if (!GoodColor(list.Ambient)) std::abort();
    if (list.HasSun) {
        const SunLight& s = list.Sun;
        const float length = std::sqrt(s.DirX * s.DirX + s.DirY * s.DirY + s.DirZ * s.DirZ);
        if (!(std::fabs(length - 1) < 1e-5f) || !GoodColor(s.Color) || !(s.Strength > 0) ||
            !std::isfinite(s.Strength) || !inLines(s.Line))
            std::abort();
    }
    if (list.Lights.size() > MaxPointLights) std::abort();
    for (const PointLight& l : list.Lights)
        if (!std::isfinite(l.X) || !std::isfinite(l.Y) || !std::isfinite(l.Z) || !GoodColor(l.Color) ||
            !(l.Strength > 0) || !std::isfinite(l.Strength) || !(l.Radius > 0) || !std::isfinite(l.Radius) ||
            !inLines(l.Line))
            std::abort();
    return 0;
}
