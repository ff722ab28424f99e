// What baked light costs the frame and the load, measured on the real program: the engine
// (`drask`) on a lit game folder (a light list and its bake), `--set video.lightmaps=on` against
// `=off`, which draws the same folder full-bright and never reads the bake.
//
// The frame: bench_frame's walk (New game, forward, turning right 0.6 degrees a frame) from the
// map's start or the world's centre. Runs come in pairs, one on and one off back to back (which
// goes first swaps from pair to pair), and each pair gives one ratio on/off; the median of the
// ratios is the figure, set against a budget (1.3 unless --budget says otherwise), with
// distribution-free bounds that say whether the pairs were enough to tell. The game frames are
// timed as they happen, as bench_sound times them: the engine's frame trace goes into a pipe and
// each row is stamped as it arrives, from the SettleFrames-th game frame to the last, so the load
// stays out. Beside the wall time goes the CPU time of every thread of the process (the software
// renderer's workers too), which neighbours on a shared machine move less.
//
// The load: New game to the first game frame (the click's frame, which loads, and the first game
// frame, as bench_world_load takes it), stamped in one run from the trace rows of the frame
// before the click and of the first game frame, so nothing of the start-up or of a second process
// comes into it; on and off in pairs, the median of the per-pair differences is what the
// lightmaps add (their index and pages read and decoded, every surface keyed and attached, the
// pages handed to OpenGL), with its CPU time and the process's peak resident memory.
//
// Before any of it, one short run each way is pictured: with the lightmaps on, the world must
// come out darker on a good share of the picture, or the bake was not drawn (refused, stale or
// missing) and the figures would measure nothing.
//
// usage: bench_lightmaps DRASK FOLDER [--start map|centre] [--frames N] [--pairs N]
//                        [--load-pairs N] [--budget RATIO]
//        bench_lightmaps --write-lights FOLDER
// --write-lights writes a light list for measuring into the folder: an ambient fill, a sun and
// 36 lamps on a grid over the world's extent. Needs a display (Xvfb). With --start centre the
// folder's map start line is changed for the run and put back.
#include "PairedRuns.h"
#include "common/DataError.h"
#include "common/GameFolder.h"
#include "map/SceneFiles.h"
#include "textures/ImageDecoders.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Game frames left out after the scene has loaded, for the first frames' one-off work.
constexpr int SettleFrames = 10;
// bench_frame's: the menu, the click that loads, a few frames to settle.
constexpr int WarmFrames = 12;
// Frame 1 points at New game, frame 2 presses the button: that frame loads, frame 3 is the
// first game frame.
constexpr int ClickFrame = 2;
// The picture check: the frame pictured, and what counts as darker (of 255, any channel).
constexpr int CheckFrame = WarmFrames + 20;
constexpr int DarkerBy = 8;
// With the light drawn, at least this share of the picture must be darker than full-bright.
constexpr double MinDarkerShare = 0.05;

struct Options {
    std::string Drask, Folder, Start = "map";
    std::string Home, Script, Trace; // this run's temporary folder, the walk, the trace pipe
    int Frames = 300;
    int Pairs = 9, LoadPairs = 5;
    double Budget = 1.3;
};

// Everything to undo before leaving: the map's start line and the temporary folder.
struct Undo {
    fs::path Map;
    std::string Original;
    bool MapChanged = false;
    std::string Home;
    void Now() {
        if (MapChanged) std::ofstream(Map, std::ios::binary) << Original;
        MapChanged = false;
        if (!Home.empty()) fs::remove_all(Home);
        Home.clear();
    }
} Cleanup;

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "bench_lightmaps: %s\n", why.c_str());
    Cleanup.Now();
    std::exit(1);
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- The world ----

struct Bounds {
    TVector3 Lo{1e30f, 1e30f, 1e30f}, Hi{-1e30f, -1e30f, -1e30f};
    TVector3 Start;
};

