// The map reader and the placement check on arbitrary text: placements in line order, or a
// DataError naming the file and a line.
#include "map/SceneFiles.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    DataFile file(text, "fuzz.draskmap");
    try {
        const TMapData map = ParseMap(file);
        const std::size_t count = map.Placements.size();
        if (map.PlacementNames.size() != count || map.PlacementLines.size() != count) std::abort();
        for (std::size_t i = 0; i < count; ++i)
            if (map.PlacementLines[i] != static_cast<int>(i) + 3) std::abort();
        // Lookups and the check against a small object list.
        const std::vector<std::string> models = {"floor", "wall", "floor"};
        for (const std::string& name : map.PlacementNames) {
            const std::int32_t index = FindModelIn(models, name);
            if (index >= 0 && models[static_cast<std::size_t>(index)] != name) std::abort();
        }
        CheckPlacements(map, models);
    } catch (const DataError& error) {
        if (std::strncmp(error.what(), "fuzz.draskmap:", 14) != 0 || error.Line() < 1) std::abort();
    }
    return 0;
}
