// drask-light [--texel UNITS] [--ao on|off] [--bounce] [--threads N] GAMEDIR: bakes the game
// folder's lightmaps from its light list; exit status 1 when it cannot.
#include "common/FileSizeSignal.h"
#include "common/HelpHint.h"
#include "common/Version.h"
#include "light/Light.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
const char* const Usage =
    "usage: drask-light [--texel UNITS] [--ao on|off] [--bounce] [--threads N] GAMEDIR\n"
    "       drask-light --version\n"
    "Bakes the light of GAMEDIR's light list (Sys/Saves/Lights.drasklit) onto every\n"
    "surface of its world and writes the lightmap pages and their index into\n"
    "Sys/Saves/Lightmaps/, replacing an earlier bake. The same folder gives the same\n"
    "bytes on any number of threads.\n"
    "  --texel UNITS  world units per lightmap texel, at most (default 0.5); a large\n"
    "                 surface gets coarser texels\n"
    "  --ao on|off    darken corners and nooks by ambient occlusion (default on)\n"
    "  --bounce       add one bounce of the sun's and lamps' light\n"
    "  --threads N    threads to bake on (default: every core)\n";

int Refuse(const std::string& mistake) {
    std::fprintf(stderr, "drask-light: %s\n%s", mistake.c_str(), HelpHint("drask-light").c_str());
    return 2;
}

// A bar redrawn in place, only when its text changes, so a slow terminal is not flooded.
class ProgressBar {
  public:
    void operator()(double done) {
        constexpr int Width = 40;
        const int percent = static_cast<int>(done * 100);
        if (percent == Shown) return;
        Shown = percent;
        const int filled = percent * Width / 100;
        std::fprintf(stderr, "\rdrask-light: [%s%s] %3d%%",
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(Width - filled), ' ').c_str(), percent);
        std::fflush(stderr);
    }
    void End() {
        if (Shown >= 0) std::fputc('\n', stderr);
    }

  private:
    int Shown = -1;
};
} // namespace

int main(int argc, char** argv) {
    // Under a file-size limit a write fails with "File too large" and is reported, never a
    // silent death.
    IgnoreFileSizeSignal();
    LightToolOptions options;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("drask-light %s\n", DRASK_VERSION);
            return 0;
        }
        if ((arg == "--texel" || arg == "--ao" || arg == "--threads") && i + 1 >= argc)
            return Refuse(arg + " needs a value");
        if (arg == "--texel") {
            const char* text = argv[++i];
            char* end = nullptr;
            const double texel = std::strtod(text, &end);
            if (end == text || *end != '\0' || !std::isfinite(texel) || texel < 0.01 || texel > 1000)
                return Refuse(std::string("--texel needs a number from 0.01 to 1000, found \"") + text +
                              "\"");
            options.Texel = static_cast<float>(texel);
        } else if (arg == "--ao") {
            const std::string value = argv[++i];
            if (value != "on" && value != "off")
                return Refuse("--ao needs on or off, found \"" + value + "\"");
            options.AmbientOcclusion = value == "on";
        } else if (arg == "--bounce") {
            options.Bounce = true;
        } else if (arg == "--threads") {
            const char* text = argv[++i];
            char* end = nullptr;
            const long threads = std::strtol(text, &end, 10);
            if (end == text || *end != '\0' || threads < 1 || threads > 1024)
                return Refuse(std::string("--threads needs a whole number from 1 to 1024, found \"") + text +
                              "\"");
            options.Threads = static_cast<unsigned>(threads);
        } else if (!arg.empty() && arg[0] == '-') {
            return Refuse("unknown option \"" + arg + "\"");
        } else if (!dir.empty()) {
            return Refuse("unexpected argument \"" + arg + "\": one game folder is baked at a time");
        } else {
            dir = arg;
        }
    }
    if (dir.empty()) return Refuse("GAMEDIR is missing: the game folder to bake");

    const auto start = std::chrono::steady_clock::now();
    ProgressBar bar;
    std::function<void(double)> progress;
    if (isatty(STDERR_FILENO)) progress = [&bar](double done) { bar(done); };
    LightToolResult result;
    std::string error;
    const bool baked = BakeGameFolder(dir, options, progress, result, error);
    bar.End();
    if (!baked) {
        std::fprintf(stderr, "drask-light: %s\n", error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("drask-light: baked %zu surface%s into %zu page%s in %.1f s\n", result.Surfaces,
                result.Surfaces == 1 ? "" : "s", result.Pages, result.Pages == 1 ? "" : "s", seconds);
    return 0;
}
