// drask-import's own side on arbitrary bytes as the model reader's child answer: the answer's
// decoding (every count and index checked), the pairing of triangles into quads, and the object
// file read back by the engine (ImportChecks.h), all in this process where the sanitizers and
// the fuzzer see them. The first byte picks a scale and a texture tile; the rest is the answer.
#include "ImportChecks.h"

#include <cstdint>
#include <string>

namespace {
const char* const ModelName = "answer.obj";
// Scales a user may give, down to ones that push coordinates to the ends of float's range.
const float Scales[] = {1, 2, -1, 0.001f, 1e-30f, 1e30f, 64, -0.5f};
const float Tiles[] = {16, 1, 1e-3f, 1e30f};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const float scale = Scales[data[0] % 8];
    const float tile = Tiles[(data[0] >> 3) % 4];
    const std::string answer(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<ImportTriangle> triangles;
    try {
        triangles = DecodeModelAnswer(answer, ModelName, scale);
    } catch (const ImportError& error) {
        import_checks::CheckRefusal(error, ModelName);
        return 0;
    }
    import_checks::CheckQuadsAndObjectFile(triangles, ModelName, tile);
    return 0;
}