// The box of every placed quad's corners, and the map's start; the folder is the current one.
Bounds WorldBounds() {
    const TSceneData scene = ReadSceneData(ObjectListBase, MapBase);
    Bounds b;
    b.Start = scene.Map.StartPoint;
    for (std::size_t i = 0; i < scene.Map.Placements.size(); ++i) {
        const std::int32_t m = FindModelIn(scene.List.ModelNames, scene.Map.PlacementNames[i]);
        const TVector3 o = scene.Map.Placements[i].Offset;
        for (const TQuadRecord& q : scene.Objects[static_cast<std::size_t>(m)].Quads)
            for (const TVector3& corner : {q.Corner1, q.Corner2, q.Corner3, q.Corner4}) {
                const TVector3 v = VectorAdd(corner, o);
                b.Lo = {std::min(b.Lo.x, v.x), std::min(b.Lo.y, v.y), std::min(b.Lo.z, v.z)};
                b.Hi = {std::max(b.Hi.x, v.x), std::max(b.Hi.y, v.y), std::max(b.Hi.z, v.z)};
            }
    }
    return b;
}

// A faint blue fill, a high afternoon sun and a 6 x 6 grid of lamps of three tints, each reaching
// a little past its neighbours, hung 3 units above the start's ground: every part of the world
// gets some light, none of it all of it.
std::string LightsFor(const Bounds& b) {
    constexpr int Grid = 6;
    const float width = b.Hi.x - b.Lo.x, depth = b.Hi.z - b.Lo.z;
    const float radius = 0.8f * std::max(width, depth) / Grid;
    const float y = b.Start.y + 3;
    const char* const tints[] = {"1 0.8 0.55", "0.6 0.7 1", "0.9 0.9 0.8"};
    std::string text = "# For measuring the lightmaps' cost: a fill, a sun and lamps over the whole field\n"
                       "ambient 0.2 0.2 0.24\n"
                       "sun 0.45 -0.8 0.35 1 0.92 0.8 0.7\n";
    char line[160];
    for (int i = 0; i < Grid; ++i)
        for (int j = 0; j < Grid; ++j) {
            std::snprintf(line, sizeof line, "light %g %g %g %s 2.5 %g\n",
                          static_cast<double>(b.Lo.x + (i + 0.5f) * width / Grid), static_cast<double>(y),
                          static_cast<double>(b.Lo.z + (j + 0.5f) * depth / Grid), tints[(i + j) % 3],
                          static_cast<double>(radius));
            text += line;
        }
    return text;
}

// ---- Running the engine ----

// Click New game, then walk forward turning right 0.6 degrees a frame (bench_frame's walk).
std::string PathScript(int frames) {
    std::string s = "1 mousemove 400 345\n2 buttondown left\n3 buttonup left\n3 mousemove 400 300\n"
                    "6 keydown w\n";
    for (int f = 7; f <= frames; ++f)
        s += std::to_string(f) + " mousemove 406 300\n";
    return s;
}

std::vector<std::string> EngineArgs(const Options& o, bool lightmaps, int frames) {
    return {o.Drask,
            "--data",
            o.Folder,
            "--no-dialogs",
            "--no-sound",
            "--no-saves",
            "--fixed-frame-time",
            "16",
            "--script",
            o.Script,
            "--frames",
            std::to_string(frames),
            "--set",
            std::string("video.lightmaps=") + (lightmaps ? "on" : "off")};
}

struct Exit {
    bool Ok = false;
    std::string Output; // standard output
    rusage Usage{};
};

// Runs the engine with `args` (the program first), standard output read into the result,
// standard error dropped; `during(pid)` runs on a thread of its own meanwhile, reading the trace
// pipe `trace` when one is given.
Exit RunEngine(std::vector<std::string> args, const std::function<void(pid_t)>& during = {},
               const std::string& trace = {}) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) Fail("no pipe for the engine's output");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&files, out[0]);
    posix_spawn_file_actions_addclose(&files, out[1]);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        Fail(args[0] + " could not be started");
    }
    std::thread watcher;
    if (during) watcher = std::thread([&] { during(pid); });
    Exit e;
    char buffer[512];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        e.Output.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    const bool waited = wait4(pid, &status, 0, &e.Usage) == pid;
    // An engine that ended before opening its trace leaves the reader waiting for a writer.
    if (!trace.empty()) {
        const int unblock = open(trace.c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0) close(unblock);
    }
    if (watcher.joinable()) watcher.join();
    e.Ok = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return e;
}

// The CPU time of `pid` so far, in ns (time on a CPU, waits left out): every thread's, and the
// main thread's, which sends the frame to OpenGL while the renderer's threads draw it.
struct CpuNs {
    double All = 0, Main = 0;
};

