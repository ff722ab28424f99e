// drask-mkworld: writes the demo game folder.
#include "mkworld/MkWorld.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", MkWorldVersion);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: drask-mkworld OUTDIR\n       drask-mkworld --version\n"
                             "Writes the demo game folder (data files, textures, menu, sky) into OUTDIR.\n");
        return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    std::string error;
    if (!GenerateWorld(argv[1], error)) {
        std::fprintf(stderr, "drask-mkworld: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
