// What a map maker waits for and what a big map costs in memory, measured on the real program:
// the time from the click on New game to the first game frame on a small and a big world, the
// process's peak resident memory for each, F5 on the small world, and the big world's floor (its
// files read and their numbers converted, in this process).
//
// The engine's --timedemo clock runs from the start of its first frame to the end of its last
// (closing the window and freeing the world are not in it). A run that stops after the last menu
// frame before the click's frame is subtracted from one that stops after the first game frame,
// so what is left is the click's frame (the load) and the first game frame. F5 is timed the same
// way: a run that presses it a hundred times against one that does not. Runs alternate, each
// figure is the median of its runs, and every other program on a shared machine only adds time.
//
// usage: bench_world_load DRASK SMALL_FOLDER BIG_FOLDER [BIG_FOLDER ...] [--runs N]
// Needs a display (Xvfb).
#include "common/DataText.h"
#include "common/GameFolder.h"
#include "map/SceneFiles.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Frame 1 points at New game, frame 2 presses the button: that frame loads, frame 3 is the
// first game frame.
constexpr int ClickFrame = 2;
const char* const ClickScript =
    "1 mousemove 400 345\n2 buttondown left\n3 buttonup left\n3 mousemove 400 300\n";
// F5 (virtual key 116) tapped in every game frame from frame 6 on (a tap within one frame counts
// for that frame), each tap a reload; one reload of a small world is too short to time against
// the noise of two processes.
constexpr int Reloads = 100;
constexpr int ReloadFrames = 5 + Reloads;
std::string ReloadKeys() {
    std::string keys;
    for (int f = 6; f <= ReloadFrames; ++f)
        keys += std::to_string(f) + " keydown 116\n" + std::to_string(f) + " keyup 116\n";
    return keys;
}

struct RunResult {
    double Seconds = -1;
    double CpuSeconds = -1; // user and system, every thread: what neighbours on the machine inflate least
    double PeakMegabytes = -1;
};

