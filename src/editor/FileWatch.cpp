// inotify on the folders of the watched files.
#include "editor/FileWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Keeps the trailing slash, so "maps/Map1.draskmap" gives "maps/" and Poll can append an event's
// bare file name to get the path back.
std::string FolderOf(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? "./" : file.substr(0, slash + 1);
}
} // namespace

TFileWatch::~TFileWatch() {
    Stop();
}

// Closing the descriptor also drops its inotify watches. Fd = -1 makes Poll return at once and a
// repeated Stop harmless.
void TFileWatch::Stop() {
    if (Fd >= 0) close(Fd);
    Fd = -1;
    Folders.clear();
    Files.clear();
    Pending.clear();
}

// A file that cannot be read by stat yields the untouched default, so deletion and reappearance
// count as changes too. The inode tells a file replaced by rename from the old one, even at equal
// size.
TFileWatch::Identity TFileWatch::IdentityOf(const std::string& file) {
    Identity id;
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) return id;
    id.Exists = true;
    id.Device = info.st_dev;
    id.Inode = info.st_ino;
    id.Size = static_cast<std::uint64_t>(info.st_size);
    id.ModifiedNs = std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    return id;
}

// Replaces the earlier set of files. On failure nothing stays watched and `error` says why.
bool TFileWatch::Watch(const std::vector<std::string>& files, std::string& error) {
    Stop();
    // Without IN_NONBLOCK the read loop in Poll would stall once the queue is empty.
    Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Fd < 0) {
        error = std::string("cannot watch files (") + std::strerror(errno) + ")";
        return false;
    }
    std::map<std::string, int> byFolder;
    for (const std::string& file : files) {
        const std::string folder = FolderOf(file);
        if (!byFolder.count(folder)) {
            // The folder is watched because a watch on the file itself would follow the old inode
            // when a save renames a new file into place.
            const int wd = inotify_add_watch(Fd, folder.c_str(),
                                             IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM |
                                                 IN_CREATE | IN_DELETE | IN_ATTRIB);
            if (wd < 0) {
                error = "cannot watch " + folder + " (" + std::strerror(errno) + ")";
                Stop();
                return false;
            }
            byFolder[folder] = wd;
            Folders[wd] = folder;
        }
        // Taken after the folder's watch exists, so a later change still raises an event.
        Files[file] = IdentityOf(file);
    }
    return true;
}

// Call it after the write: the events still arrive, but Poll then finds the identity unchanged and
// drops them.
void TFileWatch::NoteOwnWrite(const std::string& file) {
    auto it = Files.find(file);
    if (it != Files.end()) it->second = IdentityOf(file);
}

bool TFileWatch::Poll(std::chrono::steady_clock::time_point now, std::vector<std::string>& changed) {
    if (Fd < 0) return false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(Fd, buffer, sizeof buffer);
        if (got <= 0) break; // EAGAIN: nothing more now
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Advances before the checks below, so their `continue` cannot loop on the same event.
            at += sizeof(inotify_event) + event->len;
            const auto folder = Folders.find(event->wd);
            if (folder == Folders.end() || event->len == 0) continue;
            const std::string file = folder->second + event->name;
            if (!Files.count(file)) continue; // another file of the folder (a temporary one, a save)
            if (std::find(Pending.begin(), Pending.end(), file) == Pending.end()) Pending.push_back(file);
            // Each relevant event restarts the quiet time, so a burst of writes is reported once,
            // after it ends.
            LastEvent = now;
        }
    }
    if (Pending.empty() || now - LastEvent < WatchQuietTime) return false;
    changed.clear();
    for (const std::string& file : Pending) {
        Identity& known = Files[file];
        const Identity current = IdentityOf(file);
        if (current == known) continue; // as the engine left it (its own save), or back as it was
        // Remembered now, so the same change is not reported again.
        known = current;
        changed.push_back(file);
    }
    Pending.clear();
    return !changed.empty();
}
