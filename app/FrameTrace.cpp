// Trace rows are written with the C locale's '.' and %.9g, enough digits to give back every
// single-precision value exactly.
#include "FrameTrace.h"

#include <cstdio>
#include <cstring>

FrameTrace::~FrameTrace() {
    Close();
}

bool FrameTrace::Open(const std::string& file, std::string& error) {
    Close();
    File = file;
    Failure.clear();
    int reason = 0;
    if (!Out.Open(file, reason)) {
        error = "cannot write the trace file \"" + file + "\" (" + std::strerror(reason) + ")";
        return false;
    }
    // Row by row, each in one piece, so whoever watches a running engine sees each frame as it is
    // presented and a write that fails never leaves half a row.
    if (!Out.Write(std::string(TraceHeader) + "\n")) NoteFailure(Out.Error());
    return true;
}

void FrameTrace::WriteRow(std::uint32_t frame, bool inMenu, float x, float y, float z, float yaw, float pitch,
                          bool onGround, float frameTime, bool fly) {
    if (!Out.IsOpen() || !Failure.empty()) return;
    char row[256];
    const int length =
        std::snprintf(row, sizeof row, "%u,%d,%.9g,%.9g,%.9g,%.9g,%.9g,%d,%.9g,%d\n", frame, inMenu ? 1 : 0,
                      x, y, z, yaw, pitch, onGround ? 1 : 0, frameTime, fly ? 1 : 0);
    if (!Out.Write(std::string_view(row, static_cast<std::size_t>(length)))) NoteFailure(Out.Error());
}

void FrameTrace::Close() {
    if (!Out.IsOpen()) return;
    // A row lost earlier has been noted with its reason already.
    if (!Out.Close()) NoteFailure(Out.Error());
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
