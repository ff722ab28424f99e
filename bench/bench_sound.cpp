// The frame's cost with sound on against sound off: the engine (`drask`) on the same folder and
// scripted walk (footsteps on tiles and grass, a jump, past the emitters), `--set
// audio.enabled=true` against `=false`. A shared machine drifts by more than the effect, so runs
// come in pairs, one on and one off back to back, each pair giving one ratio taken within it; the
// median of the ratios is the figure, set against a budget (3 % of a frame unless --budget says
// otherwise), with distribution-free bounds that say whether the pairs were enough to tell.
// The game frames are timed as they happen: the engine's frame trace goes into a pipe and each
// row is stamped as it arrives, from the SettleFrames-th game frame to the last, so the start
// (window, scene load, sound decoding) stays out. Beside the wall time go the CPU time of the
// whole process over the same frames, which counts the mixer's thread even when a free core hides
// it from the frame, and the share of one core kept busy by the threads other than the main one
// and the GL driver's workers (with sound on, the audio library's mixer): the one figure that
// other programs on the machine hardly move.
// Without a sound card the audio library's null back end (ALSOFT_DRIVERS=null) still mixes every
// playing source on its own thread, as a device would; it only leaves out the write.
//
// usage: bench_sound DRASK FOLDER [--frames N] [--pairs N] [--budget PERCENT]
// Short runs and many pairs (400 and 15 by default) follow the machine's drift more closely than
// a few long ones.
#include "PairedRuns.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Game frames left out after the scene has loaded, for the first frames' one-off work.
constexpr int SettleFrames = 10;

struct Timing {
    double MsPerFrame = 0; // wall time between frames
    // The middle frame's wall time: the frames another program's burst stretched fall to one
    // side and do not move it.
    double MedianFrameMs = 0;
    double CpuPerFrame = 0; // ms of CPU, every thread of the process
    // ms of CPU per frame of the threads that are neither the main one nor the GL driver's
    // workers: with sound on, the audio library's mixer.
    double SideCpuPerFrame = 0;
    int Frames = 0; // frames timed
};

struct Options {
    std::string Drask, Folder, Home, Script, Trace; // Home: this run's temporary folder
    int Frames = 400;
};

std::string TempDir() {
    const char* dir = std::getenv("TMPDIR");
    return dir ? dir : "/tmp";
}

// A walk over the demo world: forward past the crates towards the pillars and the platform, a
// run, a jump, a turn with the mouse.
std::string WalkScript(int frames) {
    std::string s = "1 mousemove 400 345\n2 buttondown left\n3 buttonup left\n3 mousemove 400 300\n";
    for (int f = 20; f + 60 < frames; f += 240) {
        s += std::to_string(f) + " keydown w\n";
        s += std::to_string(f + 60) + " keydown shift\n";
        s += std::to_string(f + 100) + " keydown space\n" + std::to_string(f + 101) + " keyup space\n";
        s += std::to_string(f + 120) + " keyup shift\n";
        s += std::to_string(f + 180) + " mousemove 520 300\n" + std::to_string(f + 181) +
             " mousemove 400 300\n";
        s += std::to_string(f + 200) + " keyup w\n";
    }
    return s;
}

// The CPU time of each thread of `pid` so far, in ns, by thread id, with the thread's name.
struct ThreadCpu {
    std::string Name;
    double Ns = 0;
};
using CpuSnapshot = std::map<std::string, ThreadCpu>;

CpuSnapshot ThreadsCpu(pid_t pid) {
    CpuSnapshot threads;
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(task.c_str());
    if (!dir) return threads;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string base = task + "/" + entry->d_name;
        ThreadCpu t;
        std::ifstream(base + "/schedstat") >> t.Ns; // time on a CPU, waits left out
        std::getline(std::ifstream(base + "/comm"), t.Name);
        threads[entry->d_name] = t;
    }
    closedir(dir);
    return threads;
}

// Reads the trace rows as the engine writes them; stamps the SettleFrames-th game frame and the
// last one (frame number `last`).
struct TraceWatch {
    Clock::time_point First, Last;
    CpuSnapshot CpuFirst, CpuLast;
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
                CpuFirst = ThreadsCpu(pid);
                FirstFrame = frame;
            } else if (gameFrames > SettleFrames && frame >= last && !Done) {
                Last = now;
                CpuLast = ThreadsCpu(pid);
                LastFrame = frame;
                Done = true;
            }
        }
        std::fclose(in);
    }
};

