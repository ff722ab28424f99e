// Whole-file replacement through a temporary file, a sync and a rename (POSIX calls, every
// result checked).
#include "common/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tries of a fresh temporary name before giving up; each clash means another writer holds that
// name right now, and 62^6 names make even one rare.
constexpr int TemporaryNameTries = 100;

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
    std::string tag(6, ' ');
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
    if (stat(path.c_str(), &info) == 0) {
        // A folder goes the usual way, and the rename refuses it.
        if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return WriteInPlace(path, bytes, failure);
        if (lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
            char resolved[PATH_MAX];
            if (!realpath(path.c_str(), resolved)) return Fail(failure, path, "cannot be written", errno);
            target = resolved;
        }
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < TemporaryNameTries && fd < 0; ++attempt) {
        temporary = target + "." + RandomTag() + ".tmp";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.Mode);
        if (fd < 0 && errno != EEXIST) return Fail(failure, path, "cannot be written", errno);
    }
    if (fd < 0) return Fail(failure, path, "cannot be written", EEXIST);

    // The bytes are on the disk before the rename makes them the file: a crash after it must
    // find the new content, not an empty file under the old name.
    int error = WriteAll(fd, bytes);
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
