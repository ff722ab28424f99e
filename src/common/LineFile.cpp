// Line files over POSIX calls: one write() a piece, and ftruncate() back after a short one.
#include "common/LineFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

LineFile::~LineFile() {
    Close();
}

bool LineFile::Open(const std::string& path, int& error) {
    Close();
    FirstError = 0;
    Kept = 0;
    Fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (Fd < 0) {
        error = errno;
        return false;
    }
    return true;
}

bool LineFile::Write(std::string_view text) {
    if (Fd < 0 || FirstError != 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(Fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            FirstError = n < 0 ? errno : EIO;
            // Whatever part did get in is the half line a reader must never see. A pipe or a
            // device refuses the cut (EINVAL); it has nothing on disk to cut either.
            (void)!ftruncate(Fd, Kept);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    Kept += static_cast<off_t>(text.size());
    return true;
}

bool LineFile::Close() {
    if (Fd < 0) return FirstError == 0;
    if (close(Fd) != 0 && FirstError == 0) FirstError = errno;
    Fd = -1;
    return FirstError == 0;
}
