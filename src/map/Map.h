// The scene: the models of the object list, the map's placements and start point, and the world
// mesh assembled from them. Loading builds display lists, so it needs a current OpenGL context;
// SceneFiles.h reads the same files without one.
#pragma once

#include "geometry/MeshStore.h"
#include "geometry/VectorMath.h"
#include "map/SceneFiles.h"
#include "objects/Objects.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Module state, replaced as a whole by each successful load.
struct MapState {
    std::int32_t ModelCount = 0;
    std::vector<std::string> ModelNames;         // as the object list spells them
    std::vector<std::unique_ptr<TModel>> Models; // same index as ModelNames
    TVector3 StartPoint;                         // the viewer starts 4 above it
    std::int32_t PlacementCount = 0;
    std::vector<std::string> PlacementNames;
    std::vector<TPlacement> Placements;
    std::string MapFileName;         // for errors found when the world is built
    std::vector<int> PlacementLines; // map line of each placement
};

MapState& MapModule();
// Drops the models (deleting their display lists: call with the context current) and the map.
void ResetMapState();

// Told, on the loading thread, as each step of a load begins: the step's name, its number from 0,
// and how many steps there are. A load takes LoadSteps steps.
using LoadProgressFn = std::function<void(const char* step, int index, int steps)>;
constexpr int LoadSteps = 3;

// Index of the last model whose list name equals `name` byte for byte; -1 when none does.
std::int32_t FindModel(std::string_view name);
// Empties `render` and appends every quad of primitive list 0 of every placed model, in
// placement then quad order, through AppendQuad with the placement's offset; then derives it and
// groups it into drawing chunks (WorldChunks.h). A placement naming no model throws DataError with
// its map line, before `render` is touched. No OpenGL: it may run beside the context's thread.
void BuildWorld(TRender& render);

// New game and Load: the object list, its object files and the map are all read and checked
// (every placement must name a model) before anything is built. Only when all of it is sound
// are the models built, the module state replaced and `world` rebuilt by BuildWorld (beside the
// models' display lists, which stay on the calling thread: it must own the context). On a
// DataError nothing changes: the previous models, placements, start point and world mesh stay
// exactly as they were, and whatever the attempt built is released. `progress`, when given, hears
// of each step as it begins.
void LoadScene(TRender& world, std::string_view objectListBase = ObjectListBase,
               std::string_view mapBase = MapBase, const LoadProgressFn& progress = {});
