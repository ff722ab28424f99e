// Edit mode's move on the 1M-triangle generated world: one placement moved one grid step, then
// the next frame drawn and finished, against the same frame without a move and against
// assembling the world again (what a move cost before only its part was re-derived). The figure
// to hold is what the move adds to its frame (MoveToNextFrame's AddedMs): at most 50 ms. The
// frame itself costs what drawing the world costs, move or not (FrameAlone). UndoMemory says what
// 1,000 such moves leave in the undo history.
#include "BenchContext.h"
#include "common/GameFolder.h"
#include "editor/Editor.h"
#include "geometry/Frustum.h"
#include "geometry/MeshDrawing.h"
#include "map/Map.h"
#include "mkworld/MkWorld.h"
#include "textures/TextureList.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

constexpr std::size_t WorldTriangles = 1000000;
TRender World;
bool Ready = false;

// The middle placement of the field: the viewer stands beside it, looking at it.
std::size_t Middle = 0;
EditView View;

// The generated world is removed when the program ends.
struct Scratch {
    std::string Folder;
    ~Scratch() {
        std::error_code ignored;
        if (!Folder.empty()) fs::remove_all(Folder, ignored);
    }
} Generated;

bool Prepare() {
    if (Ready) return true;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/drask-bench-edit-XXXXXX";
    char* folder = pattern.data();
    if (!mkdtemp(folder)) return false;
    Generated.Folder = folder;
    std::string error;
    if (!GenerateWorld(folder, error, WorldTriangles)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    if (chdir(folder) != 0 || !OpenBenchContext("DraskBenchEdit", "bench_edit")) return false;
    LoadTextureList(TextureListBase);
    LoadScene(World);
    EditorSceneLoaded(World);
    if (!Editor().Ready) {
        std::fprintf(stderr, "editor not ready: %s\n", Editor().NotReady.c_str());
        return false;
    }
    Middle = Editor().History.Current.Placements.size() / 2;
    const TVector3 o = Editor().History.Current.Placements[Middle].Offset;
    View.Eye = TVector3{o.x - 20, 5, o.z + 32};
    View.Yaw = 0;
    std::printf("world: %u triangles, %zu placements\n", World.Objects[0].TriangleCount,
                Editor().History.Current.Placements.size());
    Ready = true;
    return true;
}

void Frame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 800.0 / 600.0, 1, 4000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(View.Pitch, 1, 0, 0);
    glRotatef(View.Yaw, 0, 1, 0);
    glTranslatef(-View.Eye.x, -View.Eye.y, -View.Eye.z);
    ExtractFrustum();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    DrawMesh(World, TVector3{0, 0, 0});
    DrawEditOverlay(View);
    glFinish();
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void FrameAlone(benchmark::State& state) {
    if (!Prepare()) return state.SkipWithError("no world or no display");
    Frame();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Frame();
        state.SetIterationTime(Seconds(start));
    }
}

// Ctrl+Right and Ctrl+Left in turn, so the placement stays where it was: the time from the key
// to the next frame finished. Each iteration also draws a frame without a move, so AddedMs, what
// the move adds to its frame, is measured against a frame of the same moment on a shared machine.
void MoveToNextFrame(benchmark::State& state) {
    if (!Prepare()) return state.SkipWithError("no world or no display");
    Editor().Selection = {Middle};
    Frame();
    bool right = true;
    double added = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        EditAct(right ? EditAction::MoveRight : EditAction::MoveLeft, View);
        Frame();
        const double withMove = Seconds(start);
        state.SetIterationTime(withMove);
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        Frame();
        added += withMove - Seconds(start);
        state.ResumeTiming();
        right = !right;
    }
    state.counters["AddedMs"] = 1000 * added / static_cast<double>(state.iterations());
    // The steps the moves left are not part of what a move costs.
    Editor().History.Reset(Editor().History.Current);
}

// The move's own work, without the frame that uploads and draws it.
void MoveAlone(benchmark::State& state) {
    if (!Prepare()) return state.SkipWithError("no world or no display");
    Editor().Selection = {Middle};
    bool right = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        EditAct(right ? EditAction::MoveRight : EditAction::MoveLeft, View);
        state.SetIterationTime(Seconds(start));
        right = !right;
    }
    Editor().History.Reset(Editor().History.Current);
}

// The process's resident bytes, from /proc/self/statm; 0 when it cannot be read.
double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

constexpr int UndoSteps = 1000;

// 1,000 moves of one placement, Ctrl+Right and Ctrl+Left in turn, then what the history holds:
// HistoryBytes is TEditHistory::Bytes(), the heap its steps hold by capacity (the figure the
// history's cap is held to); ResidentGrowth is the resident memory the moves added, a rough check
// on that count (the allocator keeps freed memory, and the first moves may grow other buffers).
void UndoMemory(benchmark::State& state) {
    if (!Prepare()) return state.SkipWithError("no world or no display");
    Editor().Selection = {Middle};
    for (auto _ : state) {
        Editor().History.Reset(Editor().History.Current);
        const double before = ResidentBytes();
        bool right = true;
        for (int i = 0; i < UndoSteps; ++i) {
            EditAct(right ? EditAction::MoveRight : EditAction::MoveLeft, View);
            right = !right;
        }
        state.counters["HistoryBytes"] = static_cast<double>(Editor().History.Bytes());
        state.counters["ResidentGrowth"] = ResidentBytes() - before;
    }
    Editor().History.Reset(Editor().History.Current);
}

// What the move would cost by assembling the world again, as a scene load does.
void RebuildToNextFrame(benchmark::State& state) {
    if (!Prepare()) return state.SkipWithError("no world or no display");
    Frame();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        BuildWorld(World);
        Frame();
        state.SetIterationTime(Seconds(start));
    }
}

BENCHMARK(FrameAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(MoveToNextFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(MoveAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(UndoMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RebuildToNextFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

BENCHMARK_MAIN();
