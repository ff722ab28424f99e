// Watching a scene's files for changes made by other programs (inotify): the map, the object
// list and the object files. Events are gathered until the files have been quiet for a moment,
// so a program that saves several files, or one file in several writes, causes one reload. The
// engine's own saves are told apart by the file they left: a change that leaves a file exactly as
// the engine wrote it is no change.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// How long the files must stay quiet after a change before it counts: an editor's save of a few
// files lands well within it, and a reload still follows well within a second.
constexpr std::chrono::milliseconds WatchQuietTime{150};

class TFileWatch {
  public:
    TFileWatch() = default;
    ~TFileWatch();
    TFileWatch(const TFileWatch&) = delete;
    TFileWatch& operator=(const TFileWatch&) = delete;

    // Watches exactly these files (paths as the file system spells them), replacing any earlier
    // set. Their folders are watched, so a file replaced by a rename is still seen. False, with
    // `error` saying why, when the system refuses.
    bool Watch(const std::vector<std::string>& files, std::string& error);
    void Stop();
    bool Active() const { return Fd >= 0; }

    // The engine wrote `file` itself: the file as it stands now is no change.
    void NoteOwnWrite(const std::string& file);

    // Reads the events that arrived. True once, when files changed and have been quiet for
    // WatchQuietTime since; `changed` then names them.
    bool Poll(std::chrono::steady_clock::time_point now, std::vector<std::string>& changed);

  private:
    struct Identity {
        std::uint64_t Device = 0, Inode = 0, Size = 0;
        std::int64_t ModifiedNs = 0;
        bool Exists = false;
        bool operator==(const Identity& o) const {
            return Device == o.Device && Inode == o.Inode && Size == o.Size && ModifiedNs == o.ModifiedNs &&
                   Exists == o.Exists;
        }
    };
    static Identity IdentityOf(const std::string& file);

    int Fd = -1;
    std::map<int, std::string> Folders;    // watch descriptor -> folder with its final '/'
    std::map<std::string, Identity> Files; // watched file -> as the engine last saw it
    std::vector<std::string> Pending;      // changed since the last report
    std::chrono::steady_clock::time_point LastEvent;
};