CpuNs ProcessCpuNs(pid_t pid) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    CpuNs cpu;
    DIR* dir = opendir(task.c_str());
    if (!dir) return cpu;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        double ns = 0;
        std::ifstream(task + "/" + entry->d_name + "/schedstat") >> ns;
        cpu.All += ns;
        if (entry->d_name == std::to_string(pid)) cpu.Main = ns;
    }
    closedir(dir);
    return cpu;
}

// Reads the trace rows as the engine writes them; stamps the SettleFrames-th game frame and the
// last one (frame number `last`).
struct TraceWatch {
    Clock::time_point First, Last;
    CpuNs CpuFirst, CpuLast;
    int FirstFrame = 0, LastFrame = 0;
    bool Done = false;
    std::vector<double> Intervals; // ms between one timed frame and the next

    void Read(const std::string& fifo, pid_t pid, int last) {
        std::FILE* in = std::fopen(fifo.c_str(), "r");
        if (!in) return;
        char line[512];
        int gameFrames = 0;
        Clock::time_point previous;
        while (std::fgets(line, sizeof line, in)) {
            int frame = 0, menu = 1;
            if (std::sscanf(line, "%d,%d,", &frame, &menu) != 2 || menu) continue;
            const Clock::time_point now = Clock::now();
            if (gameFrames >= SettleFrames && !Done)
                Intervals.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
            previous = now;
            if (++gameFrames == SettleFrames) {
                First = now;
                CpuFirst = ProcessCpuNs(pid);
                FirstFrame = frame;
            } else if (gameFrames > SettleFrames && frame >= last && !Done) {
                Last = now;
                CpuLast = ProcessCpuNs(pid);
                LastFrame = frame;
                Done = true;
            }
        }
        std::fclose(in);
    }
};

struct FrameTiming {
    double MsPerFrame = 0;    // wall time between frames
    double MedianFrameMs = 0; // the middle frame's: bursts of other programs fall to one side
    double CpuPerFrame = 0;   // ms of CPU, every thread of the process
    double MainPerFrame = 0;  // ms of CPU, the main thread
};

FrameTiming TimeFrames(const Options& o, bool lightmaps) {
    const int last = WarmFrames + o.Frames;
    std::vector<std::string> args = EngineArgs(o, lightmaps, last);
    args.insert(args.end(), {"--trace", o.Trace});
    TraceWatch watch;
    const Exit e = RunEngine(
        args, [&](pid_t pid) { watch.Read(o.Trace, pid, last); }, o.Trace);
    if (!e.Ok || !watch.Done)
        Fail(std::string("the run with lightmaps ") + (lightmaps ? "on" : "off") +
             " failed or stopped short of frame " + std::to_string(last));
    FrameTiming t;
    const int frames = watch.LastFrame - watch.FirstFrame;
    t.MsPerFrame = std::chrono::duration<double, std::milli>(watch.Last - watch.First).count() / frames;
    t.MedianFrameMs = Median(watch.Intervals);
    t.CpuPerFrame = (watch.CpuLast.All - watch.CpuFirst.All) / 1e6 / frames;
    t.MainPerFrame = (watch.CpuLast.Main - watch.CpuFirst.Main) / 1e6 / frames;
    return t;
}

struct LoadTiming {
    double Ms = -1, CpuMs = -1, PeakMb = -1;
};

// New game to the first game frame in one run: from the trace row of the frame before the click
// to the row of the first game frame, wall and CPU time, and the process's peak resident memory.
LoadTiming TimeLoad(const Options& o, bool lightmaps) {
    std::vector<std::string> args = EngineArgs(o, lightmaps, ClickFrame + 1);
    args.insert(args.end(), {"--trace", o.Trace});
    Clock::time_point before, after;
    CpuNs cpuBefore, cpuAfter;
    bool seen[2] = {false, false};
    const Exit e = RunEngine(
        args,
        [&](pid_t pid) {
            std::FILE* in = std::fopen(o.Trace.c_str(), "r");
            if (!in) return;
            char line[512];
            while (std::fgets(line, sizeof line, in)) {
                int frame = 0, menu = 1;
                if (std::sscanf(line, "%d,%d,", &frame, &menu) != 2) continue;
                if (frame == ClickFrame - 1 && menu) {
                    before = Clock::now();
                    cpuBefore = ProcessCpuNs(pid);
                    seen[0] = true;
                } else if (frame == ClickFrame + 1 && !menu) {
                    after = Clock::now();
                    cpuAfter = ProcessCpuNs(pid);
                    seen[1] = true;
                }
            }
            std::fclose(in);
        },
        o.Trace);
    if (!e.Ok || !seen[0] || !seen[1])
        Fail(std::string("the load with lightmaps ") + (lightmaps ? "on" : "off") + " failed, or frame " +
             std::to_string(ClickFrame + 1) + " was no game frame");
    LoadTiming t;
    t.Ms = std::chrono::duration<double, std::milli>(after - before).count();
    t.CpuMs = (cpuAfter.All - cpuBefore.All) / 1e6;
    t.PeakMb = static_cast<double>(e.Usage.ru_maxrss) / 1024.0; // Linux reports kilobytes
    return t;
}