// Removes the temporary folder, so a failed run leaves nothing behind either.
void RemoveHome(const Options& o) {
    if (!o.Home.empty()) std::system(("rm -rf '" + o.Home + "'").c_str());
}

Timing Run(const Options& o, bool sound) {
    const std::string set = std::string("audio.enabled=") + (sound ? "true" : "false");
    const std::string frames = std::to_string(o.Frames);
    std::vector<std::string> args = {
        o.Drask, "--data",   o.Folder, "--no-dialogs", "--no-saves", "--fixed-frame-time",
        "16",    "--script", o.Script, "--frames",     frames,       "--trace",
        o.Trace, "--set",    set};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, o.Drask.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_sound: %s could not be started\n", o.Drask.c_str());
        RemoveHome(o);
        std::exit(1);
    }
    TraceWatch watch;
    std::thread reader([&] { watch.Read(o.Trace, pid, o.Frames); });
    int status = 0;
    waitpid(pid, &status, 0);
    // An engine that ended before opening its trace leaves the reader waiting for a writer.
    const int unblock = open(o.Trace.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) close(unblock);
    reader.join();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !watch.Done) {
        std::fprintf(stderr, "bench_sound: the run with sound %s failed or stopped short of frame %d\n",
                     sound ? "on" : "off", o.Frames);
        RemoveHome(o);
        std::exit(1);
    }
    Timing t;
    t.Frames = watch.LastFrame - watch.FirstFrame;
    t.MsPerFrame = std::chrono::duration<double, std::milli>(watch.Last - watch.First).count() / t.Frames;
    std::vector<double>& intervals = watch.Intervals;
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    t.MedianFrameMs = intervals[intervals.size() / 2];
    // A thread that ended in between is left out; one that started counts from zero.
    double all = 0, side = 0;
    for (const auto& [tid, last] : watch.CpuLast) {
        const auto first = watch.CpuFirst.find(tid);
        const double ns = last.Ns - (first == watch.CpuFirst.end() ? 0 : first->second.Ns);
        all += ns;
        if (tid != std::to_string(pid) && last.Name.rfind("llvmpipe", 0) != 0) side += ns;
    }
    t.CpuPerFrame = all / 1e6 / t.Frames;
    t.SideCpuPerFrame = side / 1e6 / t.Frames;
    return t;
}

