// Trace rows are written with the C locale's '.' and %.9g, enough digits to give back every
// single-precision value exactly.
#include "FrameTrace.h"

#include <cerrno>
#include <cstring>

FrameTrace::~FrameTrace() {
    Close();
}

bool FrameTrace::Open(const std::string& file, std::string& error) {
    Close();
    Out = std::fopen(file.c_str(), "w");
    if (!Out) {
        error = "cannot write the trace file \"" + file + "\" (" + std::strerror(errno) + ")";
        return false;
    }
    std::fprintf(Out, "%s\n", TraceHeader);
    return true;
}

void FrameTrace::WriteRow(std::uint32_t frame, bool inMenu, float x, float y, float z, float yaw, float pitch,
                          bool onGround, float frameTime, bool fly) {
    if (!Out) return;
    std::fprintf(Out, "%u,%d,%.9g,%.9g,%.9g,%.9g,%.9g,%d,%.9g,%d\n", frame, inMenu ? 1 : 0, x, y, z, yaw,
                 pitch, onGround ? 1 : 0, frameTime, fly ? 1 : 0);
}

void FrameTrace::Close() {
    if (Out) std::fclose(Out);
    Out = nullptr;
}

std::string TimeDemoText(std::uint32_t frames, double seconds) {
    const double fps = seconds > 0 ? frames / seconds : 0;
    char text[128];
    std::snprintf(text, sizeof text, "%u frames, %.3f seconds, %.1f fps", frames, seconds, fps);
    return text;
}
