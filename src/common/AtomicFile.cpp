// Whole-file replacement through a temporary file, a sync and a rename (POSIX calls, every
// result checked).
#include "common/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tries of a fresh temporary name before giving up; each clash means another writer holds that
// name right now, and 62^6 names make even one rare.
constexpr int TemporaryNameTries = 100;
constexpr int TagLength = 6;
// No write of one file takes this long: a temporary file older than this is a leftover whoever
// made it.
constexpr time_t StaleTemporaryAge = 60 * 60;

std::string SystemReason(int error) {
    return std::strerror(error);
}

bool Fail(WriteFailure& failure, const std::string& file, const char* step, int error) {
    failure.Reason = SystemReason(error);
    failure.Message = file + ": " + step + " (" + failure.Reason + ")";
    return false;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Six letters or digits, drawn afresh for every try; exclusive creation is what makes the name
// the writer's own, the randomness only keeps tries few.
std::string RandomTag() {
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof Alphabet) - 2);
    std::string tag(TagLength, ' ');
    for (char& c : tag)
        c = Alphabet[pick(random)];
    return tag;
}

// Writes all of `bytes`; a write cut short by a signal or by the size the system takes at once
// goes on where it stopped. 0 on success, otherwise the error number.
int WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO; // a regular file or device that takes nothing will not take more
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// A device or a pipe is written where it is: renaming a file over it would replace the device.
bool WriteInPlace(const std::string& path, std::string_view bytes, WriteFailure& failure) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Fail(failure, path, "cannot be written", errno);
    const int writeError = WriteAll(fd, bytes);
    if (close(fd) != 0 && writeError == 0) return Fail(failure, path, "cannot be written", errno);
    if (writeError != 0) return Fail(failure, path, "cannot be written", writeError);
    return true;
}

// Gives the temporary file the name `target` unless something holds that name: a rename that
// refuses to replace, or where the file system lacks that, a hard link, which never replaces
// either (the temporary name is then removed). 0 on success, otherwise the error number (EEXIST
// when the name is taken), with the temporary file removed.
int TakeFreeName(const std::string& temporary, const std::string& target) {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) error = link(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    unlink(temporary.c_str());
    return error;
}

bool IsTagLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether `name` is a temporary file of the target named `base`: `<base>.<pid>.<tag>.tmp`, or
// `<base>.<tag>.tmp` as writers made them before the name carried the process. `pid` is the
// writer's, or 0 when the name does not say.
bool IsTemporaryOf(const std::string& name, const std::string& base, pid_t& pid) {
    static const std::string Suffix = ".tmp";
    if (name.size() < base.size() + 1 + TagLength + Suffix.size() ||
        name.compare(0, base.size(), base) != 0 || name[base.size()] != '.' ||
        name.compare(name.size() - Suffix.size(), Suffix.size(), Suffix) != 0)
        return false;
    const std::string middle = name.substr(base.size() + 1, name.size() - base.size() - 1 - Suffix.size());
    const std::size_t tagAt = middle.size() - TagLength;
    for (std::size_t i = tagAt; i < middle.size(); ++i)
        if (!IsTagLetter(middle[i])) return false;
    pid = 0;
    if (tagAt == 0) return true;
    // The process id and its dot before the tag: digits only, and a number a process can have.
    if (tagAt < 2 || middle[tagAt - 1] != '.' || tagAt - 1 > 9) return false;
    long value = 0;
    for (std::size_t i = 0; i + 1 < tagAt; ++i) {
        if (middle[i] < '0' || middle[i] > '9') return false;
        value = value * 10 + (middle[i] - '0');
    }
    if (value <= 0) return false;
    pid = static_cast<pid_t>(value);
    return true;
}

