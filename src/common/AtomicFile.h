// Writing a whole file so that a reader, a crash or a second writer never sees it half written:
// the bytes go into a temporary file of their own beside the target, reach the disk, and a rename
// puts them in the target's place in one step.
#pragma once

#include <string>
#include <string_view>

struct AtomicWriteOptions {
    // Permission bits of a new file, before the process's umask (0666: as any file a program
    // creates; 0600 for a player's private files). A replaced file keeps its own.
    unsigned Mode = 0666;
    // Stops after the temporary file is written and synced, leaving it beside the target as a
    // crash at that moment would, and reports success (tests).
    bool StopBeforeRename = false;
    // Makes a new file only: when anything is at `path` already, or takes the name while the
    // bytes are written, the write fails with "File exists" and that file is left as it is. A
    // tool that must never overwrite someone's file checks the name and still loses no race.
    bool NeverReplace = false;
};

// Why a write failed.
struct WriteFailure {
    // The file, the step and the system's reason: "saves/a.sav: cannot be written (No space left
    // on device)".
    std::string Message;
    // The system's reason alone, for a caller that names the file in its own words.
    std::string Reason;
};

// Replaces `path` with `bytes`. The temporary file is `<path>.<pid>.<XXXXXX>.tmp`, with the
// writer's process id and a name no other writer holds at the same time (created exclusively), so
// two processes or threads writing one target never share it; it is written in full, synced,
// closed and renamed over `path`, and then the folder is synced so that the rename survives a
// crash too. Every step is checked; on a failure (a full disk, a file-size limit: "File too
// large") the temporary file is removed and `path` is left as it was (unless only the folder's
// sync failed: the new file is then in place, and the failure still reported).
//
// A replaced file keeps its permission bits and, where this process may set it, its group;
// `Mode` applies to new files only.
//
// Before writing, temporaries of the same target that a killed writer left are removed: those
// whose process no longer runs, and any older than an hour (the only test for the older
// `<path>.XXXXXX.tmp` names, which carry no process id). A running writer's young temporary stays.
//
// A symbolic link is followed: the file it names is replaced, in that file's folder, and the link
// stays. A target that exists and is not a regular file (a device such as /dev/full, a pipe) cannot
// be replaced by a rename without replacing the device itself, so it is written in place.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, WriteFailure& failure,
                         const AtomicWriteOptions& options = {});
// The same with the failure's message only.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         const AtomicWriteOptions& options = {});
