// The light list reader: one keyword and its numbers a line, every fault stopping the read at
// its line, since a bake from a half-read list would look right and be wrong.
#include "light/LightList.h"

#include "common/Files.h"
#include "common/GameFolder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

constexpr const char* Keywords = "a keyword: ambient, sun or light";

// What each token of a line means, the keyword being token 1, as errors name them.
struct LineKind {
    std::string_view Keyword;
    const char* Shape; // the whole line as the docs write it
    std::vector<const char*> Meanings;
};

const LineKind AmbientLine{"ambient", "ambient R G B", {"red", "green", "blue"}};
const LineKind SunLine{"sun",
                       "sun DX DY DZ R G B STRENGTH",
                       {"direction x", "direction y", "direction z", "red", "green", "blue", "strength"}};
const LineKind PointLine{"light",
                         "light X Y Z R G B STRENGTH RADIUS",
                         {"x", "y", "z", "red", "green", "blue", "strength", "radius"}};

// A person edits this file, so any run of spaces and tabs parts tokens and none round the line
// matter; the one-space rule of the engine's generated files would only trip them up.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    for (;;) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) return tokens;
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        tokens.push_back(line.substr(at, end - at));
        at = end;
    }
}

class Reader {
  public:
    explicit Reader(DataFile& list) : List(list) {}

    LightListData Read() {
        for (;;) {
            const std::string line = List.ReadLine();
            if (List.PastEnd()) break;
            const std::vector<std::string_view> tokens = Tokens(line);
            if (tokens.empty() || tokens[0][0] == '#') continue;
            if (tokens[0] == AmbientLine.Keyword)
                Ambient(line, tokens);
            else if (tokens[0] == SunLine.Keyword)
                Sun(line, tokens);
            else if (tokens[0] == PointLine.Keyword)
                Point(line, tokens);
            else
                Fail(tokens[0], Keywords);
        }
        return std::move(Data);
    }

  private:
    [[noreturn]] void Fail(std::string_view found, const std::string& expected) const {
        throw DataError(List.FileName(), List.LineNumber(), std::string(found), expected);
    }

    // All the line's numbers, after its count is checked: a line one value short would otherwise
    // read as a different light than its author meant.
    std::vector<float> Numbers(const std::string& line, const std::vector<std::string_view>& tokens,
                               const LineKind& kind) const {
        const std::size_t wanted = kind.Meanings.size();
        if (tokens.size() != wanted + 1)
            Fail(line, std::string(kind.Shape) + " (" + std::to_string(wanted) + " numbers after " +
                           std::string(kind.Keyword) + ")");
        std::vector<float> values(wanted);
        for (std::size_t i = 0; i < wanted; ++i)
            if (!ParseFloat(tokens[i + 1], values[i]) || !std::isfinite(values[i]))
                Fail(tokens[i + 1], TokenExpected("a number", int(i) + 2, kind.Meanings[i]));
        return values;
    }

    // `first` is the index among the numbers of the colour's red.
    LightColor Color(const std::vector<float>& values, const std::vector<std::string_view>& tokens,
                     const LineKind& kind, std::size_t first) const {
        for (std::size_t i = first; i < first + 3; ++i)
            if (!(values[i] >= 0 && values[i] <= 1))
                Fail(tokens[i + 1], TokenExpected("a number from 0 to 1", int(i) + 2, kind.Meanings[i]));
        return LightColor{values[first], values[first + 1], values[first + 2]};
    }

    float AboveZero(const std::vector<float>& values, const std::vector<std::string_view>& tokens,
                    const LineKind& kind, std::size_t index) const {
        if (!(values[index] > 0))
            Fail(tokens[index + 1], TokenExpected("a number above 0", int(index) + 2, kind.Meanings[index]));
        return values[index];
    }

    // Two of a kind that the list holds once would leave one silently unused.
    void Once(const std::string& line, int& firstLine, std::string_view keyword) const {
        if (firstLine != 0)
            Fail(line, "at most one " + std::string(keyword) + " line (line " + std::to_string(firstLine) +
                           " has one)");
        firstLine = List.LineNumber();
    }

    void Ambient(const std::string& line, const std::vector<std::string_view>& tokens) {
        Once(line, AmbientAt, AmbientLine.Keyword);
        const std::vector<float> v = Numbers(line, tokens, AmbientLine);
        Data.Ambient = Color(v, tokens, AmbientLine, 0);
    }

    void Sun(const std::string& line, const std::vector<std::string_view>& tokens) {
        Once(line, SunAt, SunLine.Keyword);
        const std::vector<float> v = Numbers(line, tokens, SunLine);
        // Scaled by the largest part first, so that directions near the float limit neither
        // overflow nor underflow when squared.
        const float largest = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
        if (!(largest > 0))
            Fail(std::string(tokens[1]) + " " + std::string(tokens[2]) + " " + std::string(tokens[3]),
                 "a direction that is not zero (tokens 2 to 4: direction x y z)");
        SunLight sun;
        const float x = v[0] / largest, y = v[1] / largest, z = v[2] / largest;
        const float length = std::sqrt(x * x + y * y + z * z);
        sun.DirX = x / length;
        sun.DirY = y / length;
        sun.DirZ = z / length;
        sun.Color = Color(v, tokens, SunLine, 3);
        sun.Strength = AboveZero(v, tokens, SunLine, 6);
        sun.Line = List.LineNumber();
        Data.Sun = sun;
        Data.HasSun = true;
    }

    void Point(const std::string& line, const std::vector<std::string_view>& tokens) {
        if (Data.Lights.size() >= MaxPointLights)
            Fail(line, "at most " + std::to_string(MaxPointLights) + " light lines");
        const std::vector<float> v = Numbers(line, tokens, PointLine);
        PointLight light;
        light.X = v[0];
        light.Y = v[1];
        light.Z = v[2];
        light.Color = Color(v, tokens, PointLine, 3);
        light.Strength = AboveZero(v, tokens, PointLine, 6);
        light.Radius = AboveZero(v, tokens, PointLine, 7);
        light.Line = List.LineNumber();
        Data.Lights.push_back(light);
    }

    DataFile& List;
    LightListData Data;
    int AmbientAt = 0, SunAt = 0; // lines of the first ambient and sun, 0 before them
};

} // namespace

LightListData ParseLightList(DataFile& list) {
    return Reader(list).Read();
}

bool ReadGameLightList(LightListData& list, std::string& listName) {
    const std::string path = ResolvePath(std::string(LightListBase) + LightListExtension);
    std::string bytes, reason;
    if (!ReadFileBytes(path, bytes, reason, DataListCap)) {
        // No list is a folder drawn full-bright; anything else in its place is a mistake.
        if (reason == std::strerror(ENOENT)) return false;
        throw DataError::Unreadable(path, reason);
    }
    DataFile file(std::move(bytes), path);
    listName = file.FileName();
    list = ParseLightList(file);
    return true;
}
