// The lightmap index as text: the baker's writer and the one strict reader of the engine, the
// checker and the fuzzer. A game folder is untrusted, so the reader stops at the first line that
// is not what the baker writes, and a page name never leaves the index's folder.
#include "light/LightmapIndex.h"

#include "common/DataText.h"
#include "common/Files.h"
#include "common/GameFolder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr const char* StampShape = "stamp scene SCENE lights LIGHTS texel T ao on|off bounce on|off";
constexpr const char* TileShape = "KEY PAGE X Y WIDTH HEIGHT OX OY OZ UX UY UZ VX VY VZ";
// What each field of a tile line means, as errors name them; the key is token 1.
const char* const TileMeanings[] = {"key",      "page",     "x",        "y",        "width",
                                    "height",   "origin x", "origin y", "origin z", "step u x",
                                    "step u y", "step u z", "step v x", "step v y", "step v z"};
constexpr std::size_t TileFields = std::size(TileMeanings);
// The shortest tile line there is ("0000000000000000 0 0 0 3 3 0 0 0 0 0 0 0 0 0"): no more
// tiles are reserved than the rest of the text could hold.
constexpr std::size_t ShortestTileLine = 44;

// As %.9g writes it, enough digits to read back the same float, but with '.' whatever the locale.
std::string Num(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9).ptr;
    return std::string(text, end);
}

void AddPoint(std::string& text, const TVector3& p) {
    text += ' ' + Num(p.x) + ' ' + Num(p.y) + ' ' + Num(p.z);
}

std::string Hex16(std::uint64_t value) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    return std::string(static_cast<std::size_t>(text + sizeof text - end), '0') + std::string(text, end);
}

bool ParseHex16(std::string_view text, std::uint64_t& value) {
    if (text.size() != 16 || !std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }))
        return false;
    std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return true;
}

// The fields of a line the baker wrote, parted by exactly one space, so a doubled, leading or
// trailing space makes an empty field that no rule takes. At most `most` + 1 fields are cut (the
// last holding the rest), which is enough to tell that a line has too many.
std::vector<std::string_view> Fields(std::string_view line, std::size_t most) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (fields.size() < most) {
        const std::size_t space = line.find(' ', at);
        if (space == std::string_view::npos) break;
        fields.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    fields.push_back(line.substr(at));
    return fields;
}

class Reader {
  public:
    Reader(std::string_view text, const std::string& fileName) : Text(text), Name(fileName) {}

    LightmapIndex Read() {
        LightmapIndex index;
        const std::string_view tag = Next();
        if (tag != LightmapIndexTag) Fail(tag, "the format line " + std::string(LightmapIndexTag));
        Stamp(index);
        Pages(index);
        const int tiles = TileCount(index);
        const int tilesLine = Line;
        index.Tiles.reserve(std::min(ReserveFor(tiles), (Text.size() - At) / ShortestTileLine + 1));
        for (int t = 0; t < tiles; ++t)
            index.Tiles.push_back(Tile(index, t, tiles));
        for (;;) {
            const std::string_view line = Next();
            if (Beyond) return index;
            if (line.find_first_not_of(" \t") != std::string_view::npos)
                Fail(line, "the end of the file (tiles " + std::to_string(tiles) + " on line " +
                               std::to_string(tilesLine) + ")");
        }
    }

  private:
    std::string_view Next() {
        ++Line;
        if (At >= Text.size()) {
            Beyond = true;
            return {};
        }
        const LineSpan span = FindLineEnd(Text, At);
        const std::string_view line = Text.substr(At, span.TextEnd - At);
        At = span.Next;
        return line;
    }

    [[noreturn]] void Fail(std::string_view found, const std::string& expected) const {
        if (Beyond) throw DataError::AtEnd(Name, Line, expected);
        throw DataError(Name, Line, std::string(found), expected);
    }