// ---- The picture check ----

PixelImage ReadPicture(const fs::path& file) {
    const std::string bytes = Slurp(file);
    PixelImage image;
    if (bytes.empty() || DecodePNG(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                   image) != DecodeStatus::Ok)
        Fail("cannot read the picture " + file.string());
    return image;
}

// Pictures frame CheckFrame of the walk with the lightmaps on and off; fails when the light did
// not darken enough of it. Returns the share of pixels it darkened.
double CheckLightDrawn(const Options& o) {
    const fs::path on = fs::path(o.Home) / "on.png", off = fs::path(o.Home) / "off.png";
    for (const bool lightmaps : {true, false}) {
        std::vector<std::string> args = EngineArgs(o, lightmaps, CheckFrame);
        args.insert(args.end(),
                    {"--screenshot", std::to_string(CheckFrame) + ":" + (lightmaps ? on : off).string()});
        if (!RunEngine(args).Ok) Fail("the picture run failed");
    }
    const PixelImage lit = ReadPicture(on), bright = ReadPicture(off);
    if (lit.Width != bright.Width || lit.Height != bright.Height) Fail("the two pictures differ in size");
    const std::size_t pixels = std::size_t{lit.Width} * lit.Height;
    const auto step = static_cast<std::size_t>(lit.BytesPerPixel);
    std::size_t darker = 0;
    double sumLit = 0, sumBright = 0;
    for (std::size_t p = 0; p < pixels; ++p) {
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const int a = lit.Pixels[step * p + c], b = bright.Pixels[step * p + c];
            most = std::max(most, b - a);
            sumLit += a;
            sumBright += b;
        }
        if (most > DarkerBy) ++darker;
    }
    const double share = pixels ? static_cast<double>(darker) / pixels : 0;
    std::printf("picture at frame %d: %.1f %% of pixels darker with the lightmaps (by more than %d of 255), "
                "mean brightness %.1f against %.1f full-bright\n",
                CheckFrame, 100 * share, DarkerBy, sumLit / (3.0 * pixels), sumBright / (3.0 * pixels));
    if (share < MinDarkerShare)
        Fail("the lightmaps darken under " + std::to_string(static_cast<int>(100 * MinDarkerShare)) +
             " % of the picture: they were not drawn (is the bake missing, refused or stale?)");
    return share;
}

