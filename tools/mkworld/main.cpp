// drask-mkworld: writes the demo game folder, or a large field for measuring big worlds.
#include "common/FileSizeSignal.h"
#include "common/HelpHint.h"
#include "mkworld/Icon.h"
#include "mkworld/MkWorld.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Hands `status` back so that main can print and return in one statement. Help that was asked for
// goes to stdout, where it can be piped.
int Usage(int status) {
    std::fprintf(
        status == 0 ? stdout : stderr,
        "usage: drask-mkworld [--size TRIANGLES [--scattered]] OUTDIR\n       drask-mkworld --icons DIR\n"
        "       drask-mkworld --version\n"
        "Writes the demo game folder (data files, textures, menu, sky, sounds, and the\n"
        "light list with the lightmaps baked from it as drask-light bakes) into OUTDIR,\n"
        "which must be new or empty: nothing already there is ever overwritten. Beside\n"
        "the version stamp .drask-mkworld, the file .drask-mkworld-manifest lists every\n"
        "other file written with its SHA-256, in the form sha256sum -c checks.\n"
        "  --size TRIANGLES   instead of the demo arena, a field of tiled blocks with at\n"
        "                     least TRIANGLES triangles (1 to 100000000), without sounds\n"
        "                     or light: drawn full-bright\n"
        "  --scattered        with --size: floor chunks, pillars and crates, each placed on\n"
        "                     its own, in place of the tiled blocks\n"
        "  --icons DIR        instead, the application's icons in the desktop's theme\n"
        "                     folders under DIR (DIR/hicolor/NxN/apps/drask.png)\n");
    return status;
}

// A mistake in the options: its own line, then where the options are explained.
int Refuse(const std::string& mistake) {
    // Status 2 marks a command line that was refused, as opposed to 1 for work that was started
    // and failed.
    std::fprintf(stderr, "drask-mkworld: %s\n%s", mistake.c_str(), HelpHint("drask-mkworld").c_str());
    return 2;
}
} // namespace

// Options are positional: --size must come first and --scattered directly after its value. The
// arguments are checked before GenerateWorld is called, so a mistake in them writes nothing.
// Returns 0 on success, 1 when writing fails and 2 when the command line is refused.
int main(int argc, char** argv) {
    // Under a file-size limit a write fails with "File too large" and is reported, never a
    // silent death.
    IgnoreFileSizeSignal();
    // Matches only when it is the sole argument, as does --help; with anything after it, control
    // falls through to the unknown option refusal below.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", MkWorldVersion);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Usage(0);
    if (argc >= 2 && std::strcmp(argv[1], "--icons") == 0) {
        if (argc == 2) return Refuse("--icons needs a value");
        if (argc > 3)
            return Refuse("unexpected argument \"" + std::string(argv[3]) +
                          "\": one DIR is written at a time");
        std::string error;
        if (WriteIcons(argv[2], error)) return 0;
        std::fprintf(stderr, "drask-mkworld: %s\n", error.c_str());
        return 1;
    }
    // Zero stands for the demo world, both for GenerateWorld and for the closing message. It
    // cannot come from the user, because --size refuses values below 1.
    std::size_t triangles = 0;
    int arg = 1;
    bool scattered = false;
    if (argc >= 2 && std::strcmp(argv[1], "--size") == 0) {
        if (argc == 2) return Refuse("--size needs a value");
        char* end = nullptr;
        const long long value = std::strtoll(argv[2], &end, 10);
        // The first test catches text without a number, the second trailing characters: "12k"
        // parses as 12 but stops at the k. A number too big for long long is clamped by strtoll to
        // its maximum, so the upper limit refuses it too.
        if (end == argv[2] || *end != '\0' || value < 1 || value > 100000000)
            return Refuse("--size wants a triangle count from 1 to 100000000, not \"" + std::string(argv[2]) +
                          "\"");
        triangles = static_cast<std::size_t>(value);
        // `arg` is the index where OUTDIR is expected: 1 without options, 3 after --size and its
        // value, 4 when --scattered follows.
        arg = 3;
        if (arg < argc && std::strcmp(argv[arg], "--scattered") == 0) {
            scattered = true;
            ++arg;
        }
    }
    // --scattered without --size ends up here as well. A folder whose name starts with a dash has
    // to be given as ./-name.
    if (arg < argc && argv[arg][0] == '-') return Refuse("unknown option \"" + std::string(argv[arg]) + "\"");
    if (arg >= argc) return Refuse("OUTDIR is missing: the folder the game is written into");
    if (arg + 1 < argc)
        return Refuse("unexpected argument \"" + std::string(argv[arg + 1]) +
                      "\": one OUTDIR is written at a time");
    // This also guarantees that outDir.back() further down has a character to look at.
    if (argv[arg][0] == '\0') {
        // An empty name would resolve to the working folder.
        std::fprintf(stderr, "drask-mkworld: the folder name is empty; give a new or empty folder\n");
        return 2;
    }
    std::string error;
    std::size_t files = 0;
    const std::string outDir = argv[arg];
    if (!GenerateWorld(outDir, error, triangles, scattered, &files)) {
        std::fprintf(stderr, "drask-mkworld: %s\n", error.c_str());
        return 1;
    }
    // Only the printed name gets the closing slash; GenerateWorld receives the folder as typed.
    const std::string shown = outDir.back() == '/' ? outDir : outDir + "/";
    if (triangles == 0)
        std::printf("drask-mkworld: wrote the demo world into %s (%zu files)\n", shown.c_str(), files);
    else
        std::printf("drask-mkworld: wrote a %s field of at least %zu triangles into %s (%zu files)\n",
                    scattered ? "scattered" : "tiled", triangles, shown.c_str(), files);
    return 0;
}