    void Stamp(LightmapIndex& index) {
        const std::string_view line = Next();
        const std::vector<std::string_view> f = Fields(line, 11);
        if (f.size() != 11 || f[0] != "stamp" || f[1] != "scene" || f[3] != "lights" || f[5] != "texel" ||
            f[7] != "ao" || f[9] != "bounce")
            Fail(line, StampShape);
        std::uint64_t hash = 0;
        if (f[2] != "-" && !ParseHex16(f[2], hash))
            Fail(f[2], TokenExpected("a scene identifier of 16 hex digits or -", 3, "scene"));
        if (!ParseHex16(f[4], hash)) Fail(f[4], TokenExpected("16 hex digits", 5, "light list hash"));
        float texel = 0;
        if (!ParseFloat(f[6], texel) || !std::isfinite(texel) || !(texel > 0))
            Fail(f[6], TokenExpected("a number above 0", 7, "texel"));
        for (int i : {8, 10})
            if (f[i] != "on" && f[i] != "off")
                Fail(f[i], TokenExpected("on or off", i + 1, std::string(f[i - 1])));
        index.Scene = f[2];
        index.Lights = f[4];
        // "texel T ao on|off bounce on|off", as written
        index.Options = line.substr(static_cast<std::size_t>(f[5].data() - line.data()));
    }

    void Pages(LightmapIndex& index) {
        const std::string_view line = Next();
        const std::vector<std::string_view> f = Fields(line, MaxLightmapPages + 2);
        if (f.size() < 2 || f[0] != "pages") Fail(line, "pages N and the N page names");
        std::int32_t count = 0;
        if (!ParseInteger(f[1], count) || count < 0 || count > MaxLightmapPages)
            Fail(f[1], TokenExpected("a whole number from 0 to " + std::to_string(MaxLightmapPages), 2,
                                     "page count"));
        if (f.size() != static_cast<std::size_t>(count) + 2)
            Fail(line, std::to_string(count) + " page names after pages " + std::to_string(count));
        // Only the names the baker writes: a name from an untrusted folder never leads elsewhere.
        for (int p = 0; p < count; ++p) {
            const std::string name = "page" + std::to_string(p) + ".png";
            if (f[static_cast<std::size_t>(p) + 2] != name)
                Fail(f[static_cast<std::size_t>(p) + 2],
                     TokenExpected(name, p + 3, "page " + std::to_string(p)));
            index.Pages.push_back(name);
        }
    }

    int TileCount(const LightmapIndex& index) {
        const std::string_view line = Next();
        const std::vector<std::string_view> f = Fields(line, 2);
        if (f.size() != 2 || f[0] != "tiles") Fail(line, "tiles N");
        std::int32_t count = 0;
        if (!ParseInteger(f[1], count) || count < 0 || count > MaxLightmapTiles)
            Fail(f[1], TokenExpected("a whole number from 0 to " + std::to_string(MaxLightmapTiles), 2,
                                     "tile count"));
        if (count > 0 && index.Pages.empty()) Fail(line, "tiles 0 (there are no pages)");
        return count;
    }

    int Whole(const std::vector<std::string_view>& f, std::size_t i, int least, int most,
              const std::string& kind) const {
        std::int32_t value = 0;
        if (!ParseInteger(f[i], value) || value < least || value > most)
            Fail(f[i], TokenExpected(kind, static_cast<int>(i) + 1, TileMeanings[i]));
        return value;
    }

    // The far edge of the rectangle along one axis (fields `at` and `size`) inside the page.
    void Inside(const std::vector<std::string_view>& f, std::size_t at, std::size_t size, int start,
                int extent) const {
        if (static_cast<std::int64_t>(start) + extent > LightmapPageSize)
            Fail(std::string(f[at]) + " " + std::string(f[size]),
                 std::string(TileMeanings[at]) + " + " + TileMeanings[size] + " at most " +
                     std::to_string(LightmapPageSize) + " (tokens " + std::to_string(at + 1) + " and " +
                     std::to_string(size + 1) + ": " + TileMeanings[at] + " and " + TileMeanings[size] + ")");
    }

    TVector3 Point(const std::vector<std::string_view>& f, std::size_t first) const {
        float v[3];
        for (std::size_t i = 0; i < 3; ++i)
            if (!ParseFloat(f[first + i], v[i]) || !std::isfinite(v[i]))
                Fail(f[first + i],
                     TokenExpected("a number", static_cast<int>(first + i) + 1, TileMeanings[first + i]));
        return TVector3{v[0], v[1], v[2]};
    }

