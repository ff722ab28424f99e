// The save reader on arbitrary text: a record, which written out again reads back to the same
// record; or a later version's save, recognised as such; or one message naming the file and a
// line of it. The last two leave the record alone.
#include "game/SaveFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const char* const FileName = "fuzz.sav";

bool Same(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool Same(const SaveRecord& a, const SaveRecord& b) {
    return a.SceneId == b.SceneId && Same(a.Position.x, b.Position.x) && Same(a.Position.y, b.Position.y) &&
           Same(a.Position.z, b.Position.z) && Same(a.Yaw, b.Yaw) && Same(a.Pitch, b.Pitch) &&
           Same(a.FallSpeed, b.FallSpeed) && Same(a.JumpSpeed, b.JumpSpeed) && a.OnGround == b.OnGround;
}

SaveRecord Untouched() {
    SaveRecord r;
    r.SceneId = "untouched";
    r.Position = TVector3{1, 2, 3};
    r.Yaw = 4;
    return r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';

    SaveRecord record = Untouched();
    std::string error;
    const SaveTextResult result = ParseSaveText(text, FileName, record, error);
    if (result == SaveTextResult::Read) {
        for (float value : {record.Position.x, record.Position.y, record.Position.z, record.Yaw, record.Pitch,
                            record.FallSpeed, record.JumpSpeed})
            if (!std::isfinite(value)) std::abort();
        SaveRecord again;
        std::string againError;
        if (ParseSaveText(FormatSaveText(record), FileName, again, againError) != SaveTextResult::Read ||
            !Same(again, record))
            std::abort();
        return 0;
    }
    if (!Same(record, Untouched())) std::abort();
    if (result == SaveTextResult::Newer) {
        if (error.rfind(std::string(FileName) + ": made by a newer version", 0) != 0) std::abort();
        return 0;
    }
    // "fuzz.sav:<line>: expected ...", or "fuzz.sav: expected ..." for a file without a line.
    const std::string prefix = std::string(FileName) + ":";
    if (error.compare(0, prefix.size(), prefix) != 0) std::abort();
    const char* rest = error.c_str() + prefix.size();
    if (*rest != ' ') {
        char* end = nullptr;
        const long line = std::strtol(rest, &end, 10);
        if (end == rest || line < 1 || static_cast<std::size_t>(line) > lines || *end != ':') std::abort();
        rest = end + 1;
    } else if (!text.empty()) {
        std::abort(); // only an empty file has no line to name
    }
    if (std::strncmp(rest, " expected ", 10) != 0) std::abort();
    for (unsigned char c : error)
        if (c < 0x20 || c == 0x7F) std::abort();
    return 0;
}