// Prints the median of the per-pair ratios as sound's cost in per cent, its bounds, and how it
// stands against the budget.
void Summarise(const char* what, const std::vector<double>& ratios, double budget) {
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const int n = static_cast<int>(sorted.size());
    const double cost = (Median(sorted) - 1) * 100;
    std::printf("%s: on/off per pair %.4f to %.4f, median %.4f: sound costs %+.2f %% of a frame\n", what,
                sorted.front(), sorted.back(), Median(sorted), cost);
    std::string verdict = cost <= budget ? "within" : "OVER";
    if (const int k = MedianBoundRank(n); k > 0) {
        const double low = (sorted[static_cast<std::size_t>(k - 1)] - 1) * 100,
                     high = (sorted[static_cast<std::size_t>(n - k)] - 1) * 100;
        std::printf("  95 %% bounds of the median: %+.2f %% to %+.2f %%\n", low, high);
        // Bounds on both sides of the budget: the machine was too noisy to tell with this many pairs.
        if (low <= budget && high > budget)
            verdict += " (not settled: the bounds reach past it; run more pairs)";
    }
    std::printf("  %s the budget of %.1f %%\n", verdict.c_str(), budget);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_sound DRASK FOLDER [--frames N] [--pairs N] [--budget PERCENT]\n");
        return 2;
    }
    Options o;
    o.Drask = argv[1];
    o.Folder = argv[2];
    int pairs = 15;
    double budget = 3.0;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--frames") o.Frames = std::atoi(argv[i + 1]);
        if (arg == "--pairs") pairs = std::atoi(argv[i + 1]);
        if (arg == "--budget") budget = std::atof(argv[i + 1]);
    }
    if (o.Frames < 100 || pairs < 1) {
        std::fprintf(stderr, "bench_sound: --frames must be at least 100 and --pairs at least 1\n");
        return 2;
    }
    if (!std::getenv("ALSOFT_DRIVERS")) setenv("ALSOFT_DRIVERS", "pulse,alsa,null", 1);
    // Default settings for every run: a player's own (HRTF, volumes) would change what is mixed.
    std::string home = TempDir() + "/bench_sound_XXXXXX";
    if (!mkdtemp(home.data())) {
        std::fprintf(stderr, "bench_sound: no temporary folder in %s\n", TempDir().c_str());
        return 1;
    }
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    o.Home = home;
    o.Script = home + "/walk.script";
    std::ofstream(o.Script) << WalkScript(o.Frames);
    o.Trace = home + "/trace";
    if (mkfifo(o.Trace.c_str(), 0600) != 0) {
        std::fprintf(stderr, "bench_sound: no pipe could be made in %s\n", home.c_str());
        RemoveHome(o);
        return 1;
    }
    std::printf("sound on against off: %d pairs of %d frames, audio back ends %s\n", pairs, o.Frames,
                std::getenv("ALSOFT_DRIVERS"));
    std::printf(
        "      1-min        wall ms/frame        median frame ms           CPU ms/frame         mixer\n");
    std::printf("pair  load  first     on     off  on/off      on     off  on/off      on     off  on/off  "
                "%% core\n");
    std::vector<double> ratios, medianFrameRatios, cpuRatios, mixerShares, loads;
    for (int p = 0; p < pairs; ++p) {
        const double load = LoadAverage();
        // Which side goes first swaps from pair to pair: whatever favours the first or the
        // second run of a pair (drift within it, what the run before left behind) cancels too.
        const bool onFirst = p % 2 == 0;
        const Timing first = Run(o, onFirst);
        const Timing second = Run(o, !onFirst);
        const Timing& on = onFirst ? first : second;
        const Timing& off = onFirst ? second : first;
        ratios.push_back(on.MsPerFrame / off.MsPerFrame);
        cpuRatios.push_back(on.CpuPerFrame / off.CpuPerFrame);
        medianFrameRatios.push_back(on.MedianFrameMs / off.MedianFrameMs);
        // The side threads' CPU over the wall time is the share of a core they keep busy, which
        // does not depend on the frame rate: the mixer works to the clock, not to the frames.
        mixerShares.push_back((on.SideCpuPerFrame / on.MsPerFrame - off.SideCpuPerFrame / off.MsPerFrame) *
                              100);
        loads.push_back(load);
        std::printf("%4d %5.2f  %-5s %7.3f %7.3f  %6.4f %7.3f %7.3f  %6.4f %7.3f %7.3f  %6.4f  %6.2f\n",
                    p + 1, load, onFirst ? "on" : "off", on.MsPerFrame, off.MsPerFrame, ratios.back(),
                    on.MedianFrameMs, off.MedianFrameMs, medianFrameRatios.back(), on.CpuPerFrame,
                    off.CpuPerFrame, cpuRatios.back(), mixerShares.back());
        std::fflush(stdout);
    }
    loads.push_back(LoadAverage());
    RemoveHome(o);

    std::printf("\nload average (1 min) over the pairs: %.2f to %.2f, median %.2f (%ld cores)\n",
                *std::min_element(loads.begin(), loads.end()), *std::max_element(loads.begin(), loads.end()),
                Median(loads), sysconf(_SC_NPROCESSORS_ONLN));
    Summarise("wall time", ratios, budget);
    Summarise("median frame's wall time", medianFrameRatios, budget);
    Summarise("CPU time", cpuRatios, budget);
    // The part of sound that a busy machine cannot blur: the audio library's own thread. Taking a
    // core's share away from a frame that keeps both cores busy costs it at most that share.
    std::printf("mixer thread: median %.2f %% of one core (%.2f %% to %.2f %% over the pairs)\n",
                Median(mixerShares), *std::min_element(mixerShares.begin(), mixerShares.end()),
                *std::max_element(mixerShares.begin(), mixerShares.end()));
    return 0;
}
