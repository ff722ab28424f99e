// The object-file reader: lines and tokens into plain quad records, every failure a DataError
// that says which token of which line was wrong and what belonged there.
#include "objects/ObjectFile.h"

#include <algorithm>

namespace {
const char* const Axes[3] = {"x", "y", "z"};
const char* const Channels[4] = {"red", "green", "blue", "alpha"};
const char* const LayerFields[LayerGroupTokens] = {
    "texture index",    "texture scale",    "extra number",     "extra byte 1",
    "extra byte 2",     "extra byte 3",     "extra vector 1 x", "extra vector 1 y",
    "extra vector 1 z", "extra vector 2 x", "extra vector 2 y", "extra vector 2 z"};

// What token `position` (1-based) of a quad line holds, as an error message names it. Built only
// when a token is wrong, so reading a sound line costs no text.
std::string TokenMeaning(int position) {
    const int i = position - 1;
    if (i < 12) return "corner " + std::to_string(i / 3 + 1) + " " + Axes[i % 3];
    if (i < 28) return "colour " + std::to_string((i - 12) / 4 + 1) + " " + Channels[(i - 12) % 4];
    if (i < 30) return "extra byte " + std::to_string(i - 27);
    if (i < 39) return "extra vector " + std::to_string((i - 30) / 3 + 1) + " " + Axes[(i - 30) % 3];
    if (i == 39) return "mode";
    if (i == 40) return "layer count";
    const int k = i - QuadLineFixedTokens;
    return "layer " + std::to_string(k / LayerGroupTokens + 1) + " " + LayerFields[k % LayerGroupTokens];
}

// Hands out the tokens of one quad line in order and converts them, counting positions so an
// error can say "token 17" to someone looking at the file in an editor.
class QuadLineReader {
  public:
    QuadLineReader(const DataFile& file, std::string_view line) : File(file), Rest(line) {}

    std::string_view Text() {
        ++Position;
        Last = NextToken(Rest);
        return Last;
    }
    float Float() {
        const std::string_view token = Text();
        float value = 0;
        if (!ParseFloat(token, value)) Fail("a number");
        return value;
    }
    std::int32_t Integer() {
        const std::string_view token = Text();
        std::int32_t value = 0;
        if (!ParseInteger(token, value)) Fail("a whole number");
        return value;
    }
    // Integers stored into 8-bit fields keep their low 8 bits: 256 is 0, -1 is 255.
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Integer()); }
    TVector3 Vector() {
        TVector3 v;
        v.x = Float();
        v.y = Float();
        v.z = Float();
        return v;
    }
    // The token last handed out is wrong: `kind` belonged there.
    [[noreturn]] void Fail(const char* kind) const {
        File.Fail(Last, TokenExpected(kind, Position, TokenMeaning(Position)));
    }

  private:
    const DataFile& File;
    std::string_view Rest;
    std::string_view Last;
    int Position = 0;
};

TQuadLayer ReadLayer(QuadLineReader& reader) {
    TQuadLayer l;
    l.Texture = reader.Integer();
    l.TexScale = reader.Float();
    l.ExtraFloat = reader.Float();
    l.ExtraByte1 = reader.Byte();
    l.ExtraByte2 = reader.Byte();
    l.ExtraByte3 = reader.Byte();
    l.ExtraVector1 = reader.Vector();
    l.ExtraVector2 = reader.Vector();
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
    quad.Corner1 = reader.Vector();
    quad.Corner2 = reader.Vector();
    quad.Corner3 = reader.Vector();
    quad.Corner4 = reader.Vector();
    for (TColor4& color : quad.Colors) {
        color.Red = reader.Float();
        color.Green = reader.Float();
        color.Blue = reader.Float();
        color.Alpha = reader.Float();
    }
    quad.ExtraByte1 = reader.Byte();
    quad.ExtraByte2 = reader.Byte();
    quad.ExtraVector1 = reader.Vector();
    quad.ExtraVector2 = reader.Vector();
    quad.ExtraVector3 = reader.Vector();

    quad.ModeCode = 2;
    quad.Layers.assign(1, DefaultQuadLayer());
    quad.ModeCode = ModeCodeFromToken(reader.Text());

    const std::int32_t layerCount = reader.Integer();
    // Drawing and the world need layer 0 of every quad; a quad without one has no look at all.
    if (layerCount < 1) reader.Fail("a layer count of 1 or more");
    // Layers present keep their values and new ones start zeroed, but every layer is then read in
    // full. The line is read group by group rather than sized up front, so a huge count on a short
    // line fails at its first missing token instead of reserving memory for it.
    for (std::int32_t i = 0; i < layerCount; ++i) {
        const TQuadLayer layer = ReadLayer(reader);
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
    const std::int32_t count = file.ReadCount("a quad count");
    data.Quads.reserve(ReserveFor(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string line = file.ReadLine();
        if (file.PastEnd())
            file.Fail(line, "quad line " + std::to_string(i + 1) + " of " + std::to_string(count));
        data.Quads.push_back(ParseQuadLine(file, line));
    }
    return data;
}

TObjectFileData ReadObjectFile(std::string_view dataPath) {
    DataFile file = DataFile::Open(dataPath, ObjectFileCap);
    return ParseObjectFile(file);
}
