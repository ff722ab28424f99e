// The lightmap index reader on arbitrary text: it either throws a DataError naming the file and a
// line the text has (or the end of the file just after its last line), or keeps only what the engine may
// trust: the baker's page names and no more than the limit, tiles on those pages inside a page's size, finite
// numbers, lines that exist; and what it read is written and read back the same.
#include "light/LightmapIndex.h"

#include "common/DataError.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool Finite(const TVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The lines the text has: a last one without its end counts, nothing after a final end does.
    const int lines =
        static_cast<int>(std::count(text.begin(), text.end(), '\n')) + (!text.empty() && text.back() != '\n');
    LightmapIndex index;
    try {
        index = ParseLightmapIndex(text, "fuzz.drasklm");
    } catch (const DataError& e) {
        const std::string message = e.what();
        if (message.compare(0, 13, "fuzz.drasklm:") != 0) std::abort();
        const int line = std::atoi(message.c_str() + 13);
        // A line the text has, or the end of the file just after its last line.
        const std::string end = "found the end of the file";
        const bool atEnd =
            message.size() > end.size() && message.compare(message.size() - end.size(), end.size(), end) == 0;
        if (e.Line() != line || line < 1 || (atEnd ? line != lines + 1 : line > lines)) std::abort();
        return 0;
    }
    if (index.Pages.size() > static_cast<std::size_t>(MaxLightmapPages)) std::abort();
    for (std::size_t p = 0; p < index.Pages.size(); ++p)
        if (index.Pages[p] != "page" + std::to_string(p) + ".png") std::abort();
    if (index.Tiles.size() > static_cast<std::size_t>(MaxLightmapTiles)) std::abort();
    int previous = 4;
    for (const LightmapIndexTile& t : index.Tiles) {
        if (t.Page < 0 || static_cast<std::size_t>(t.Page) >= index.Pages.size() || t.X < 0 || t.Y < 0 ||
            t.Width < 3 || t.Height < 3 || t.X + t.Width > LightmapPageSize ||
            t.Y + t.Height > LightmapPageSize || !Finite(t.Origin) || !Finite(t.StepU) || !Finite(t.StepV) ||
            t.Line != previous + 1 || t.Line > lines)
            std::abort();
        previous = t.Line;
        float x = 0, y = 0;
        LightmapTexelOf(t, t.Origin, x, y);
        if (x != static_cast<float>(t.X + 1) || y != static_cast<float>(t.Y + 1)) std::abort();
    }
    const std::string written = FormatLightmapIndex(index);
    if (FormatLightmapIndex(ParseLightmapIndex(written, "fuzz.drasklm")) != written) std::abort();
    return 0;
}
