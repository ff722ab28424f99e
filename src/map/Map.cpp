// Scene loading: files to tables to models, and the placed models merged into the world mesh.
#include "map/Map.h"

#include "common/LoadThreads.h"
#include "geometry/MeshDrawing.h"
#include "objects/QuadMesh.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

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
// How far the thread storing the world's quads has come, for the context thread to follow: it
// hands OpenGL the vertices and makes the planes of what is stored, while it would otherwise
// wait. The lists are reserved for every quad before the first is stored, so the arrays never
// move, and what a count covers is written before the count is published.
struct PlacementFeed {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Started = false; // the pointers and Total are set
    bool Ended = false;   // nothing more will come, whether or not all of it did
    std::uint32_t Total = 0, Vertices = 0, Triangles = 0;
    const TVector3* VertexData = nullptr;
    const TTexCoord* TexCoordData = nullptr;
    const TTriangle* TriangleData = nullptr;

    void Publish(const TObj& obj, std::uint32_t total, bool ended) {
        {
            const std::lock_guard<std::mutex> lock(Lock);
            if (!Started) {
                Started = true;
                Total = total;
                VertexData = obj.Vertices.data();
                TexCoordData = obj.TexCoords.data();
                TriangleData = obj.Triangles.data();
            }
            Vertices = obj.VertexCount;
            Triangles = obj.TriangleCount;
            Ended = Ended || ended;
        }
        Changed.notify_one();
    }
    void End() {
        {
            const std::lock_guard<std::mutex> lock(Lock);
            Ended = true;
        }
        Changed.notify_one();
    }
};

// Quads stored between two reports to the follower: small enough that it starts soon, large
// enough that the lock is not the work.
constexpr std::uint32_t FeedQuads = 16384;

// BuildWorld up to its derivation: the placed quads, appended. With a feed, the progress is
// published as it goes; the feed ends only with the caller.
void PlaceWorldQuads(TRender& render, PlacementFeed* feed = nullptr) {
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
    // Counts are 32-bit; a world past them is placed without a follower.
    if (quads > std::numeric_limits<std::uint32_t>::max() / 4) feed = nullptr;
    std::uint32_t sinceReport = 0;
    bool started = false;
    for (size_t i = 0; i < placed.size(); ++i) {
        const TModel& model = *placed[i];
        if (model.PrimitiveCount < 1 || !model.Primitives[0]) continue;
        const TGLPremitives& primitives = *model.Primitives[0];
        const TVector3 o = state.Placements[i].Offset;
        for (std::int32_t k = 0; k < primitives.QuadCount; ++k) {
            AppendQuad(render, primitives.Quads[static_cast<size_t>(k)], o);
            // The first quad starts object 0 afresh, so only from there on do its lists stay put.
            if (feed && (!started || ++sinceReport == FeedQuads)) {
                started = true;
                sinceReport = 0;
                feed->Publish(render.Objects[0], static_cast<std::uint32_t>(quads), false);
            }
        }
    }
    if (feed && started) feed->Publish(render.Objects[0], static_cast<std::uint32_t>(quads), true);
}

// The context thread's side of the feed: vertices handed to OpenGL and planes made as the quads
// come. Returns whether every vertex went to OpenGL; the planes made are in object 0's Planes.
bool FollowPlacement(PlacementFeed& feed, TRender& world, const std::function<void()>& stillGoing) {
    std::unique_lock<std::mutex> lock(feed.Lock);
    const auto waitFor = [&](const auto& ready) {
        while (!feed.Changed.wait_for(lock, std::chrono::milliseconds(WaitingCallMs), ready))
            if (stillGoing) {
                lock.unlock();
                stillGoing();
                lock.lock();
            }
    };
    waitFor([&] { return feed.Started || feed.Ended; });
    if (!feed.Started) return false;
    const std::uint32_t total = feed.Total, vertexCount = 4 * total;
    const TVector3* vertices = feed.VertexData;
    const TTexCoord* texCoords = feed.TexCoordData;
    const TTriangle* triangles = feed.TriangleData;
    lock.unlock();

    const bool upload = BeginVertexUpload(vertexCount);
    std::vector<TPlane>& planes = world.Objects[0].Planes;
    planes.clear();
    planes.reserve(2 * std::size_t{total});
    std::uint32_t uploaded = 0;
    for (;;) {
        lock.lock();
        waitFor([&] { return feed.Vertices > uploaded || planes.size() < feed.Triangles || feed.Ended; });
        const std::uint32_t stored = feed.Vertices, storedTriangles = feed.Triangles;
        const bool ended = feed.Ended;
        lock.unlock();
        if (upload && stored > uploaded) UploadVertices(uploaded, stored - uploaded, vertices, texCoords);
        uploaded = stored;
        AppendPlanes(planes, vertices, triangles, storedTriangles);
        if (ended) return upload && uploaded == vertexCount;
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
    // the models' quads, which nothing changes meanwhile, so it runs beside, and then groups the
    // drawing chunks and surfaces. Then, while planes and the collision grid are derived beside,
    // this thread hands them and the vertices to OpenGL, which the first game frame would
    // otherwise do alone.
    // A long step is shown as still going while this thread waits.
    const auto stillGoing = [&progress] {
        if (progress) progress("Recording and placing the models", 2, LoadSteps);
    };
    const auto record = [] {
        for (const auto& model : MapModule().Models)
            model->BuildDisplayLists();
    };
    // The world's arrays change from here on.
    ReleaseMeshMemory();
    PlacementFeed feed;
    // The placing thread is done long before the lists are recorded when there are many
    // models: it groups the drawing chunks and surfaces meanwhile, which read only the quads.
    const auto place = [&world, &feed] {
        try {
            PlaceWorldQuads(world, &feed);
        } catch (...) {
            feed.End();
            throw;
        }
        feed.End();
        DeriveWorldDrawing(world);
    };
    bool streamed = false;
    if (LoadThreads().Threads < 2) {
        // One thread: the follower finds everything stored and only catches up.
        RunSideBySide(record, place);
        streamed = FollowPlacement(feed, world, stillGoing);
    } else {
        RunSideBySide(
            [&] {
                record();
                streamed = FollowPlacement(feed, world, stillGoing);
            },
            place, stillGoing);
    }
    DeriveWorldMesh(
        world, [&world, streamed] { PrepareMeshDrawing(world, streamed); }, stillGoing, true, true);
}
