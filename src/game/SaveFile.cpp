// The save file's text, read back with inih.
#include "game/SaveFile.h"

#include "common/DataError.h"
#include "common/IniText.h"

#include <ini.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

std::string FloatText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value)); // every float back exactly
    return text;
}

// The reader of the save file: inih hands its handler no line numbers; the reader knows which
// line it gave out last.
struct SaveParse {
    const IniTextReader* Reader = nullptr;
    std::string File;
    SaveRecord Record;
    unsigned Seen = 0;    // one bit per key
    std::string Error;    // the first fault
    int ErrorLine = 0;    // and its line
    int NewerVersion = 0; // the version line named a later format: the rest is not this build's to judge
    int VersionLine = 0;
};

bool ParseFloat(const char* text, float& value) {
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    return *text && ec == std::errc() && ptr == end && std::isfinite(value);
}

enum SaveKey : unsigned {
    KeyVersion,
    KeyScene,
    KeyX,
    KeyY,
    KeyZ,
    KeyYaw,
    KeyPitch,
    KeyFall,
    KeyJump,
    KeyGround,
    KeyCount
};
const char* const KeyNames[KeyCount] = {"version", "scene", "x",          "y",          "z",
                                        "yaw",     "pitch", "fall_speed", "jump_speed", "on_ground"};
// The format version that introduced each key. Every key of version 1 must be there; a key a
// later version adds is optional, so an older save still loads with the record's default.
constexpr int KeyAddedIn[KeyCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

bool ParseInt(const char* text, int& value) {
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    return *text && ec == std::errc() && ptr == end;
}

void Fail(SaveParse& p, int line, const std::string& found, const std::string& expected) {
    if (!p.Error.empty()) return;
    p.Error = DataError(p.File, line, found, expected).what();
    p.ErrorLine = line;
}

void Fail(SaveParse& p, const std::string& found, const std::string& expected) {
    Fail(p, p.Reader->Line(), found, expected);
}

int HandleSaveLine(void* user, const char* section, const char* name, const char* value) {
    auto& p = *static_cast<SaveParse*>(user);
    if (!name || p.NewerVersion != 0) return 1;
    const std::string text = std::string(name) + " = " + value;
    if (*section) {
        Fail(p, "[" + std::string(section) + "]", "no sections in a save");
        return 1;
    }
    unsigned key = 0;
    while (key < KeyCount && std::strcmp(name, KeyNames[key]) != 0)
        ++key;
    if (p.Seen == 0 && key != KeyVersion) {
        Fail(p, text, "the format version first");
        return 1;
    }
    // A key this build does not know comes from a later build; the save is still this format.
    if (key == KeyCount) return 1;
    p.Seen |= 1u << key;
    SaveRecord& r = p.Record;
    bool ok = true;
    switch (key) {
    case KeyVersion: {
        int version = 0;
        if (!ParseInt(value, version) || version < 1) {
            Fail(p, text, "a format version from 1");
        } else if (version > SaveFormatVersion) {
            p.NewerVersion = version;
            p.VersionLine = p.Reader->Line();
        }
        return 1;
    }
    case KeyScene:
        r.SceneId = value;
        ok = r.SceneId.size() == 16 && r.SceneId.find_first_not_of("0123456789abcdef") == std::string::npos;
        if (!ok) Fail(p, text, "a scene identifier of 16 hex digits");
        return 1;
    case KeyGround:
        ok = std::strcmp(value, "true") == 0 || std::strcmp(value, "false") == 0;
        r.OnGround = std::strcmp(value, "true") == 0;
        if (!ok) Fail(p, text, "true or false");
        return 1;
    default:
        break;
    }
    float* target[KeyCount] = {nullptr, nullptr,  &r.Position.x, &r.Position.y, &r.Position.z,
                               &r.Yaw,  &r.Pitch, &r.FallSpeed,  &r.JumpSpeed,  nullptr};
    if (!ParseFloat(value, *target[key])) Fail(p, text, "a finite number");
    return 1;
}

} // namespace

std::string FormatSaveText(const SaveRecord& r) {
    std::string text = "# Drask save: the player's state in one game folder, written by the engine.\n";
    text += "version = " + std::to_string(SaveFormatVersion) + "\n";
    text += "scene = " + r.SceneId + "\n";
    text += "x = " + FloatText(r.Position.x) + "\ny = " + FloatText(r.Position.y) +
            "\nz = " + FloatText(r.Position.z) + "\n";
    text += "yaw = " + FloatText(r.Yaw) + "\npitch = " + FloatText(r.Pitch) + "\n";
    text += "fall_speed = " + FloatText(r.FallSpeed) + "\njump_speed = " + FloatText(r.JumpSpeed) + "\n";
    text += std::string("on_ground = ") + (r.OnGround ? "true" : "false") + "\n";
    return text;
}

SaveTextResult ParseSaveText(const std::string& text, const std::string& fileName, SaveRecord& record,
                             std::string& error) {
    SaveParse p;
    p.File = fileName;
    IniTextReader reader(text, [&p](int line, const std::string& found, const std::string& expected) {
        Fail(p, line, found, expected);
    });
    p.Reader = &reader;
    const int syntax = ini_parse_stream(IniTextReader::Read, &reader, HandleSaveLine, &p);
    // Past a newer version's line, what a later build wrote is not ours to call broken.
    if (p.NewerVersion != 0 && p.Error.empty() && (syntax <= 0 || syntax > p.VersionLine)) {
        error = fileName + ": made by a newer version of the engine (save format " +
                std::to_string(p.NewerVersion) + "; this build reads up to " +
                std::to_string(SaveFormatVersion) + ")";
        return SaveTextResult::Newer;
    }
    // inih gives the first line it could not read; report it when no earlier line was at fault.
    if (syntax > 0 && (p.Error.empty() || syntax < p.ErrorLine)) {
        // The line inih refused: find its text for the message.
        std::size_t start = 0;
        for (int line = 1; line < syntax && start < text.size(); ++line) {
            const std::size_t newline = text.find('\n', start);
            start = newline == std::string::npos ? text.size() : newline + 1;
        }
        const std::size_t newline = text.find('\n', start);
        std::string found =
            text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        if (!found.empty() && found.back() == '\r') found.pop_back();
        p.Error = DataError(fileName, syntax, found, "key = value").what();
    }
    for (unsigned key = 0; key < KeyCount && p.Error.empty(); ++key)
        if (KeyAddedIn[key] == 1 && !(p.Seen & (1u << key)))
            p.Error =
                DataError::AtEnd(fileName, reader.Line(), std::string("the key ") + KeyNames[key]).what();
    if (!p.Error.empty()) {
        error = p.Error;
        return SaveTextResult::Unreadable;
    }
    record = p.Record;
    return SaveTextResult::Read;
}
