// The settings reader on arbitrary text: the whole input as a settings file, then each of its
// lines as a --set override on top. Every warning is one line naming the file and a line of it
// (or the --set it came from), and whatever was read, every setting holds a value it may take and
// no two actions share a key where both act.
#include "Settings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
const char* const FileName = "fuzz.ini";

void CheckValues(const Settings& s) {
    if (s.Video.Scale != AutoScale && (s.Video.Scale < 1 || s.Video.Scale > MaxScale)) std::abort();
    if (!std::isfinite(s.Mouse.Sensitivity) || s.Mouse.Sensitivity <= 0 || s.Mouse.Sensitivity > 100)
        std::abort();
    if (!(s.Video.FieldOfView >= MinFieldOfView && s.Video.FieldOfView <= MaxFieldOfView)) std::abort();
    if (!(s.Pad.LookSpeed >= 1 && s.Pad.LookSpeed <= 1000)) std::abort();
    if (!(s.Pad.LeftDeadZone >= 0 && s.Pad.LeftDeadZone <= 0.9 && s.Pad.RightDeadZone >= 0 &&
          s.Pad.RightDeadZone <= 0.9))
        std::abort();
    // Every action has a key, and no two actions acting in one place share one.
    for (const auto& keys : s.Keys.Keys)
        if (keys.empty()) std::abort();
    Action first{}, second{};
    KeyChord key;
    if (FindKeyCollision(s.Keys, first, second, key)) std::abort();
    // Modifiers only on edit mode's own keys.
    for (const ActionInfo& info : ActionTable)
        for (const KeyChord& chord : s.Keys[info.Id])
            if (chord.Modifiers != NoModifier && !TakesChords(info)) std::abort();
}

// One line a terminal shows as it is: no line breaks or other control bytes.
void CheckOneLine(const std::string& warning) {
    for (unsigned char c : warning)
        if (c < 0x20 || c == 0x7F) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';

    Settings settings;
    const std::vector<std::string> warnings = ApplySettingsText(text, FileName, settings);
    if (warnings.size() > lines + 1) std::abort(); // one per line, and one for the first bad line
    const std::string prefix = std::string(FileName) + ":";
    for (const std::string& warning : warnings) {
        if (warning.compare(0, prefix.size(), prefix) != 0) std::abort();
        char* end = nullptr;
        const long line = std::strtol(warning.c_str() + prefix.size(), &end, 10);
        if (end == warning.c_str() + prefix.size() || line < 1 || static_cast<std::size_t>(line) > lines ||
            end[0] != ':' || end[1] != ' ')
            std::abort();
        CheckOneLine(warning);
    }
    CheckValues(settings);

    // A command-line argument ends at its first NUL byte.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::string assignment = line.substr(0, line.find('\0'));
        const std::string warning = ApplySetting(assignment, settings);
        if (!warning.empty()) {
            if (warning.compare(0, 6, "--set ") != 0) std::abort();
            CheckOneLine(warning);
        }
        CheckValues(settings);
        start = end + 1;
    }
    return 0;
}
