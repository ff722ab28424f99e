// Readers of the object list and the map file, and the scene read as a whole.
#include "map/SceneFiles.h"

#include "common/Files.h"
#include "common/LoadThreads.h"

namespace {
// Takes the next token off the front of `rest`, so calls must follow the order of the line.
// `token` is only the 1-based position quoted in the error; it does not choose what is read.
float FloatToken(const DataFile& file, std::string_view& rest, int token, const std::string& what) {
    const std::string_view text = NextToken(rest);
    float value = 0;
    if (!ParseFloat(text, value)) file.Fail(text, TokenExpected("a number", token, what));
    return value;
}

} // namespace

std::string PathFolder(std::string_view path) {
    return std::string(FolderPart(path));
}

std::string ObjectFilePath(std::string_view folder, std::string_view modelName) {
    return std::string(folder) + std::string(modelName) + ObjectFileExtension;
}

TObjectListData ParseObjectList(DataFile& list, std::string_view folder) {
    TObjectListData data;
    data.Folder = std::string(folder);
    const std::int32_t count = list.ReadCount("a model count");
    data.ModelNames.reserve(ReserveFor(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name = list.ReadLine();
        // Tested after the read, so a missing line fails but a blank one is kept as an empty name.
        // With a count of 3 and only two names, the pass with i = 2 reports "model name 3 of 3".
        if (list.PastEnd())
            list.Fail(name, "model name " + std::to_string(i + 1) + " of " + std::to_string(count));
        data.ModelNames.push_back(std::move(name));
    }
    return data;
}

// The three placement vectors grow together, one entry per pass, so one index means the same
// placement in each; CheckPlacements relies on this to find the map line.
TMapData ParseMap(DataFile& map) {
    TMapData data;
    data.FileName = map.FileName();
    {
        // `rest` is a view into `line`, so the string has to outlive the token reads.
        const std::string line = map.ReadLine();
        std::string_view rest = line;
        data.StartPoint.x = FloatToken(map, rest, 1, "start point x");
        data.StartPoint.y = FloatToken(map, rest, 2, "start point y");
        data.StartPoint.z = FloatToken(map, rest, 3, "start point z");
    }
    const std::int32_t count = map.ReadCount("a placement count");
    data.PlacementNames.reserve(ReserveFor(count));
    data.Placements.reserve(ReserveFor(count));
    data.PlacementLines.reserve(ReserveFor(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string line = map.ReadLine();
        // Checked before any token is taken, so a short file is reported as a missing placement,
        // not as a bad offset.
        if (map.PastEnd())
            map.Fail(line, "placement line " + std::to_string(i + 1) + " of " + std::to_string(count));
        std::string_view rest = line;
        std::string name(NextToken(rest));
        TPlacement placement;
        placement.Offset.x = FloatToken(map, rest, 2, "offset x");
        placement.Offset.y = FloatToken(map, rest, 3, "offset y");
        placement.Offset.z = FloatToken(map, rest, 4, "offset z");
        // The name and offsets were tokens 1 to 4, so k = 0 reads token 5 as "reserved value 1"
        // and k = 5 reads token 10 as "reserved value 6".
        for (int k = 0; k < 6; ++k)
            placement.Reserved[static_cast<size_t>(k)] =
                FloatToken(map, rest, 5 + k, "reserved value " + std::to_string(k + 1));
        data.PlacementNames.push_back(std::move(name));
        data.Placements.push_back(placement);
        data.PlacementLines.push_back(map.LineNumber());
    }
    return data;
}

std::int32_t FindModelIn(const std::vector<std::string>& modelNames, std::string_view name) {
    // Runs from size down to 1 and looks at i - 1, because an unsigned index could not fall below
    // 0 to end the loop. For names A, B, A a search for A returns 2.
    for (size_t i = modelNames.size(); i > 0; --i)
        if (modelNames[i - 1] == name) return static_cast<std::int32_t>(i - 1);
    return -1;
}

DataError UnknownModelError(const std::string& mapFile, const std::vector<int>& placementLines, size_t i,
                            const std::string& name) {
    return DataError::Stated(mapFile, i < placementLines.size() ? placementLines[i] : 0, name,
                             "the name of a model in the object list",
                             "model " + DataError::Quote(name) +
                                 " is not in the object list (names match exactly, case included)");
}

void CheckPlacements(const TMapData& map, const std::vector<std::string>& modelNames) {
    for (size_t i = 0; i < map.PlacementNames.size(); ++i)
        if (FindModelIn(modelNames, map.PlacementNames[i]) < 0)
            throw UnknownModelError(map.FileName, map.PlacementLines, i, map.PlacementNames[i]);
}

TSceneData ReadSceneData(std::string_view objectListBase, std::string_view mapBase) {
    TSceneData scene;
    const std::string listPath = std::string(objectListBase) + ObjectListExtension;
    DataFile list = DataFile::Open(listPath);
    scene.List = ParseObjectList(list, PathFolder(listPath));
    // The object files and then the map, read on both load threads: items in list order with the
    // map last, so the first error in that order is the one a one-thread read would meet.
    const std::size_t files = scene.List.ModelNames.size();
    // Sized before the threads start: each item then writes only its own slot, and no growth moves
    // the others.
    scene.Objects.resize(files);
    ForEachSplit(
        files + 1, [](std::size_t) { return std::size_t{1}; },
        [&](std::size_t i) {
            // With two models, items 0 and 1 are object files and item 2 is the map.
            if (i < files) {
                scene.Objects[i] =
                    ReadObjectFile(ObjectFilePath(scene.List.Folder, scene.List.ModelNames[i]));
            } else {
                DataFile map = DataFile::Open(std::string(mapBase) + MapExtension);
                scene.Map = ParseMap(map);
            }
        });
    // Needs both the names and the finished map, so it comes after the split reads.
    CheckPlacements(scene.Map, scene.List.ModelNames);
    return scene;
}
