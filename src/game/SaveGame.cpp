// Saves: XXH64 names the game folder and the scene, SaveFile gives the text, and the write goes
// through the atomic-file writer under a lock file that makes two engines take turns.
#include "game/SaveGame.h"

#include "common/AtomicFile.h"
#include "common/DataError.h"
#include "common/Files.h"
#include "common/GameFolder.h"
#include "common/UserFolders.h"
#include "game/Notice.h"
#include "map/SceneIdentity.h"
#include "platform/Window.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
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

// Two engines on one game folder save in turn. A save holds the lock for about a millisecond, so
// the second asks again often (a sparse poll keeps missing the gaps of a writer that saves again
// and again) and gives up after a quarter of a second, reporting that it could not save rather
// than stalling the game.
constexpr int LockAttempts = 1250;
constexpr useconds_t LockRetryMicroseconds = 200;

// `<key>.lock` beside `<key>.sav`: the save itself is only ever replaced by a rename, so a lock
// on it would be lost with the file it was taken on.
std::string LockPathOf(const std::string& file) {
    const std::string extension = SaveExtension;
    const bool named = file.size() > extension.size() &&
                       file.compare(file.size() - extension.size(), extension.size(), extension) == 0;
    return (named ? file.substr(0, file.size() - extension.size()) : file) + ".lock";
}

// Held while one writer checks and replaces the save. Readers take no lock: a rename gives them
// the old save or the new one, whole.
class SaveLock {
  public:
    explicit SaveLock(const std::string& file) : Path(LockPathOf(file)) {}
    ~SaveLock() {
        if (Fd >= 0) close(Fd); // closing releases the lock
    }
    bool Take(std::string& error) {
        Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (Fd < 0) {
            error = Path + ": cannot be opened (" + std::strerror(errno) + ")";
            return false;
        }
        for (int attempt = 0; attempt < LockAttempts; ++attempt) {
            if (flock(Fd, LOCK_EX | LOCK_NB) == 0) return true;
            if (errno != EWOULDBLOCK && errno != EINTR) {
                error = Path + ": cannot be locked (" + std::strerror(errno) + ")";
                return false;
            }
            usleep(LockRetryMicroseconds);
        }
        error = Path + ": another engine is saving into this game folder's save; try again";
        return false;
    }

  private:
    std::string Path;
    int Fd = -1;
};
} // namespace

SaveState& Saves() {
    return SaveData;
}
void ResetSaves() {
    SaveData = SaveState{};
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

SaveWriteResult WriteSaveFile(const std::string& file, const SaveRecord& r, std::string& error) {
    SaveLock lock(file);
    if (!lock.Take(error)) return SaveWriteResult::Failed;
    // Replacing a later build's save would lose what that build saved.
    SaveRecord existing;
    std::string why;
    if (FileExists(file) && ReadSaveFile(file, existing, why) == SaveTextResult::Newer) {
        error = why;
        return SaveWriteResult::NewerKept;
    }
    AtomicWriteOptions options;
    options.Mode = 0600; // the player's own
    return WriteFileAtomically(file, FormatSaveText(r), error, options) ? SaveWriteResult::Written
                                                                        : SaveWriteResult::Failed;
}

SaveTextResult ReadSaveFile(const std::string& file, SaveRecord& record, std::string& error) {
    std::string text, reason;
    if (!ReadFileBytes(file, text, reason, DataListCap)) {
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
    if (s.SceneId.empty()) {
        error = "the scene files could not be read again to identify the scene";
    } else {
        state.SceneId = s.SceneId;
        std::string reason;
        if (!MakeFolders(s.Folder, reason)) {
            error = reason;
        } else {
            switch (WriteSaveFile(SavePath(), state, error)) {
            case SaveWriteResult::Written:
                ShowNotice(NoticeSaved, ShortNoticeMs);
                return;
            case SaveWriteResult::NewerKept:
                std::fprintf(stderr, "Save refused: %s\n", error.c_str());
                ShowErrorNotice(NoticeNewerKept);
                return;
            case SaveWriteResult::Failed:
                break;
            }
        }
    }
    ShowErrorNoticeUtf8("Save failed: " + error);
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
        ShowErrorNotice(NoticeNewer);
        return false;
    case SaveTextResult::Unreadable: {
        const std::string kept = KeepBadSave(file);
        if (!kept.empty()) {
            Platform::MessageBox(error + "\nThe file is kept as " + kept, "Error", Platform::Icon::Error);
            ShowErrorNotice(NoticeUnreadable);
        } else if (!s.StuckSaveReported) {
            // It stays in the way (a read-only folder): say so once, not at every Load.
            s.StuckSaveReported = true;
            std::fprintf(stderr, "%s\nThe file cannot be renamed out of the way.\n", error.c_str());
            ShowErrorNotice(NoticeStuck);
        }
        return false;
    }
    }
    if (r.SceneId != s.SceneId) {
        ShowErrorNotice(NoticeOtherScene);
        return false;
    }
    state = r;
    return true;
}
