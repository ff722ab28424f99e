// The whole scene read on arbitrary files: the input is split into an object list, two object
// files and a map, each but the last behind a two-byte little-endian length, and the scene
// reader runs on them from disk, so model lookup, placements and counts meet across files. It
// gives every file read and checked, or one DataError naming a file of the scene's folder.
#include "map/SceneFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
const char* const Files[] = {"ObjList.drasklst", "a.draskobj", "b.draskobj", "Map1.draskmap"};

// A folder of this process's own, made once and removed at exit; the four files are rewritten
// for every input.
const std::string& Folder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/drask-scene-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern + "/";
    }();
    static const bool removeAtExit = std::atexit([] {
                                         for (const char* name : Files)
                                             std::remove((Folder() + name).c_str());
                                         rmdir(Folder().c_str());
                                     }) == 0;
    (void)removeAtExit;
    return folder;
}

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = Folder();
    for (int part = 0; part < 4; ++part) {
        std::size_t length = size;
        if (part < 3) {
            length = size >= 2 ? static_cast<std::size_t>(data[0] | data[1] << 8) : 0;
            data += size >= 2 ? 2 : size;
            size -= size >= 2 ? 2 : size;
            if (length > size) length = size;
        }
        Write(folder + Files[part], data, length);
        data += length;
        size -= length;
    }
    try {
        const TSceneData scene = ReadSceneData(folder + "ObjList", folder + "Map1");
        if (scene.Objects.size() != scene.List.ModelNames.size()) std::abort();
        for (const std::string& name : scene.Map.PlacementNames)
            if (FindModelIn(scene.List.ModelNames, name) < 0) std::abort();
    } catch (const DataError& error) {
        // Whichever file is at fault, it lies in the scene's folder: one of the four, or the
        // file of a model the list names that is missing, unreadable or found under another case.
        if (error.File().compare(0, folder.size(), folder) != 0 || error.Line() < 0) std::abort();
        const char* text = error.what();
        if (std::strncmp(text, error.File().c_str(), error.File().size()) != 0) std::abort();
    }
    return 0;
}
