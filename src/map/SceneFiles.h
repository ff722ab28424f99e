// The object list and the map file read into plain tables, and the whole scene's files read
// without building anything. No OpenGL: the data checker and the fuzz targets use this alone.
#pragma once

#include "common/DataError.h"
#include "common/DataText.h"
#include "common/GameFolder.h"
#include "geometry/VectorMath.h"
#include "objects/ObjectFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A model placed in the world: its quads move by Offset. Reserved values are kept, unused.
struct TPlacement {
    TVector3 Offset;
    std::array<float, 6> Reserved{};
};

struct TObjectListData {
    std::string Folder;                  // where the object files lie, with its final separator
    std::vector<std::string> ModelNames; // whole lines, spaces included, in list order
};

struct TMapData {
    std::string FileName; // as errors name it
    TVector3 StartPoint;
    std::vector<std::string> PlacementNames;
    std::vector<TPlacement> Placements;
    std::vector<int> PlacementLines; // the map line of each placement, for errors found later
};

// The folder part of a path: up to and including its last '\' or '/'; "" when it has none.
std::string PathFolder(std::string_view path);
// The object file of a model: folder + name + ".draskobj".
std::string ObjectFilePath(std::string_view folder, std::string_view modelName);

// Line 1 the model count N (0 or more), then N lines each a model name. Lines after them are
// not read. DataError for a bad or negative count or a name line missing at the end.
TObjectListData ParseObjectList(DataFile& list, std::string_view folder);
// Line 1 the start point (three number tokens), line 2 the placement count M (0 or more), then
// M placement lines: a name token and nine number tokens (offset x, y, z, six reserved).
// Tokens each end in exactly one space; text after the last one is ignored.
TMapData ParseMap(DataFile& map);

// Index of the last name equal to `name`, byte for byte (a later duplicate wins); -1 if none.
std::int32_t FindModelIn(const std::vector<std::string>& modelNames, std::string_view name);
// The error for placement `i` (named `name`) whose model is not in the object list: it names the
// placement's map line. The engine's load and the checker both report it with these words.
DataError UnknownModelError(const std::string& mapFile, const std::vector<int>& placementLines, size_t i,
                            const std::string& name);
// DataError naming the map line of the first placement whose model is not in `modelNames`.
void CheckPlacements(const TMapData& map, const std::vector<std::string>& modelNames);

// Every file of a scene, read and checked, nothing built.
struct TSceneData {
    TObjectListData List;
    std::vector<TObjectFileData> Objects; // same index as List.ModelNames
    TMapData Map;
};
// Reads objectListBase + ".drasklst", every object file it names, and mapBase + ".draskmap",
// and checks every placement names a model. Throws the first DataError met, in that order.
TSceneData ReadSceneData(std::string_view objectListBase, std::string_view mapBase);
