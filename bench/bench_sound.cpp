// The frame's cost with sound on against sound off: `drask --timedemo` on the same folder and
// scripted walk (footsteps on tiles and grass, a jump, past the emitters), runs alternating so
// both see the same machine, the median of each. The load is taken out by timing a short run and
// subtracting it. Without a sound card the audio library's null back end (ALSOFT_DRIVERS=null)
// still mixes every source on its own thread, as a device would.
//
// usage: bench_sound DRASK FOLDER [--frames N] [--runs N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Timing {
    double Seconds = 0;
    long Frames = 0;
};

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

Timing Run(const std::string& drask, const std::string& folder, const std::string& script, int frames,
           bool sound) {
    const std::string out = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                            "/bench_sound_" + std::to_string(getpid()) + ".txt";
    const std::string command = "'" + drask + "' --data '" + folder +
                                "' --no-dialogs --no-saves --fixed-frame-time 16 --timedemo --script '" +
                                script + "' --frames " + std::to_string(frames) +
                                (sound ? "" : " --no-sound") + " > '" + out + "' 2>/dev/null";
    Timing t;
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "bench_sound: the run failed: %s\n", command.c_str());
        std::exit(1);
    }
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    double fps = 0;
    if (std::sscanf(line.c_str(), "%ld frames, %lf seconds, %lf fps", &t.Frames, &t.Seconds, &fps) != 3) {
        std::fprintf(stderr, "bench_sound: no timedemo line in \"%s\"\n", line.c_str());
        std::exit(1);
    }
    std::remove(out.c_str());
    return t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_sound DRASK FOLDER [--frames N] [--runs N]\n");
        return 2;
    }
    const std::string drask = argv[1], folder = argv[2];
    int frames = 1500, runs = 5;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--frames") frames = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--runs") runs = std::atoi(argv[i + 1]);
    }
    if (!std::getenv("ALSOFT_DRIVERS")) setenv("ALSOFT_DRIVERS", "pulse,alsa,null", 1);
    const std::string script = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                               "/bench_sound_" + std::to_string(getpid()) + ".script";
    std::ofstream(script) << WalkScript(frames);
    constexpr int ShortFrames = 30;
    std::vector<double> off, on;
    for (int r = 0; r < runs; ++r)
        for (bool sound : {false, true}) {
            const Timing whole = Run(drask, folder, script, frames, sound);
            const Timing start = Run(drask, folder, script, ShortFrames, sound);
            const double ms =
                (whole.Seconds - start.Seconds) * 1000 / static_cast<double>(whole.Frames - start.Frames);
            (sound ? on : off).push_back(ms);
        }
    std::remove(script.c_str());
    const double a = Median(off), b = Median(on);
    std::printf("frame without sound: %.3f ms (median of %d)\n", a, runs);
    std::printf("frame with sound:    %.3f ms (median of %d)\n", b, runs);
    std::printf("with / without:      %.3f (%+.1f %%)\n", b / a, (b / a - 1) * 100);
    return 0;
}
