// Saves: XXH64 names the game folder and the scene, inih reads the file back, and the write goes
// through a temporary file, fsync and rename.
#include "game/SaveGame.h"

#include "common/DataError.h"
#include "common/Files.h"
#include "common/UserFolders.h"
#include "game/Menu.h"
#include "game/Movement.h"
#include "game/Notice.h"
#include "game/Startup.h"
#include "map/SceneFiles.h"
#include "platform/Platform.h"

#include <ini.h>
#include <xxhash.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
SaveState SaveData;

const char* const SaveExtension = ".sav";
const char* const NoticeSaved = "Saved";
const char* const NoticeOtherScene = "The save belongs to another version of the map";
const char* const NoticeUnreadable = "The save could not be read; see the message";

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

std::string FloatText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value)); // every float back exactly
    return text;
}

// The reader of the save file: inih hands its handler no line numbers, so the reader counts.
struct SaveParse {
    const std::string* Text = nullptr;
    std::size_t Offset = 0;
    int Line = 0;
    std::string File;
    SaveRecord Record;
    unsigned Seen = 0; // one bit per key
    std::string Error; // the first fault
    bool VersionFirst = false;
};

char* ReadLine(char* buffer, int size, void* stream) {
    auto& in = *static_cast<SaveParse*>(stream);
    if (in.Offset >= in.Text->size() || size < 2) return nullptr;
    std::size_t end = in.Text->find('\n', in.Offset);
    end = end == std::string::npos ? in.Text->size() : end + 1;
    const std::size_t length = std::min(static_cast<std::size_t>(size) - 1, end - in.Offset);
    std::memcpy(buffer, in.Text->data() + in.Offset, length);
    buffer[length] = '\0';
    if (in.Offset == 0 || (*in.Text)[in.Offset - 1] == '\n') ++in.Line;
    in.Offset += length;
    return buffer;
}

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

void Fail(SaveParse& p, const std::string& found, const std::string& expected) {
    if (p.Error.empty()) p.Error = DataError(p.File, p.Line, found, expected).what();
}

int HandleSaveLine(void* user, const char* section, const char* name, const char* value) {
    auto& p = *static_cast<SaveParse*>(user);
    if (!name) return 1;
    const std::string text = std::string(name) + " = " + value;
    if (*section) {
        Fail(p, "[" + std::string(section) + "]", "no sections in a save");
        return 1;
    }
    unsigned key = 0;
    while (key < KeyCount && std::strcmp(name, KeyNames[key]) != 0)
        ++key;
    if (key == KeyCount) {
        Fail(p, text, "a key of a save");
        return 1;
    }
    if (p.Seen == 0 && key != KeyVersion) Fail(p, text, "the format version first");
    p.Seen |= 1u << key;
    SaveRecord& r = p.Record;
    bool ok = true;
    switch (key) {
    case KeyVersion:
        ok = std::string(value) == std::to_string(SaveFormatVersion);
        if (!ok) Fail(p, text, "version = " + std::to_string(SaveFormatVersion));
        return 1;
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

bool SyncFolderOf(const std::string& file) {
    const auto slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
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
        // The object files are the ones the list names now, as the load just read them.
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
    std::string text = "# Drask save: the player's state in one game folder, written by the engine.\n";
    text += "version = " + std::to_string(SaveFormatVersion) + "\n";
    text += "scene = " + r.SceneId + "\n";
    text += "x = " + FloatText(r.Position.x) + "\ny = " + FloatText(r.Position.y) +
            "\nz = " + FloatText(r.Position.z) + "\n";
    text += "yaw = " + FloatText(r.Yaw) + "\npitch = " + FloatText(r.Pitch) + "\n";
    text += "fall_speed = " + FloatText(r.FallSpeed) + "\njump_speed = " + FloatText(r.JumpSpeed) + "\n";
    text += std::string("on_ground = ") + (r.OnGround ? "true" : "false") + "\n";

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

bool ReadSaveFile(const std::string& file, SaveRecord& record, std::string& error) {
    std::string text, reason;
    if (!ReadFileBytes(file, text, reason)) {
        error = DataError::Unreadable(file, reason).what();
        return false;
    }
    SaveParse p;
    p.Text = &text;
    p.File = file;
    const int syntax = ini_parse_stream(ReadLine, &p, HandleSaveLine, &p);
    if (syntax > 0 && p.Error.empty()) {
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
        p.Error = DataError(file, syntax, found, "key = value").what();
    }
    for (unsigned key = 0; key < KeyCount && p.Error.empty(); ++key)
        if (!(p.Seen & (1u << key)))
            p.Error = DataError::AtEnd(file, p.Line, std::string("the key ") + KeyNames[key]).what();
    if (!p.Error.empty()) {
        error = p.Error;
        return false;
    }
    record = p.Record;
    return true;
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

void SaveGame() {
    SaveState& s = Saves();
    if (!s.Enabled || !GameFlow().SceneLoaded) return; // nothing to save yet: the plain command
    std::string error;
    if (s.SceneId.empty()) {
        error = "the scene files could not be read again to identify the scene";
    } else {
        const TCamera& camera = Engine().MainCamera;
        SaveRecord r;
        r.SceneId = s.SceneId;
        r.Position = camera.Position;
        r.Yaw = camera.Yaw;
        r.Pitch = camera.Pitch;
        r.FallSpeed = camera.FallSpeed;
        r.JumpSpeed = camera.JumpSpeed;
        r.OnGround = Player().OnGround;
        std::string reason;
        if (MakeFolders(s.Folder, reason) && WriteSaveFile(SavePath(), r, error)) {
            ShowNotice(NoticeSaved, ShortNoticeMs);
            return;
        }
        if (error.empty()) error = reason;
    }
    std::fprintf(stderr, "Save failed: %s\n", error.c_str());
    ShowNotice("Save failed: " + error, ErrorNoticeMs);
}

void RestoreSave() {
    const SaveState& s = Saves();
    if (!s.Enabled) return;
    const std::string file = SavePath();
    if (!FileExists(file)) return; // no save: Load is the plain scene load
    SaveRecord r;
    std::string error;
    if (!ReadSaveFile(file, r, error)) {
        const std::string kept = KeepBadSave(file);
        Platform::MessageBox(error + (kept.empty() ? "" : "\nThe file is kept as " + kept), "Error",
                             Platform::Icon::Error);
        ShowNotice(NoticeUnreadable, ErrorNoticeMs);
        return;
    }
    if (r.SceneId != s.SceneId) {
        ShowNotice(NoticeOtherScene, ErrorNoticeMs);
        return;
    }
    TCamera& camera = Engine().MainCamera;
    camera.Position = r.Position;
    camera.Yaw = r.Yaw;
    camera.Pitch = r.Pitch;
    camera.FallSpeed = r.FallSpeed;
    camera.JumpSpeed = r.JumpSpeed;
    Player().OnGround = r.OnGround;
}