// A write killed between creating its temporary file and the rename (a crash, SIGKILL, a power
// cut) leaves the file behind, and nothing else would ever remove it. Before writing `target`,
// its temporaries are removed when their writer is gone or they are older than any write takes;
// one of a running writer is its own until then. A name without a process (the older form) goes
// by its age alone. Best effort: a folder that cannot be read holds no leftovers we can see, and
// the write itself reports what matters.
void RemoveStaleTemporaries(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        pid_t pid = 0;
        if (!IsTemporaryOf(name, base, pid)) continue;
        struct stat info {};
        if (fstatat(dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        // kill(pid, 0) asks whether the process exists without signalling it; EPERM means it
        // exists under another user.
        const bool writerGone = pid != 0 && kill(pid, 0) != 0 && errno == ESRCH;
        const bool old = now - info.st_mtime > StaleTemporaryAge;
        if (writerGone || old) unlinkat(dirfd(dir), name.c_str(), 0);
    }
    closedir(dir);
}

// The temporary file takes the replaced file's permission bits and, where the writer may give it,
// its group: a map shared with a group, or a save kept private, stays so after every write. The
// group goes first, since changing it clears the set-group-ID bit. 0 on success, otherwise the
// error number.
int KeepOwnership(int fd, const struct stat& replaced) {
    if (fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0 && errno != EPERM) return errno;
    if (fchmod(fd, replaced.st_mode & 07777) != 0) return errno;
    return 0;
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, WriteFailure& failure,
                         const AtomicWriteOptions& options) {
    failure = WriteFailure{};
    struct stat entry {};
    if (options.NeverReplace && lstat(path.c_str(), &entry) == 0)
        return Fail(failure, path, "cannot be written", EEXIST);
    // Where the bytes belong: the file a link names, or the path itself for a new file.
    std::string target = path;
    struct stat info {};
    const bool exists = stat(path.c_str(), &info) == 0;
    const bool replacing = exists && S_ISREG(info.st_mode);
    if (exists) {
        // A folder goes the usual way, and the rename refuses it.
        if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return WriteInPlace(path, bytes, failure);
        if (lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
            char resolved[PATH_MAX];
            if (!realpath(path.c_str(), resolved)) return Fail(failure, path, "cannot be written", errno);
            target = resolved;
        }
    }

    RemoveStaleTemporaries(target);
    // The process id in the name lets a later writer tell a leftover from a write under way.
    const std::string prefix = target + "." + std::to_string(getpid()) + ".";
    // A replaced file's own bits from the start, so a private file is never readable by others
    // even for the moment before they are set exactly.
    const mode_t mode = replacing ? (info.st_mode & 0777) : options.Mode;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < TemporaryNameTries && fd < 0; ++attempt) {
        temporary = prefix + RandomTag() + ".tmp";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) return Fail(failure, path, "cannot be written", errno);
    }
    if (fd < 0) return Fail(failure, path, "cannot be written", EEXIST);

    // The bytes are on the disk before the rename makes them the file: a crash after it must
    // find the new content, not an empty file under the old name.
    int error = replacing ? KeepOwnership(fd, info) : 0;
    if (error == 0) error = WriteAll(fd, bytes);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return Fail(failure, path, "cannot be written", error);
    }
    if (options.StopBeforeRename) return true;
    if (options.NeverReplace) {
        error = TakeFreeName(temporary, target);
        if (error != 0) return Fail(failure, path, "cannot be written", error);
    } else if (rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        unlink(temporary.c_str());
        return Fail(failure, path, "cannot be replaced", error);
    }

    // The rename is an entry of the folder; only the folder's own sync makes it survive a crash.
    const std::string folder = FolderOf(target);
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return Fail(failure, path, "was replaced, but its folder cannot be synced", errno);
    error = fsync(folderFd) != 0 ? errno : 0;
    if (close(folderFd) != 0 && error == 0) error = errno;
    if (error != 0) return Fail(failure, path, "was replaced, but its folder cannot be synced", error);
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         const AtomicWriteOptions& options) {
    WriteFailure failure;
    if (WriteFileAtomically(path, bytes, failure, options)) return true;
    error = failure.Message;
    return false;
}
