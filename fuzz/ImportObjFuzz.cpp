// drask-import on arbitrary OBJ text, read through Assimp from memory in the limited child as the
// tool reads a model file, then checked as the import's own side is (ImportChecks.h). Assimp is
// the system's library, slow per input and uninstrumented, and may crash, loop or allocate
// without end: each is one of the tool's refusals. The decoding, pairing and writing are fuzzed
// far faster on arbitrary answers by fuzz_import_answer.
#include "ImportChecks.h"

#include <cstdint>
#include <string>

namespace {
const char* const ModelName = "fuzz.obj";

// Well inside libFuzzer's -timeout and -rss_limit_mb (scripts/fuzz.sh), so a runaway reader is
// the tool's refusal rather than the fuzzer's hang or leak report.
ReaderLimits FuzzLimits() {
    ReaderLimits limits;
    limits.CpuSeconds = 2;
    limits.WallSeconds = 5;
    limits.MemoryMegabytes = 512;
    return limits;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ImportTriangle> triangles;
    try {
        triangles = ReadModelTrianglesFromMemory(text, "obj", ModelName, 1, FuzzLimits());
    } catch (const ImportError& error) {
        import_checks::CheckRefusal(error, ModelName);
        return 0;
    }
    import_checks::CheckQuadsAndObjectFile(triangles, ModelName, 16);
    return 0;
}
