// Saves: XXH64 names the game folder and the scene, SaveFile gives the text, and the write goes
// through a temporary file, fsync and rename.
#include "game/SaveGame.h"

#include "common/DataError.h"
#include "common/Files.h"
#include "common/UserFolders.h"
#include "game/Notice.h"
#include "map/SceneFiles.h"
#include "platform/Platform.h"

#include <xxhash.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {
SaveState SaveData;

const char* const SaveExtension = ".sav";
const char* const NoticeSaved = "Saved";
const char* const NoticeOtherScene = "The save belongs to another version of the map";
const char* const NoticeUnreadable = "The save could not be read; see the message";
const char* const NoticeNewer = "The save was made by a newer version of the engine";
const char* const NoticeNewerKept =
    "Not saved: the save there was made by a newer version of the engine and is kept";
const char* const NoticeStuck = "The save could not be read and cannot be moved aside; see the message";

std::string Hex(XXH64_hash_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Each file goes in with its name and length, so moving bytes from one file to the next
// changes the identity too.
bool AddFile(XXH64_state_t* state, const std::string& dataPath) {
    std::string bytes, reason;
    if (!ReadFileBytes(ResolvePath(dataPath), bytes, reason)) return false;
    const std::string header = dataPath + '\n' + std::to_string(bytes.size()) + '\n';
    XXH64_update(state, header.data(), header.size());
    XXH64_update(state, bytes.data(), bytes.size());
    return true;
}

bool SyncFolderOf(const std::string& file) {
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (folder.empty()) folder = ".";
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}
} // namespace

SaveState& Saves() {
    return SaveData;
}
void ResetSaves() {
    SaveData = SaveState{};
}

std::string HashText(const std::string& text) {
    return Hex(XXH64(text.data(), text.size(), 0));
}

void EnableSaves(const std::string& folder) {
    SaveState& s = Saves();
    s.Enabled = true;
    s.Folder = folder;
    char path[PATH_MAX];
    s.Key = HashText(getcwd(path, sizeof path) ? path : ".");
}

std::string SavePath() {
    return Saves().Folder + "/" + Saves().Key + SaveExtension;
}

std::string SceneIdentity(const std::string& objectListBase, const std::string& mapBase) {
    XXH64_state_t* state = XXH64_createState();
    if (!state) return {};
    XXH64_reset(state, 0);
    bool ok = true;
    try {
        const std::string listPath = objectListBase + ObjectListExtension;
        ok = AddFile(state, listPath);
        // The object files the list names now. These are read again after the load, so a file
        // changed in between gives an identity the loaded scene does not have.
        DataFile list = DataFile::Open(listPath);
        const TObjectListData names = ParseObjectList(list, PathFolder(listPath));
        for (const std::string& name : names.ModelNames)
            ok = ok && AddFile(state, ObjectFilePath(names.Folder, name));
        ok = ok && AddFile(state, mapBase + MapExtension);
    } catch (const DataError&) {
        ok = false;
    }
    const std::string id = ok ? Hex(XXH64_digest(state)) : std::string();
    XXH64_freeState(state);
    return id;
}

bool WriteSaveFile(const std::string& file, const SaveRecord& r, std::string& error, bool stopBeforeRename) {
    const std::string text = FormatSaveText(r);
    const std::string temporary = file + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = temporary + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // On the disk before the rename makes it the save.
    const bool written = done == text.size() && fsync(fd) == 0;
    const int savedErrno = errno;
    if (close(fd) != 0 || !written) {
        error = temporary + ": cannot be written (" + std::strerror(written ? errno : savedErrno) + ")";
        unlink(temporary.c_str());
        return false;
    }
    if (stopBeforeRename) return true;
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        error = file + ": cannot be replaced (" + std::strerror(errno) + ")";
        unlink(temporary.c_str());
        return false;
    }
    SyncFolderOf(file); // the rename itself survives a crash once the folder is on the disk
    return true;
}

SaveTextResult ReadSaveFile(const std::string& file, SaveRecord& record, std::string& error) {
    std::string text, reason;
    if (!ReadFileBytes(file, text, reason)) {
        error = DataError::Unreadable(file, reason).what();
        return SaveTextResult::Unreadable;
    }
    return ParseSaveText(text, file, record, error);
}

std::string KeepBadSave(const std::string& file) {
    std::string target = file + ".bad";
    for (int n = 1; FileExists(target); ++n)
        target = file + "." + std::to_string(n) + ".bad";
    return std::rename(file.c_str(), target.c_str()) == 0 ? target : std::string();
}

void NoteSceneLoaded() {
    SaveState& s = Saves();
    if (s.Enabled) s.SceneId = SceneIdentity(ObjectListBase, MapBase);
}

void SaveGame(SaveRecord state) {
    const SaveState& s = Saves();
    if (!s.Enabled) return;
    std::string error;
    SaveRecord existing;
    if (FileExists(SavePath()) && ReadSaveFile(SavePath(), existing, error) == SaveTextResult::Newer) {
        // Replacing it would lose what a newer build saved; that build can overwrite it itself.
        std::fprintf(stderr, "Save refused: %s\n", error.c_str());
        ShowNotice(NoticeNewerKept, ErrorNoticeMs);
        return;
    }
    error.clear();
    if (s.SceneId.empty()) {
        error = "the scene files could not be read again to identify the scene";
    } else {
        state.SceneId = s.SceneId;
        std::string reason;
        if (MakeFolders(s.Folder, reason) && WriteSaveFile(SavePath(), state, error)) {
            ShowNotice(NoticeSaved, ShortNoticeMs);
            return;
        }
        if (error.empty()) error = reason;
    }
    std::fprintf(stderr, "Save failed: %s\n", error.c_str());
    ShowNotice("Save failed: " + error, ErrorNoticeMs);
}

bool RestoreSave(SaveRecord& state) {
    SaveState& s = Saves();
    if (!s.Enabled) return false;
    const std::string file = SavePath();
    if (!FileExists(file)) return false; // no save: Load is the plain scene load
    SaveRecord r;
    std::string error;
    switch (ReadSaveFile(file, r, error)) {
    case SaveTextResult::Read:
        break;
    case SaveTextResult::Newer:
        // Left where it is for the build that wrote it.
        std::fprintf(stderr, "%s\n", error.c_str());
        ShowNotice(NoticeNewer, ErrorNoticeMs);
        return false;
    case SaveTextResult::Unreadable: {
        const std::string kept = KeepBadSave(file);
        if (!kept.empty()) {
            Platform::MessageBox(error + "\nThe file is kept as " + kept, "Error", Platform::Icon::Error);
            ShowNotice(NoticeUnreadable, ErrorNoticeMs);
        } else if (!s.StuckSaveReported) {
            // It stays in the way (a read-only folder): say so once, not at every Load.
            s.StuckSaveReported = true;
            std::fprintf(stderr, "%s\nThe file cannot be renamed out of the way.\n", error.c_str());
            ShowNotice(NoticeStuck, ErrorNoticeMs);
        }
        return false;
    }
    }
    if (r.SceneId != s.SceneId) {
        ShowNotice(NoticeOtherScene, ErrorNoticeMs);
        return false;
    }
    state = r;
    return true;
}
