// The sound list reader on arbitrary text: it never throws, every warning names the file and a
// line the text has, and what it keeps stays within its limits and names lines that exist.
#include "audio/SoundList.h"

#include <algorithm>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    DataFile file(text, "fuzz.drasksnd");
    const SoundListData list = ParseSoundList(file, "Sys\\Saves\\");
    for (const std::string& warning : list.Warnings) {
        if (warning.compare(0, 14, "fuzz.drasksnd:") != 0) std::abort();
        const int line = std::atoi(warning.c_str() + 14);
        if (line < 1 || line > lines) std::abort();
    }
    auto checkSet = [lines](const SoundSet& set) {
        if (set.Files.size() > MaxFilesPerSet) std::abort();
        for (const SoundFileRef& f : set.Files)
            if (f.Line < 1 || f.Line > lines || f.Path.compare(0, 10, "Sys\\Saves\\") != 0) std::abort();
    };
    for (const SoundSet& set : list.Events)
        checkSet(set);
    checkSet(list.Footsteps);
    for (const SurfaceSteps& s : list.Surfaces) {
        if (s.Texture.empty()) std::abort();
        checkSet(s.Steps);
    }
    if (list.Emitters.size() > MaxEmitters) std::abort();
    for (const EmitterRecord& e : list.Emitters)
        if (!(e.Radius > 0) || !(e.Volume >= 0 && e.Volume <= 1) || e.File.Line < 1 || e.File.Line > lines)
            std::abort();
    return 0;
}
