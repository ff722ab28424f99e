// Scene loading: files to tables to models, and the placed models merged into the world mesh.
#include "map/Map.h"

#include "common/LoadThreads.h"
#include "geometry/MeshDrawing.h"
#include "objects/QuadMesh.h"

#include <algorithm>

namespace {
// The files' records move into the models: nothing reads them afterwards. Models are made in
// list order on this thread (a nameless one draws a random name); their quads and boxes are
// filled on both load threads. Their display lists are recorded later, beside world assembly.
std::vector<std::unique_ptr<TModel>> BuildModels(const std::vector<std::string>& names,
                                                 std::vector<TObjectFileData>& files) {
    std::vector<std::unique_ptr<TModel>> models;
    models.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        models.push_back(std::make_unique<TModel>(names[i]));
        models.back()->AddPrimitive();
    }
    ForEachSplit(
        names.size(), [&files](std::size_t i) { return files[i].Quads.size() + 1; },
        [&](std::size_t i) { models[i]->TakeQuads(std::move(files[i])); });
    return models;
}

void ReplaceModels(std::vector<std::string> names, std::vector<std::unique_ptr<TModel>> models) {
    MapState& state = MapModule();
    state.ModelCount = static_cast<std::int32_t>(names.size());
    state.ModelNames = std::move(names);
    state.Models = std::move(models);
}

void ReplaceMap(TMapData map) {
    MapState& state = MapModule();
    state.StartPoint = map.StartPoint;
    state.PlacementCount = static_cast<std::int32_t>(map.Placements.size());
    state.PlacementNames = std::move(map.PlacementNames);
    state.Placements = std::move(map.Placements);
    state.MapFileName = std::move(map.FileName);
    state.PlacementLines = std::move(map.PlacementLines);
}
} // namespace

MapState& MapModule() {
    static MapState state;
    return state;
}

void ResetMapState() {
    MapModule() = MapState();
}

std::int32_t FindModel(std::string_view name) {
    return FindModelIn(MapModule().ModelNames, name);
}

namespace {
// BuildWorld up to its derivation: the placed quads, appended.
void PlaceWorldQuads(TRender& render) {
    const MapState& state = MapModule();
    // Every model is looked up first, so a bad placement leaves the world as it was.
    std::vector<const TModel*> placed;
    placed.reserve(state.PlacementNames.size());
    for (size_t i = 0; i < state.PlacementNames.size(); ++i) {
        const std::int32_t index = FindModel(state.PlacementNames[i]);
        if (index < 0 || static_cast<size_t>(index) >= state.Models.size())
            throw UnknownModelError(state.MapFileName, state.PlacementLines, i, state.PlacementNames[i]);
        placed.push_back(state.Models[static_cast<size_t>(index)].get());
    }

    render.ObjectCount = 0;
    std::size_t quads = 0;
    for (const TModel* model : placed)
        if (model->PrimitiveCount >= 1 && model->Primitives[0])
            quads += static_cast<std::size_t>(std::max(model->Primitives[0]->QuadCount, 0));
    ReserveQuads(render, quads);
    for (size_t i = 0; i < placed.size(); ++i) {
        const TModel& model = *placed[i];
        if (model.PrimitiveCount < 1 || !model.Primitives[0]) continue;
        const TGLPremitives& primitives = *model.Primitives[0];
        const TVector3 o = state.Placements[i].Offset;
        for (std::int32_t k = 0; k < primitives.QuadCount; ++k) {
            AppendQuad(render, primitives.Quads[static_cast<size_t>(k)], o);
        }
    }
}
} // namespace

void BuildWorld(TRender& render) {
    PlaceWorldQuads(render);
    DeriveWorldMesh(render);
}

void LoadScene(TRender& world, std::string_view objectListBase, std::string_view mapBase,
               const LoadProgressFn& progress) {
    if (progress) progress("Reading the scene", 0, LoadSteps);
    TSceneData scene = ReadSceneData(objectListBase, mapBase);
    // Past this point nothing in the files can fail; building only allocates and compiles.
    if (progress) progress("Building the models", 1, LoadSteps);
    auto models = BuildModels(scene.List.ModelNames, scene.Objects);
    ReplaceModels(std::move(scene.List.ModelNames), std::move(models));
    ReplaceMap(std::move(scene.Map));
    if (progress) progress("Recording and placing the models", 2, LoadSteps);
    // The display lists are recorded here, where the context is; placing the quads reads only
    // the models' quads, which nothing changes meanwhile, so it runs beside. Then, while planes
    // and the collision grid are derived beside, this thread groups the drawing chunks and hands
    // them and the vertices to OpenGL, which the first game frame would otherwise do alone.
    // A long step is shown as still going while this thread waits.
    const auto stillGoing = [&progress] {
        if (progress) progress("Recording and placing the models", 2, LoadSteps);
    };
    RunSideBySide(
        [] {
            for (const auto& model : MapModule().Models)
                model->BuildDisplayLists();
        },
        [&world] { PlaceWorldQuads(world); }, stillGoing);
    DeriveWorldMesh(
        world, [&world] { PrepareMeshDrawing(world); }, stillGoing);
}
