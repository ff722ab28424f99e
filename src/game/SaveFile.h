// The save file's text: a format version line and plain `key = value` lines, written and read
// without a window, GL or game state, so the fuzz target and the tests reach it directly.
#pragma once

#include "geometry/VectorMath.h"

#include <string>

// What a save holds.
struct SaveRecord {
    std::string SceneId;
    TVector3 Position;
    float Yaw = 0, Pitch = 0, FallSpeed = 0, JumpSpeed = 0;
    bool OnGround = false;
};

// The format this build writes. It reads every version up to this one; a later version's save
// is recognised as such and left alone.
constexpr int SaveFormatVersion = 1;

enum class SaveTextResult {
    Read,      // the record is filled
    Newer,     // a later format than this build knows; the record is left alone
    Unreadable // damaged or not a save; the record is left alone
};

// The text of a save holding `record`; every float reads back exactly.
std::string FormatSaveText(const SaveRecord& record);
// Reads the text of a save named `fileName` in messages. Keys this build does not know are
// skipped. Unless the result is Read, `record` is left alone and `error` says why, naming the
// file (and for an unreadable save the line and the text at fault).
SaveTextResult ParseSaveText(const std::string& text, const std::string& fileName, SaveRecord& record,
                             std::string& error);