// Prints the median of `values`, their spread and, with enough of them, the 95 % bounds of the
// median; returns the median and sets the bounds (the extremes when there are too few).
double Summarise(const char* what, const std::vector<double>& values, const char* format, double& low,
                 double& high) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const int n = static_cast<int>(sorted.size());
    const double median = Median(sorted);
    low = sorted.front(), high = sorted.back();
    if (const int k = MedianBoundRank(n); k > 0) {
        low = sorted[static_cast<std::size_t>(k - 1)];
        high = sorted[static_cast<std::size_t>(n - k)];
    }
    if (MedianBoundRank(n) > 0) {
        const std::string line = std::string("%s: median ") + format + " (95 %% bounds " + format + " to " +
                                 format + "; %d pairs from " + format + " to " + format + ")\n";
        std::printf(line.c_str(), what, median, low, high, n, sorted.front(), sorted.back());
    } else {
        const std::string line = std::string("%s: median ") + format + " (%d pairs from " + format + " to " +
                                 format + ", too few for bounds: 6 or more give them)\n";
        std::printf(line.c_str(), what, median, n, sorted.front(), sorted.back());
    }
    return median;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--write-lights") {
        try {
            fs::current_path(argv[2]);
            const std::string lights = LightsFor(WorldBounds());
            std::ofstream list("Sys/Saves/Lights.drasklit", std::ios::binary);
            if (!(list << lights)) throw std::runtime_error("cannot write Sys/Saves/Lights.drasklit");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_lightmaps: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool valued = i + 1 < argc;
        if (arg == "--start" && valued)
            o.Start = argv[++i];
        else if (arg == "--frames" && valued)
            o.Frames = std::atoi(argv[++i]);
        else if (arg == "--pairs" && valued)
            o.Pairs = std::atoi(argv[++i]);
        else if (arg == "--load-pairs" && valued)
            o.LoadPairs = std::atoi(argv[++i]);
        else if (arg == "--budget" && valued)
            o.Budget = std::atof(argv[++i]);
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2 || o.Frames < 50 || o.Pairs < 1 || o.LoadPairs < 1 || !(o.Budget > 0) ||
        (o.Start != "map" && o.Start != "centre")) {
        std::fprintf(stderr,
                     "usage: bench_lightmaps DRASK FOLDER [--start map|centre] [--frames N (50 or more)]\n"
                     "                       [--pairs N] [--load-pairs N] [--budget RATIO]\n"
                     "       bench_lightmaps --write-lights FOLDER\n");
        return 2;
    }
    o.Drask = fs::absolute(positional[0]).string();
    o.Folder = fs::absolute(positional[1]).string();
    if (!fs::is_regular_file(fs::path(o.Folder) / "Sys" / "Saves" / "Lightmaps" / "Lightmaps.drasklm"))
        Fail(o.Folder + " has no bake: run drask-light on it first");

    std::string home = fs::temp_directory_path().string() + "/bench_lightmaps_XXXXXX";
    if (!mkdtemp(home.data())) Fail("no temporary folder");
    o.Home = Cleanup.Home = home;
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("DRASK_NO_DIALOGS", "1", 1);
    o.Script = home + "/walk.script";
    std::ofstream(o.Script) << PathScript(WarmFrames + o.Frames);
    o.Trace = home + "/trace";
    if (mkfifo(o.Trace.c_str(), 0600) != 0) Fail("no pipe could be made in " + home);

    // The start line is rewritten for the run at the world's centre, as bench_frame's centre.
    Cleanup.Map = fs::path(o.Folder) / "Sys" / "Saves" / "Map1.draskmap";
    if (o.Start == "centre") {
        Bounds b;
        try {
            const fs::path before = fs::current_path();
            fs::current_path(o.Folder);
            b = WorldBounds();
            fs::current_path(before);
        } catch (const std::exception& e) {
            Fail(e.what());
        }
        Cleanup.Original = Slurp(Cleanup.Map);
        char line[96];
        std::snprintf(line, sizeof line, "%g %g %g ", static_cast<double>((b.Lo.x + b.Hi.x) / 2 + 1),
                      static_cast<double>(b.Start.y), static_cast<double>((b.Lo.z + b.Hi.z) / 2 + 1));
        const std::string& original = Cleanup.Original;
        const std::size_t newline = original.find('\n');
        std::size_t cut = newline == std::string::npos ? original.size() : newline;
        if (cut > 0 && cut < original.size() && original[cut - 1] == '\r') --cut;
        Cleanup.MapChanged = true;
        std::ofstream(Cleanup.Map, std::ios::binary) << line << original.substr(cut);
    }

    std::printf("world %s: start %s, lightmaps on against off\n", o.Folder.c_str(), o.Start.c_str());
    const double darker = CheckLightDrawn(o);

    std::printf("\nframe: %d pairs of %d frames\n", o.Pairs, o.Frames);
    std::printf("      1-min        wall ms/frame        median frame ms           CPU ms/frame"
                "    main thread CPU\n");
    std::printf("pair  load  first     on     off  on/off      on     off  on/off      on     off  on/off"
                "      on     off\n");
    std::vector<double> wall, middle, cpu, mainCpu, loads;
    for (int p = 0; p < o.Pairs; ++p) {
        loads.push_back(LoadAverage());
        const bool onFirst = p % 2 == 0;
        const FrameTiming first = TimeFrames(o, onFirst);
        const FrameTiming second = TimeFrames(o, !onFirst);
        const FrameTiming& on = onFirst ? first : second;
        const FrameTiming& off = onFirst ? second : first;
        wall.push_back(on.MsPerFrame / off.MsPerFrame);
        middle.push_back(on.MedianFrameMs / off.MedianFrameMs);
        cpu.push_back(on.CpuPerFrame / off.CpuPerFrame);
        mainCpu.push_back(on.MainPerFrame / off.MainPerFrame);
        std::printf("%4d %5.2f  %-5s %7.2f %7.2f  %6.3f %7.2f %7.2f  %6.3f %7.2f %7.2f  %6.3f %7.2f %7.2f\n",
                    p + 1, loads.back(), onFirst ? "on" : "off", on.MsPerFrame, off.MsPerFrame, wall.back(),
                    on.MedianFrameMs, off.MedianFrameMs, middle.back(), on.CpuPerFrame, off.CpuPerFrame,
                    cpu.back(), on.MainPerFrame, off.MainPerFrame);
        std::fflush(stdout);
    }

    std::printf("\nload: %d pairs, New game to the first game frame\n", o.LoadPairs);
    std::printf("      1-min     click to first frame ms       CPU ms          peak RSS MB\n");
    std::printf("pair  load  first     on     off  added      on     off  added     on     off  added\n");
    std::vector<double> loadOn, loadOff, added, cpuAdded, peakOn, peakOff, peakAdded;
    for (int p = 0; p < o.LoadPairs; ++p) {
        loads.push_back(LoadAverage());
        const bool onFirst = p % 2 == 0;
        const LoadTiming first = TimeLoad(o, onFirst);
        const LoadTiming second = TimeLoad(o, !onFirst);
        const LoadTiming& on = onFirst ? first : second;
        const LoadTiming& off = onFirst ? second : first;
        loadOn.push_back(on.Ms);
        loadOff.push_back(off.Ms);
        added.push_back(on.Ms - off.Ms);
        cpuAdded.push_back(on.CpuMs - off.CpuMs);
        peakOn.push_back(on.PeakMb);
        peakOff.push_back(off.PeakMb);
        peakAdded.push_back(on.PeakMb - off.PeakMb);
        std::printf("%4d %5.2f  %-5s %7.0f %7.0f %6.0f %7.0f %7.0f %6.0f %6.1f %6.1f %6.1f\n", p + 1,
                    loads.back(), onFirst ? "on" : "off", on.Ms, off.Ms, added.back(), on.CpuMs, off.CpuMs,
                    cpuAdded.back(), on.PeakMb, off.PeakMb, peakAdded.back());
        std::fflush(stdout);
    }
    loads.push_back(LoadAverage());
    Cleanup.Now();

    std::printf("\nload average (1 min) over the runs: %.2f to %.2f, median %.2f (%ld cores)\n",
                *std::min_element(loads.begin(), loads.end()), *std::max_element(loads.begin(), loads.end()),
                Median(loads), sysconf(_SC_NPROCESSORS_ONLN));
    double low = 0, high = 0, ignoredLow = 0, ignoredHigh = 0;
    const double ratio = Summarise("frame on/off, wall time", wall, "%.3f", low, high);
    Summarise("frame on/off, median frame", middle, "%.3f", ignoredLow, ignoredHigh);
    const double cpuRatio = Summarise("frame on/off, CPU time", cpu, "%.3f", ignoredLow, ignoredHigh);
    const double mainRatio =
        Summarise("frame on/off, main thread's CPU time", mainCpu, "%.3f", ignoredLow, ignoredHigh);
    std::string verdict = ratio <= o.Budget ? "within" : "OVER";
    if (low <= o.Budget && high > o.Budget)
        verdict += " (not settled: the bounds reach past it; run more pairs)";
    std::printf("  %s the budget of %.2fx\n", verdict.c_str(), o.Budget);
    const double addedMs = Summarise("load added, ms", added, "%.0f", ignoredLow, ignoredHigh);
    Summarise("load added, ms of CPU", cpuAdded, "%.0f", ignoredLow, ignoredHigh);
    const double peakMb = Summarise("peak RSS added, MB", peakAdded, "%.1f", ignoredLow, ignoredHigh);
    std::printf("result frame_ratio=%.3f frame_low=%.3f frame_high=%.3f cpu_ratio=%.3f main_ratio=%.3f "
                "load_on_ms=%.0f "
                "load_off_ms=%.0f load_added_ms=%.0f peak_on_mb=%.1f peak_off_mb=%.1f peak_added_mb=%.1f "
                "darker_percent=%.1f\n",
                ratio, low, high, cpuRatio, mainRatio, Median(loadOn), Median(loadOff), addedMs,
                Median(peakOn), Median(peakOff), peakMb, 100 * darker);
    return 0;
}
