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

constexpr int SaveFormatVersion = 1;

// The text of a save holding `record`; every float reads back exactly.
std::string FormatSaveText(const SaveRecord& record);
// Reads the text of a save named `fileName` in messages. On failure `record` is left alone and
// `error` names the file, the line and the text at fault.
bool ParseSaveText(const std::string& text, const std::string& fileName, SaveRecord& record,
                   std::string& error);
