// Object files read into plain records: one model's quads with their corners, colours, carried
// values and texture layers. No OpenGL here, so the data checker and the fuzz targets use it
// without a context; TModel::LoadFromFile turns the records into quads, boxes and display lists.
#pragma once

#include "common/Color.h"
#include "common/DataText.h"
#include "geometry/VectorMath.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One texture layer of a quad. Only layer 0 decides how a quad looks (its Texture and TexScale);
// the other fields are carried from the file and copied, never interpreted.
struct TQuadLayer {
    std::int32_t Texture = 0; // texture index, -1 = none
    float TexScale = 0;       // texture repeats across the quad
    float ExtraFloat = 0;
    std::uint8_t ExtraByte1 = 0;
    std::uint8_t ExtraByte2 = 0;
    std::uint8_t ExtraByte3 = 0;
    TVector3 ExtraVector1;
    TVector3 ExtraVector2;
};

TQuadLayer MakeQuadLayer(std::int32_t texture, float texScale, float extraFloat, std::uint8_t extraByte1,
                         std::uint8_t extraByte2, std::uint8_t extraByte3, TVector3 extraVector1,
                         TVector3 extraVector2);

// What a quad line of an object file gives, field for field (the quad's name and Param are not in
// the file). Corners are in strip order: the faces are (Corner3, Corner1, Corner2) and
// (Corner3, Corner2, Corner4).
struct TQuadRecord {
    TVector3 Corner1, Corner2, Corner3, Corner4;
    TColor4 Colors[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    std::uint8_t ExtraByte1 = 0;
    std::uint8_t ExtraByte2 = 0;
    TVector3 ExtraVector1, ExtraVector2;
    TVector3 ExtraVector3{1, 100, 1};
    std::uint8_t ModeCode = 2;
    std::vector<TQuadLayer> Layers; // never empty once read: a quad without a layer is refused
};

struct TObjectFileData {
    std::string Name; // line 1, the model's name from now on
    std::vector<TQuadRecord> Quads;
};

// Tokens before the first layer group of a quad line, and tokens per layer group.
constexpr int QuadLineFixedTokens = 41;
constexpr int LayerGroupTokens = 12;

// The layer a quad has before its line's layers are read. The file always overwrites it, since a
// quad line must give at least one layer.
TQuadLayer DefaultQuadLayer();

// Mode token (token 40) to ModeCode: "0" -> 3, "1" -> 2, "2" -> 1, "3" -> 0; any other text,
// empty included, gives 2.
std::uint8_t ModeCodeFromToken(std::string_view token);

// Reads one quad line. Tokens each end in exactly one space; text after the last layer group is
// ignored. Throws DataError through `file` (which must have just read `line`) naming the token:
// a token that is not a number (empty included), a layer count below 1.
TQuadRecord ParseQuadLine(const DataFile& file, std::string_view line);

// Reads a whole object file: name line, a line ignored, the quad count Q, then Q quad lines;
// anything after them is not read. A negative count, a missing line or a bad token throws
// DataError naming the file and line.
TObjectFileData ParseObjectFile(DataFile& file);
// Opens `dataPath` (Windows-1251, '\' folders) and parses it; DataError when it cannot be read.
TObjectFileData ReadObjectFile(std::string_view dataPath);
