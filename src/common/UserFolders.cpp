// The base-directory lookup and recursive folder creation.
#include "common/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Builds the paths of the player's files from the environment and the password database, and
// creates folders on request. Each path is a home joined by Below to one of the constants here,
// and the Shown variants join those same constants to the unexpanded variable, so the path told to
// the player and the path used agree. An unknown home passes through as an empty string, which
// MakeFolders refuses. Nothing is cached: each call reads the environment again.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

// The convention ignores relative values: they would depend on the working folder.
std::string BaseFolder(const char* variable, const char* fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    const std::string home = HomeFolder();
    // Without this test an unknown home would give "/.config", a folder at the root of the file
    // system.
    return home.empty() ? std::string() : home + fallbackUnderHome;
}

// Where each of the player's files lies below its home.
constexpr char SettingsBelow[] = "drask/drask.ini";
constexpr char SavesBelow[] = "drask/saves";
constexpr char ScreenshotsBelow[] = "drask/screenshots";
constexpr char RecoveryBelow[] = "drask/recovery";
constexpr char ControllerDatabaseBelow[] = "drask/gamecontrollerdb.txt";

std::string Below(const std::string& home, const char* below) {
    return home.empty() ? std::string() : home + "/" + below;
}
} // namespace

std::string ConfigHome() {
    return BaseFolder("XDG_CONFIG_HOME", "/.config");
}

std::string DataHome() {
    return BaseFolder("XDG_DATA_HOME", "/.local/share");
}

std::string SettingsFile() {
    return Below(ConfigHome(), SettingsBelow);
}
std::string SavesFolder() {
    return Below(DataHome(), SavesBelow);
}
std::string ScreenshotsFolder() {
    return Below(DataHome(), ScreenshotsBelow);
}
std::string RecoveryFolder() {
    return Below(DataHome(), RecoveryBelow);
}

std::string ControllerDatabaseFile() {
    return Below(ConfigHome(), ControllerDatabaseBelow);
}

std::string SettingsFileShown() {
    return Below("$XDG_CONFIG_HOME", SettingsBelow);
}
std::string SavesFolderShown() {
    return Below("$XDG_DATA_HOME", SavesBelow);
}
std::string ScreenshotsFolderShown() {
    return Below("$XDG_DATA_HOME", ScreenshotsBelow);
}
std::string ControllerDatabaseFileShown() {
    return Below("$XDG_CONFIG_HOME", ControllerDatabaseBelow);
}

namespace {
bool SyncFolder(const std::string& folder, std::string& reason) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    // Kept before close, which may overwrite errno, so that the message names the failure of open
    // or fsync.
    const int error = errno;
    if (fd >= 0) close(fd);
    if (!synced) reason = folder + ": cannot be synced to the disk (" + std::strerror(error) + ")";
    return synced;
}
} // namespace

bool MakeFolders(const std::string& path, std::string& reason) {
    if (path.empty()) {
        reason = "no folder given";
        return false;
    }
    // Works from the top down, since mkdir makes one level at a time. The search starts at 1 to
    // pass over a leading slash: "/a/b" gives "/a", then, with no slash left, the whole path.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (mkdir(part.c_str(), 0700) == 0) {
            // A new folder is an entry of its parent: until the parent reaches the disk, a file
            // written into the new folder can vanish with it on a power loss.
            const std::size_t slash = part.rfind('/');
            const std::string parent = slash == 0                   ? "/"
                                       : slash == std::string::npos ? "."
                                                                    : part.substr(0, slash);
            if (!SyncFolder(parent, reason)) return false;
        } else if (errno != EEXIST) {
            reason = part + ": " + std::strerror(errno);
            return false;
        }
        if (end == std::string::npos) break;
    }
    struct stat info {};
    // EEXIST is also what mkdir answers for a plain file of that name, so only this check tells
    // that the path is a folder. stat follows links, so a link to a folder passes.
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        reason = path + ": not a folder";
        return false;
    }
    return true;
}
