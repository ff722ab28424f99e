// The object-file reader on arbitrary text: it either gives quads that each have a layer, or a
// DataError naming the file and a line; never a crash, a hang or a runaway allocation.
#include "objects/ObjectFile.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    DataFile file(text, "fuzz.draskobj");
    try {
        const TObjectFileData object = ParseObjectFile(file);
        // Each quad takes a line of its own, and a line holds 53 tokens, all but
        // the mode token at least two bytes with their space.
        if (object.Quads.size() * 105 > size) std::abort();
        for (const TQuadRecord& quad : object.Quads)
            if (quad.Layers.empty()) std::abort();
    } catch (const DataError& error) {
        if (std::strncmp(error.what(), "fuzz.draskobj:", 14) != 0 || error.Line() < 1) std::abort();
    }
    return 0;
}