    LightmapIndexTile Tile(const LightmapIndex& index, int t, int tiles) {
        const std::string_view line = Next();
        const std::vector<std::string_view> f = Fields(line, TileFields);
        if (f.size() != TileFields)
            Fail(line,
                 "tile line " + std::to_string(t + 1) + " of " + std::to_string(tiles) + ": " + TileShape);
        LightmapIndexTile tile;
        if (!ParseHex16(f[0], tile.Key)) Fail(f[0], TokenExpected("16 hex digits", 1, TileMeanings[0]));
        const int pages = static_cast<int>(index.Pages.size());
        tile.Page = Whole(f, 1, 0, pages - 1, "a whole number from 0 to " + std::to_string(pages - 1));
        tile.X = Whole(f, 2, 0, INT32_MAX, "a whole number, 0 or more");
        tile.Y = Whole(f, 3, 0, INT32_MAX, "a whole number, 0 or more");
        tile.Width = Whole(f, 4, 3, INT32_MAX, "a whole number, 3 or more");
        tile.Height = Whole(f, 5, 3, INT32_MAX, "a whole number, 3 or more");
        Inside(f, 2, 4, tile.X, tile.Width);
        Inside(f, 3, 5, tile.Y, tile.Height);
        tile.Origin = Point(f, 6);
        tile.StepU = Point(f, 9);
        tile.StepV = Point(f, 12);
        tile.Line = Line;
        return tile;
    }

    std::string_view Text;
    const std::string& Name;
    std::size_t At = 0; // where the next line starts
    int Line = 0;       // of the line last read, 1-based
    bool Beyond = false;
};

} // namespace

LightmapIndex ParseLightmapIndex(const std::string& text, const std::string& fileName) {
    return Reader(text, fileName).Read();
}

bool ReadGameLightmapIndex(LightmapIndex& index, std::string& indexName) {
    const std::string path = ResolvePath(std::string(LightmapFolder) + "\\" + LightmapIndexName);
    std::string bytes, reason;
    if (!ReadFileBytes(path, bytes, reason, DataListCap)) {
        // No index is a folder never baked; anything else in its place is a mistake.
        if (reason == std::strerror(ENOENT)) return false;
        throw DataError::Unreadable(path, reason);
    }
    indexName = path;
    index = ParseLightmapIndex(bytes, path);
    return true;
}

std::string FormatLightmapIndex(const LightmapIndex& index) {
    std::string text = std::string(LightmapIndexTag) + "\nstamp scene " + index.Scene + " lights " +
                       index.Lights + " " + index.Options + "\npages " + std::to_string(index.Pages.size());
    for (const std::string& page : index.Pages)
        text += ' ' + page;
    text += "\ntiles " + std::to_string(index.Tiles.size()) + "\n";
    for (const LightmapIndexTile& t : index.Tiles) {
        text += Hex16(t.Key) + ' ' + std::to_string(t.Page) + ' ' + std::to_string(t.X) + ' ' +
                std::to_string(t.Y) + ' ' + std::to_string(t.Width) + ' ' + std::to_string(t.Height);
        AddPoint(text, t.Origin);
        AddPoint(text, t.StepU);
        AddPoint(text, t.StepV);
        text += '\n';
    }
    return text;
}

void LightmapTexelOf(const LightmapIndexTile& tile, const TVector3& p, float& x, float& y) {
    // In double, rounded once to float: the texel a vertex gets is the one the baker lit.
    const double dx = static_cast<double>(p.x) - tile.Origin.x, dy = static_cast<double>(p.y) - tile.Origin.y,
                 dz = static_cast<double>(p.z) - tile.Origin.z;
    const double ux = tile.StepU.x, uy = tile.StepU.y, uz = tile.StepU.z;
    const double vx = tile.StepV.x, vy = tile.StepV.y, vz = tile.StepV.z;
    const double uu = ux * ux + uy * uy + uz * uz, vv = vx * vx + vy * vy + vz * vz;
    x = static_cast<float>(tile.X + 1 + (uu > 0 ? (dx * ux + dy * uy + dz * uz) / uu : 0));
    y = static_cast<float>(tile.Y + 1 + (vv > 0 ? (dx * vx + dy * vy + dz * vz) / vv : 0));
}
