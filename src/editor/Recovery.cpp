// Unsaved edits kept outside the game folder: written every half minute while they last and when
// the session ends from outside, offered back the next time edit mode opens on the map.
#include "editor/Editor.h"

#include "common/AtomicFile.h"
#include "common/UserFolders.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <xxhash.h> // the recovery file's name: a stable hash of the game folder and map

namespace {
// A name made only of letters, digits, '-', '_' and '.', so a folder called "../x" or one with
// spaces never reaches the file system as more than one plain name.
std::string PlainName(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        out += (std::isalnum(c) || c == '-' || c == '_' || c == '.') ? static_cast<char>(c) : '_';
    while (!out.empty() && out.front() == '.')
        out.erase(out.begin());
    return out.substr(0, 48);
}

std::string LastPart(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool ModifiedAfter(const struct stat& a, const struct stat& b) {
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

std::string WriteRecovery() {
    EditorState& e = Editor();
    if (e.RecoveryPath.empty()) return "no data folder is known ($XDG_DATA_HOME and $HOME are unset)";
    const std::string folder = e.RecoveryPath.substr(0, e.RecoveryPath.rfind('/'));
    std::string reason;
    if (!MakeFolders(folder, reason)) return folder + ": " + reason;
    AtomicWriteOptions options;
    options.Mode = 0600; // a player's own work in progress
    std::string error;
    if (!WriteFileAtomically(e.RecoveryPath, FormatMapText(e.Map, e.History.Current), error, options))
        return error;
    e.RecoveryKept = true;
    e.RecoveryRevision = e.History.Revision;
    return {};
}
} // namespace

std::string RecoveryFileName(const std::string& recoveryFolder, const std::string& gameFolder,
                             const std::string& mapPath) {
    const std::string key = gameFolder + '\n' + mapPath;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(XXH64(key.data(), key.size(), 0)));
    std::string map = LastPart(mapPath);
    if (const std::size_t dot = map.rfind('.'); dot != std::string::npos && dot > 0) map.resize(dot);
    return recoveryFolder + "/" + PlainName(LastPart(gameFolder)) + "-" + PlainName(map) + "-" + hash +
           ".draskmap";
}

std::string EditorFrame(float frameTimeMs) {
    EditorState& e = Editor();
    if (!EditUnsaved()) {
        // Saved, or undone back to what the file holds: nothing left to recover.
        if (e.RecoveryKept) DropRecovery();
        e.RecoveryClockMs = 0;
        return {};
    }
    e.RecoveryClockMs += frameTimeMs > 0 ? frameTimeMs : 0;
    if (e.RecoveryClockMs < RecoveryIntervalMs) return {};
    e.RecoveryClockMs = 0;
    if (e.RecoveryKept && e.RecoveryRevision == e.History.Revision) return {};
    const std::string error = WriteRecovery();
    return error.empty() ? std::string() : "Unsaved edits not kept for recovery: " + error;
}

std::string KeepEditsForRecovery() {
    if (!EditUnsaved()) return {};
    return WriteRecovery();
}

void DropRecovery() {
    EditorState& e = Editor();
    if (!e.RecoveryPath.empty()) std::remove(e.RecoveryPath.c_str());
    e.RecoveryKept = false;
}

std::string RecoveryOffer() {
    const EditorState& e = Editor();
    if (!e.Ready || e.RecoveryKept || e.RecoveryPath.empty()) return {};
    struct stat kept {
    }, map{};
    if (stat(e.RecoveryPath.c_str(), &kept) != 0 || !S_ISREG(kept.st_mode)) return {};
    if (stat(e.MapPath.c_str(), &map) == 0 && !ModifiedAfter(kept, map)) return {};
    return "Unsaved edits of this map were kept when the last session ended; " + e.RecoverKey +
           " brings them back";
}