// Runs the engine to frame `frames` with `script`; its timedemo seconds and its peak RSS.
RunResult RunEngine(const std::string& drask, const std::string& folder, const fs::path& script, int frames) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string framesText = std::to_string(frames);
        execl(drask.c_str(), drask.c_str(), "--data", folder.c_str(), "--no-dialogs", "--no-sound",
              "--no-saves", "--fixed-frame-time", "16", "--script", script.c_str(), "--timedemo", "--frames",
              framesText.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    RunResult r;
    unsigned shown = 0;
    if (std::sscanf(text.c_str(), "%u frames, %lf seconds", &shown, &r.Seconds) != 2) return {};
    r.PeakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0; // Linux reports kilobytes
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    r.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return r;
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Every file a load of `folder` reads, read as a load resolves it and cut into tokens, every
// token converted as a number. Milliseconds, the fastest of `runs`.
double ParseFloorMs(const std::string& folder, int runs) {
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    std::vector<std::string> files{std::string(ObjectListBase) + ObjectListExtension};
    {
        DataFile list = DataFile::Open(files[0]);
        const TObjectListData data = ParseObjectList(list, PathFolder(files[0]));
        for (const std::string& name : data.ModelNames)
            files.push_back(ObjectFilePath(data.Folder, name));
    }
    files.push_back(std::string(MapBase) + MapExtension);
    double best = 1e30, sum = 0;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const std::string& path : files) {
            DataFile file = DataFile::Open(path);
            while (true) {
                const std::string line = file.ReadLine();
                if (file.PastEnd()) break;
                std::string_view rest = line;
                for (std::string_view token = NextToken(rest); !token.empty(); token = NextToken(rest)) {
                    float value = 0;
                    if (ParseFloat(token, value)) sum += value;
                }
            }
        }
        best = std::min(
            best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    fs::current_path(before);
    if (sum == 12345.678) std::puts(""); // keeps the conversions from being optimised away
    return best;
}

struct WorldFigures {
    double LoadMs = -1, CpuMs = -1, PeakMb = -1;
};

WorldFigures MeasureWorld(const std::string& drask, const std::string& folder, const fs::path& menuScript,
                          const fs::path& clickScript, int runs) {
    std::vector<double> loads, cpu, peaks;
    for (int r = 0; r < runs; ++r) {
        const RunResult menu = RunEngine(drask, folder, menuScript, ClickFrame - 1);
        const RunResult game = RunEngine(drask, folder, clickScript, ClickFrame + 1);
        if (menu.Seconds < 0 || game.Seconds < 0) {
            std::fprintf(stderr, "bench_world_load: the engine failed on %s\n", folder.c_str());
            std::exit(1);
        }
        loads.push_back(1000 * (game.Seconds - menu.Seconds));
        cpu.push_back(1000 * (game.CpuSeconds - menu.CpuSeconds));
        peaks.push_back(game.PeakMegabytes);
    }
    return {Median(loads), Median(cpu), Median(peaks)};
}

std::size_t WorldTriangles(const std::string& folder) {
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    const TSceneData scene = ReadSceneData(ObjectListBase, MapBase);
    fs::current_path(before);
    std::size_t triangles = 0;
    for (const std::string& name : scene.Map.PlacementNames)
        triangles +=
            2 *
            scene.Objects[static_cast<std::size_t>(FindModelIn(scene.List.ModelNames, name))].Quads.size();
    return triangles;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: bench_world_load DRASK SMALL_FOLDER BIG_FOLDER [BIG_FOLDER ...] [--runs N]\n");
        return 2;
    }
    const std::string drask = fs::absolute(argv[1]).string();
    const std::string small = fs::absolute(argv[2]).string();
    std::vector<std::string> bigs;
    int runs = 5;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            bigs.push_back(fs::absolute(argv[i]).string());
    }
    if (bigs.empty()) return 2;

    char pattern[] = "/tmp/drask-bench-load-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path temp = pattern;
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
    setenv("DRASK_NO_DIALOGS", "1", 1);
    const auto write = [&temp](const char* name, const std::string& text) {
        std::ofstream(temp / name) << text;
        return temp / name;
    };
    const fs::path menuScript = write("menu.txt", "1 mousemove 400 345\n");
    const fs::path clickScript = write("click.txt", ClickScript);
    const fs::path reloadScript = write("reload.txt", std::string(ClickScript) + ReloadKeys());

    const std::size_t smallTriangles = WorldTriangles(small);
    const WorldFigures smallWorld = MeasureWorld(drask, small, menuScript, clickScript, runs);
    std::printf("medians of %d runs each\n", runs);
    std::printf(
        "small world (%zu triangles): click to first game frame %.0f ms (%.0f ms of CPU), peak RSS %.1f MB\n",
        smallTriangles, smallWorld.LoadMs, smallWorld.CpuMs, smallWorld.PeakMb);
    for (const std::string& big : bigs) {
        const std::size_t triangles = WorldTriangles(big);
        const WorldFigures bigWorld = MeasureWorld(drask, big, menuScript, clickScript, runs);
        const double floorMs = ParseFloorMs(big, std::max(runs, 5));
        const double extraBytes = (bigWorld.PeakMb - smallWorld.PeakMb) * 1024 * 1024;
        std::printf(
            "%s (%zu triangles): click to first game frame %.0f ms (%.0f ms of CPU), peak RSS %.1f MB\n",
            fs::path(big).filename().c_str(), triangles, bigWorld.LoadMs, bigWorld.CpuMs, bigWorld.PeakMb);
        std::printf("  over the small world: %.0f ms more, %.0f bytes per triangle more\n",
                    bigWorld.LoadMs - smallWorld.LoadMs, extraBytes / static_cast<double>(triangles));
        std::printf("  its files read and numbers converted: %.1f ms; click to first frame / floor = %.1f\n",
                    floorMs, bigWorld.LoadMs / floorMs);
    }

    std::vector<double> reloads, reloadsCpu;
    for (int r = 0; r < runs; ++r) {
        const RunResult plain = RunEngine(drask, small, clickScript, ReloadFrames);
        const RunResult reload = RunEngine(drask, small, reloadScript, ReloadFrames);
        if (plain.Seconds < 0 || reload.Seconds < 0) return 1;
        reloads.push_back(1000 * (reload.Seconds - plain.Seconds) / Reloads);
        reloadsCpu.push_back(1000 * (reload.CpuSeconds - plain.CpuSeconds) / Reloads);
    }
    fs::remove_all(temp);
    std::printf("F5 on the small world: %.1f ms a reload (%.1f ms of CPU)\n", Median(reloads),
                Median(reloadsCpu));
    return 0;
}
