// The object-file reader: lines and tokens into plain quad records, every failure a DataError
// that says which token of which line was wrong and what belonged there.
#include "ObjectFile.h"

#include <algorithm>

namespace {
const char* const Axes[3] = {"x", "y", "z"};
const char* const Channels[4] = {"red", "green", "blue", "alpha"};

// Hands out the tokens of one quad line and converts them, counting positions so an error can
// say "token 17" to someone looking at the file in an editor.
class QuadLineReader {
  public:
    QuadLineReader(const DataFile& file, std::string_view line) : File(file), Rest(line) {}

    std::string_view Text() {
        ++Position;
        Last = NextToken(Rest);
        return Last;
    }
    float Float(const std::string& what) {
        const std::string_view token = Text();
        float value = 0;
        if (!ParseFloat(token, value)) File.Fail(token, Expected("a number", what));
        return value;
    }
    std::int32_t Integer(const std::string& what) {
        const std::string_view token = Text();
        std::int32_t value = 0;
        if (!ParseInteger(token, value)) File.Fail(token, Expected("a whole number", what));
        return value;
    }
    // Integers stored into 8-bit fields keep their low 8 bits: 256 is 0, -1 is 255.
    std::uint8_t Byte(const std::string& what) { return static_cast<std::uint8_t>(Integer(what)); }
    TVector3 Vector(const std::string& what) {
        TVector3 v;
        v.x = Float(what + " " + Axes[0]);
        v.y = Float(what + " " + Axes[1]);
        v.z = Float(what + " " + Axes[2]);
        return v;
    }
    std::string Expected(const char* kind, const std::string& what) const {
        return std::string(kind) + " (token " + std::to_string(Position) + ": " + what + ")";
    }
    std::string_view LastToken() const { return Last; }
    const DataFile& File;

  private:
    std::string_view Rest;
    std::string_view Last;
    int Position = 0;
};

TQuadLayer ReadLayer(QuadLineReader& reader, int index) {
    const std::string layer = "layer " + std::to_string(index + 1) + " ";
    TQuadLayer l;
    l.Texture = reader.Integer(layer + "texture index");
    l.TexScale = reader.Float(layer + "texture scale");
    l.ExtraFloat = reader.Float(layer + "extra number");
    l.ExtraByte1 = reader.Byte(layer + "extra byte 1");
    l.ExtraByte2 = reader.Byte(layer + "extra byte 2");
    l.ExtraByte3 = reader.Byte(layer + "extra byte 3");
    l.ExtraVector1 = reader.Vector(layer + "extra vector 1");
    l.ExtraVector2 = reader.Vector(layer + "extra vector 2");
    return l;
}
} // namespace

TQuadLayer MakeQuadLayer(std::int32_t texture, float texScale, float extraFloat, std::uint8_t extraByte1,
                         std::uint8_t extraByte2, std::uint8_t extraByte3, TVector3 extraVector1,
                         TVector3 extraVector2) {
    TQuadLayer layer;
    layer.Texture = texture;
    layer.TexScale = texScale;
    layer.ExtraFloat = extraFloat;
    layer.ExtraByte1 = extraByte1;
    layer.ExtraByte2 = extraByte2;
    layer.ExtraByte3 = extraByte3;
    layer.ExtraVector1 = extraVector1;
    layer.ExtraVector2 = extraVector2;
    return layer;
}

TQuadLayer DefaultQuadLayer() {
    return MakeQuadLayer(7, 1.0f, 1.0f, 0, 0, 2, TVector3{}, TVector3{});
}

std::uint8_t ModeCodeFromToken(std::string_view token) {
    if (token == "0") return 3;
    if (token == "1") return 2;
    if (token == "2") return 1;
    if (token == "3") return 0;
    return 2;
}

TQuadRecord ParseQuadLine(const DataFile& file, std::string_view line) {
    QuadLineReader reader(file, line);
    TQuadRecord quad;
    TVector3* const corners[4] = {&quad.Corner1, &quad.Corner2, &quad.Corner3, &quad.Corner4};
    for (int c = 0; c < 4; ++c)
        *corners[c] = reader.Vector("corner " + std::to_string(c + 1));
    for (int c = 0; c < 4; ++c) {
        float* const channels[4] = {&quad.Colors[c].Red, &quad.Colors[c].Green, &quad.Colors[c].Blue,
                                    &quad.Colors[c].Alpha};
        for (int k = 0; k < 4; ++k)
            *channels[k] = reader.Float("colour " + std::to_string(c + 1) + " " + Channels[k]);
    }
    quad.ExtraByte1 = reader.Byte("extra byte 1");
    quad.ExtraByte2 = reader.Byte("extra byte 2");
    quad.ExtraVector1 = reader.Vector("extra vector 1");
    quad.ExtraVector2 = reader.Vector("extra vector 2");
    quad.ExtraVector3 = reader.Vector("extra vector 3");

    quad.ModeCode = 2;
    quad.Layers.assign(1, DefaultQuadLayer());
    quad.ModeCode = ModeCodeFromToken(reader.Text());

    const std::int32_t layerCount = reader.Integer("layer count");
    // Drawing and the world need layer 0 of every quad; a quad without one has no look at all.
    if (layerCount < 1)
        file.Fail(reader.LastToken(), reader.Expected("a layer count of 1 or more", "layer count"));
    // Layers present keep their values and new ones start zeroed, but every layer is then read in
    // full. The line is read group by group rather than sized up front, so a huge count on a short
    // line fails at its first missing token instead of reserving memory for it.
    for (std::int32_t i = 0; i < layerCount; ++i) {
        const TQuadLayer layer = ReadLayer(reader, i);
        if (static_cast<std::size_t>(i) < quad.Layers.size())
            quad.Layers[static_cast<std::size_t>(i)] = layer;
        else
            quad.Layers.push_back(layer);
    }
    return quad;
}

TObjectFileData ParseObjectFile(DataFile& file) {
    TObjectFileData data;
    data.Name = file.ReadLine();
    file.ReadLine(); // free text: authors keep notes here
    const std::string countLine = file.ReadLine();
    std::int32_t count = 0;
    const char* const expectedCount = "a quad count (a whole number, 0 or more)";
    if (!ParseInteger(countLine, count) || count < 0) file.Fail(countLine, expectedCount);

    // A count far beyond the lines present fails at the first missing line; reserve no more
    // than a file could plausibly hold before that.
    data.Quads.reserve(static_cast<std::size_t>(std::min<std::int32_t>(count, 1 << 16)));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string line = file.ReadLine();
        if (file.PastEnd())
            file.Fail(line, "quad line " + std::to_string(i + 1) + " of " + std::to_string(count));
        data.Quads.push_back(ParseQuadLine(file, line));
    }
    return data;
}

TObjectFileData ReadObjectFile(std::string_view dataPath) {
    DataFile file = DataFile::Open(dataPath);
    return ParseObjectFile(file);
}
