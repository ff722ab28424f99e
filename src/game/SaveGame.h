// A Save that saves: the player's state written atomically to a plain key = value file under
// the data home, one file per game folder, and restored by Load into the same scene only. The
// scene is identified by a hash of the object list, every object file and the map. While saves
// are off (the default of this state, and --no-saves) Save and Load are the plain commands.
#pragma once

#include "game/SaveFile.h"

#include <string>

struct SaveState {
    bool Enabled = false;
    std::string Folder;             // where the save files lie
    std::string Key;                // identifies the game folder: a hash of its absolute path
    std::string SceneId;            // of the scene loaded last; empty when none is known
    bool StuckSaveReported = false; // a damaged save that cannot be moved aside has been reported
};
SaveState& Saves();
void ResetSaves();

// Turns saves on for the game folder that is the working directory; files go into `folder`.
void EnableSaves(const std::string& folder);

enum class SaveWriteResult { Written, NewerKept, Failed };
// Writes `record` to `file` whole: under the lock `<key>.lock` beside it (two engines on one
// game folder take turns; a writer that cannot have it within a few frames fails), through a
// temporary file of its own that reaches the disk before it is renamed over the old save. A save
// that a newer build wrote is kept (NewerKept, `error` says why). Failed: `error` says why, and
// the old save is as it was.
SaveWriteResult WriteSaveFile(const std::string& file, const SaveRecord& record, std::string& error);
// Reads a save. Unless the result is Read, `error` says why, naming the file.
SaveTextResult ReadSaveFile(const std::string& file, SaveRecord& record, std::string& error);
// Renames a bad save out of the way, keeping it: file.bad, or file.N.bad when that exists.
// Returns the new name, empty when the rename failed.
std::string KeepBadSave(const std::string& file);

// The path of this game folder's save.
std::string SavePath();

// The game flow's hooks. After every successful scene load or reload: remember the scene's
// identity. Save: write `state` (its scene is filled in here) with a notice; a save of a newer
// build is never replaced. After Load has loaded the scene: the save in `state` when it belongs
// to this scene (true); otherwise false, and a notice says why the viewer is at the start point.
// A newer build's save stays untouched; only a save that cannot be read at all is moved aside.
// All three do nothing while saves are off.
void NoteSceneLoaded();
void SaveGame(SaveRecord state);
bool RestoreSave(SaveRecord& state);
