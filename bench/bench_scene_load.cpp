// Cost of a scene load on a generated scene of 50 000 quads in 250 models placed 250 times,
// against the floor of any loader: reading the same bytes and converting their numbers.
// The load is measured twice: with no frustum yet (the first New game: every quad is culled
// while the display lists record) and with everything in view (every quad recorded). Then its
// parts alone: parsing, building the models, and world assembly with its steps.
#include "common/DataText.h"
#include "common/Files.h"
#include "geometry/Frustum.h"
#include "map/Map.h"
#include "objects/Objects.h"
#include "platform/Platform.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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

std::int32_t NoProc(Platform::Handle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
}

bool OpenContext() {
    Platform::SetDialogsSuppressed(true);
    if (!Platform::RegisterWindowClass("DraskBench", NoProc)) return false;
    const Platform::Handle window = Platform::CreateEngineWindow("DraskBench", "scene load", 0, 0, 800, 600);
    if (!window) return false;
    const Platform::Handle dc = Platform::GetDeviceContext(window);
    const int format = Platform::ChoosePixelFormat(dc, 16, 16, true);
    if (!format || !Platform::SetPixelFormat(dc, format)) return false;
    const Platform::Handle rc = Platform::CreateGLContext(dc);
    return rc && Platform::MakeCurrent(dc, rc);
}

void SceneLoad(benchmark::State& state) {
    ResetFrustumPlanes();
    if (state.range(0) == 1) {
        // A view that holds the whole scene: every quad passes while recording.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1000, 1000, -1000, 1000, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        ExtractFrustum();
    }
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
// tokens, every token converted as a number.
void ReadAndConvertNumbers(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        double sum = 0;
        bytes = 0;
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
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(ReadAndConvertNumbers)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading and checking every file into plain tables, nothing built: the parse share of a load.
void ReadSceneDataOnly(benchmark::State& state) {
    for (auto _ : state) {
        TSceneData scene = ReadSceneData(Folder + "/ObjList", Folder + "/Map1");
        benchmark::DoNotOptimize(scene.Objects.data());
    }
}
BENCHMARK(ReadSceneDataOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The breakdown: each part of a load alone ----

// Building the models from files already read: quads, collision boxes, display lists.
void BuildModelsOnly(benchmark::State& state) {
    const TSceneData scene = ReadSceneData(Folder + "/ObjList", Folder + "/Map1");
    ResetFrustumPlanes();
    for (auto _ : state) {
        std::vector<std::unique_ptr<TModel>> models;
        for (std::size_t i = 0; i < scene.Objects.size(); ++i) {
            models.push_back(std::make_unique<TModel>(scene.List.ModelNames[i]));
            models.back()->AddPrimitive();
            models.back()->LoadFromData(scene.Objects[i]);
        }
        benchmark::DoNotOptimize(models.data());
    }
    glFinish();
}
BENCHMARK(BuildModelsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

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
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!OpenContext()) {
        std::fprintf(stderr, "bench_scene_load: no OpenGL window (is DISPLAY set?)\n");
        return 1;
    }
    WriteScene();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Folder);
    return 0;
}
