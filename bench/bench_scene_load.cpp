// Cost of a scene load on a generated scene of 50 000 quads in 250 models placed 250 times,
// against the floor of any loader: reading the same bytes and converting their numbers.
// The load is measured with no frustum yet (the first New game: every quad is culled while the
// display lists record) and with everything in view (every quad recorded): alone (SceneLoad),
// and paired with the floor iteration by iteration (LoadOverFloor, the ratio to report on a
// shared machine). Then its parts alone: parsing, building the models, recording their lists,
// world assembly with its steps, and what the driver alone takes to record as much geometry.
#include "BenchContext.h"
#include "common/DataText.h"
#include "common/Files.h"
#include "geometry/Frustum.h"
#include "map/Map.h"
#include "objects/Objects.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int ModelCount = 250;
constexpr int QuadsPerModel = 200;

std::string Folder;
std::vector<std::string> Files; // every file a load reads, in the order it reads them

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// A model is a 10 x 20 field of 2 x 2 tiles at slightly varying heights, each with one layer.
std::string ObjectFile(int model) {
    std::string text =
        "model " + std::to_string(model) + "\r\ngenerated\r\n" + std::to_string(QuadsPerModel) + "\r\n";
    for (int q = 0; q < QuadsPerModel; ++q) {
        const float x = 2.0f * (q % 10), z = 2.0f * (q / 10), y = 0.125f * ((q * 7 + model) % 5);
        const float corners[12] = {x, y, z, x + 2, y, z, x, y, z + 2, x + 2, y, z + 2};
        for (float c : corners)
            text += Number(c) + " ";
        text += "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0 0 0 0 0 0 0 0 1 100 1 1 1 ";
        text += std::to_string(q % 4) + " 1.5 1 0 0 2 0 0 0 0 0 0 \r\n";
    }
    return text;
}

void WriteScene() {
    char folder[] = "/tmp/drask-bench-scene-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    Folder = folder;
    auto write = [](const std::string& name, const std::string& text) {
        const std::string path = Folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        Files.push_back(path);
    };
    std::string list = std::to_string(ModelCount) + "\r\n";
    for (int m = 0; m < ModelCount; ++m)
        list += "m" + std::to_string(m) + "\r\n";
    write("ObjList.drasklst", list);
    for (int m = 0; m < ModelCount; ++m)
        write("m" + std::to_string(m) + ".draskobj", ObjectFile(m));
    std::string map = "0 10 0 \r\n" + std::to_string(ModelCount) + "\r\n";
    for (int m = 0; m < ModelCount; ++m)
        map += "m" + std::to_string(m) + " " + Number(20.0f * (m % 16)) + " 0 " + Number(40.0f * (m / 16)) +
               " 0 0 0 0 0 0 \r\n";
    write("Map1.draskmap", map);
}

// Everything in view: every quad passes the frustum test while the lists record.
void WholeSceneInView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1000, 1000, -1000, 1000, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ExtractFrustum();
}

void SceneLoad(benchmark::State& state) {
    ResetFrustumPlanes();
    if (state.range(0) == 1) WholeSceneInView();
    TRender world;
    for (auto _ : state) {
        LoadScene(world, Folder + "/ObjList", Folder + "/Map1");
        benchmark::DoNotOptimize(world.Objects.data());
    }
    glFinish();
    if (world.Objects.empty() || world.Objects[0].VertexCount != 4u * ModelCount * QuadsPerModel)
        state.SkipWithError("the world does not hold every quad");
    state.counters["quads"] = static_cast<double>(ModelCount) * QuadsPerModel;
    ResetMapState();
}
// Long enough for several loads: a single cold one mostly measures the first touch of fresh memory.
BENCHMARK(SceneLoad)
    ->ArgName("in_view")
    ->Arg(0)
    ->Arg(1)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reading and converting alone: the files read and resolved as a load does, every line cut into
