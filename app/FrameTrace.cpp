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
    File = file;
    Failure.clear();
    Out = std::fopen(file.c_str(), "w");
    if (!Out) {
        error = "cannot write the trace file \"" + file + "\" (" + std::strerror(errno) + ")";
        return false;
    }
    // Line by line, so whoever watches a running engine sees each frame as it is presented.
    std::setvbuf(Out, nullptr, _IOLBF, 0);
    if (std::fprintf(Out, "%s\n", TraceHeader) < 0) NoteFailure(errno);
    return true;
}

void FrameTrace::WriteRow(std::uint32_t frame, bool inMenu, float x, float y, float z, float yaw, float pitch,
                          bool onGround, float frameTime, bool fly) {
    if (!Out) return;
    if (std::fprintf(Out, "%u,%d,%.9g,%.9g,%.9g,%.9g,%.9g,%d,%.9g,%d\n", frame, inMenu ? 1 : 0, x, y, z, yaw,
                     pitch, onGround ? 1 : 0, frameTime, fly ? 1 : 0) < 0)
        NoteFailure(errno);
}

void FrameTrace::Close() {
    if (!Out) return;
    // A row lost earlier has been noted with its reason already; the close may still fail on the
    // last buffered bytes.
    const bool lost = std::ferror(Out) != 0;
    if (std::fclose(Out) != 0 || lost) NoteFailure(errno);
    Out = nullptr;
}

void FrameTrace::NoteFailure(int error) {
    if (Failure.empty())
        Failure = "cannot write the trace file \"" + File + "\" (" + std::strerror(error) + ")";
}

std::string TimeDemoText(std::uint32_t frames, double seconds) {
    const double fps = seconds > 0 ? frames / seconds : 0;
    char text[128];
    std::snprintf(text, sizeof text, "%u frames, %.3f seconds, %.1f fps", frames, seconds, fps);
    return text;
}