// tokens, every token converted as a number. Returns the bytes read.
std::size_t ReadAndConvertOnce() {
    double sum = 0;
    std::size_t bytes = 0;
    for (const std::string& path : Files) {
        DataFile file = DataFile::Open(path);
        while (true) {
            std::string line = file.ReadLine();
            if (file.PastEnd()) break;
            bytes += line.size() + 2;
            std::string_view rest = line;
            for (std::string_view token = NextToken(rest); !token.empty(); token = NextToken(rest)) {
                float value = 0;
                if (ParseFloat(token, value)) sum += value;
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    return bytes;
}

void ReadAndConvertNumbers(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = ReadAndConvertOnce();
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(ReadAndConvertNumbers)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ratio itself, on a shared machine: each iteration times the floor and then a load, back to
// back, so both meet the same neighbours; the fastest of each (other work on the machine only
// ever adds time) gives the ratio, and the median pair its spread. The load runs on two threads
// and the floor on one, so on a busy machine the ratio also says whether the second thread found
// a core; the processor time both take (every thread of the process) is reported beside it, as
// cpu_ratio (median pair), which the neighbours hardly move.
void LoadOverFloor(benchmark::State& state) {
    ResetFrustumPlanes();
    if (state.range(0) == 1) WholeSceneInView();
    TRender world;
    std::vector<double> floors, loads, cpuRatios;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const auto processorMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    for (auto _ : state) {
        const double c0 = processorMs();
        const auto t0 = Clock::now();
        ReadAndConvertOnce();
        const auto t1 = Clock::now();
        const double c1 = processorMs();
        LoadScene(world, Folder + "/ObjList", Folder + "/Map1");
        glFinish();
        const auto t2 = Clock::now();
        const double c2 = processorMs();
        floors.push_back(ms(t1 - t0));
        loads.push_back(ms(t2 - t1));
        cpuRatios.push_back((c2 - c1) / (c1 - c0));
    }
    if (world.Objects.empty() || world.Objects[0].VertexCount != 4u * ModelCount * QuadsPerModel)
        state.SkipWithError("the world does not hold every quad");
    std::vector<double> ratios(floors.size());
    for (std::size_t i = 0; i < floors.size(); ++i)
        ratios[i] = loads[i] / floors[i];
    std::sort(ratios.begin(), ratios.end());
    const double floorMin = *std::min_element(floors.begin(), floors.end());
    const double loadMin = *std::min_element(loads.begin(), loads.end());
    state.counters["floor_ms"] = floorMin;
    state.counters["load_ms"] = loadMin;
    state.counters["ratio"] = loadMin / floorMin;
    state.counters["ratio_median"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    std::sort(cpuRatios.begin(), cpuRatios.end());
    state.counters["cpu_ratio"] = cpuRatios.empty() ? 0 : cpuRatios[cpuRatios.size() / 2];
    ResetMapState();
}
BENCHMARK(LoadOverFloor)
    ->ArgName("in_view")
    ->Arg(0)
    ->Arg(1)
    ->MinTime(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reading and checking every file into plain tables, nothing built: the parse share of a load.
void ReadSceneDataOnly(benchmark::State& state) {
    for (auto _ : state) {
        TSceneData scene = ReadSceneData(Folder + "/ObjList", Folder + "/Map1");
        benchmark::DoNotOptimize(scene.Objects.data());
    }
}
BENCHMARK(ReadSceneDataOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The breakdown: each part of a load alone ----

// As a load builds them, the previous models (if any) freed after the new ones are built.
std::vector<std::unique_ptr<TModel>> BuildModels(TSceneData&& scene) {
    std::vector<std::unique_ptr<TModel>> models;
    for (std::size_t i = 0; i < scene.Objects.size(); ++i) {
        models.push_back(std::make_unique<TModel>(scene.List.ModelNames[i]));
        models.back()->AddPrimitive();
        models.back()->LoadFromData(std::move(scene.Objects[i]));
    }
    return models;
}

// Building the models from files already read: quads, collision boxes, display lists.
void BuildModelsOnly(benchmark::State& state) {
    const TSceneData scene = ReadSceneData(Folder + "/ObjList", Folder + "/Map1");
    ResetFrustumPlanes();
    if (state.range(0) == 1) WholeSceneInView();
    std::vector<std::unique_ptr<TModel>> models;
    for (auto _ : state) {
        // The records move into the models, as in a load; copying them is not the build's cost.
        state.PauseTiming();
        TSceneData copy = scene;
        state.ResumeTiming();
        models = BuildModels(std::move(copy));
        benchmark::DoNotOptimize(models.data());
    }
    glFinish();
}
BENCHMARK(BuildModelsOnly)->ArgName("in_view")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Recording the display lists of models already built, everything in view.
void RecordListsOnly(benchmark::State& state) {
    ResetFrustumPlanes();
    WholeSceneInView();
    auto models = BuildModels(ReadSceneData(Folder + "/ObjList", Folder + "/Map1"));
    for (auto _ : state) {
        for (auto& model : models)
            model->BuildDisplayLists();
    }
    glFinish();
}
BENCHMARK(RecordListsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// World assembly alone (quads merged, derived, grid, chunks), and its parts on the result.
void WorldAssembly(benchmark::State& state) {
    TRender world;
    LoadScene(world, Folder + "/ObjList", Folder + "/Map1");
    const int part = static_cast<int>(state.range(0));
    TObj& obj = world.Objects[0];
    for (auto _ : state) {
        switch (part) {
        case 0:
            BuildWorld(world);
            break;
        case 1:
            ComputeVertexFrames(world);
            break;
        case 2:
            BuildCollisionGrid(obj.Grid, obj.Vertices, obj.Triangles, obj.TriangleCount, GridCellSize);
            break;
        case 3:
            BuildWorldChunks(obj);
            break;
        }
        benchmark::DoNotOptimize(world.Objects.data());
    }
    ResetMapState();
}
// 0: all of BuildWorld; 1: vertex frames; 2: collision grid; 3: drawing chunks.
BENCHMARK(WorldAssembly)->ArgName("part")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
// What the driver alone takes to record the scene's amount of geometry: as many lists as models,
// each of as many quads (two triangles from client arrays) as a model has, drawn with one
// glDrawElements per quad (arg 0: each quad a run of its own, as in this scene, whose neighbours
// differ in texture) or one per list (arg 1: a model of one texture). No engine code runs.
void RecordingFloor(benchmark::State& state) {
    std::vector<float> vertices, texCoords;
    std::vector<std::uint32_t> indices;
    for (int q = 0; q < QuadsPerModel; ++q) {
        for (int k = 0; k < 4; ++k) {
            vertices.insert(vertices.end(), {float(q % 10 + (k & 1)), 0.0f, float(q / 10 + (k >> 1))});
            texCoords.insert(texCoords.end(), {float(k & 1), float(k >> 1)});
        }
        const auto b = static_cast<std::uint32_t>(4 * q);
        indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    const bool perQuad = state.range(0) == 0;
    std::vector<GLuint> lists(ModelCount);
    for (GLuint& list : lists)
        list = glGenLists(1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    for (auto _ : state) {
        for (GLuint list : lists) {
            glNewList(list, GL_COMPILE);
            if (perQuad)
                for (int q = 0; q < QuadsPerModel; ++q)
                    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, indices.data() + 6 * q);
            else
                glDrawElements(GL_TRIANGLES, 6 * QuadsPerModel, GL_UNSIGNED_INT, indices.data());
            glEndList();
        }
    }
    glFinish();
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    for (GLuint list : lists)
        glDeleteLists(list, 1);
}
BENCHMARK(RecordingFloor)
    ->ArgName("one_per_list")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!OpenBenchContext("DraskBench", "scene load")) {
        std::fprintf(stderr, "bench_scene_load: no OpenGL window (is DISPLAY set?)\n");
        return 1;
    }
    WriteScene();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Folder);
    return 0;
}
