// Writing into the game folder for drask-import, all of it or none.
#include "import/FolderWrites.h"

#include "common/AtomicFile.h"
#include "common/Files.h"
#include "import/Import.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace fs = std::filesystem;

// Wraps the file helpers so that a failed read or write becomes an ImportError, and keeps what is
// needed to undo an import. WhatHolds looks at a name before it is used, WriteNew and WriteWhole
// do the writing, and TakeBack undoes the steps the caller recorded after each successful write.
void WriteWhole(const fs::path& path, const std::string& bytes) {
    std::string error;
    if (!WriteFileAtomically(path.string(), bytes, error)) throw ImportError(error);
}

std::string ReadWhole(const fs::path& path) {
    std::string bytes, reason;
    if (!ReadFileBytes(path.string(), bytes, reason))
        throw ImportError(path.string() + ": cannot be read (" + reason + ")");
    return bytes;
}

// The text must hold at least `count` entry lines after the first. With count 2 and entry "c",
// "2\na\nb\nnote" becomes "3\na\nb\nc\nnote\n": the last line gains a line end if it had none. The
// first line decides whether the new lines end in CRLF.
std::string WithEntryAdded(const std::string& text, int count, const std::string& entry) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (start < text.size()) lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const bool crlf = !lines.empty() && !lines[0].empty() && lines[0].back() == '\r';
    const std::string cr = crlf ? "\r" : "";
    if (lines.empty()) lines.push_back("");
    lines[0] = std::to_string(count + 1) + cr;
    lines.insert(lines.begin() + 1 + count, entry + cr);
    std::string result;
    for (const std::string& line : lines)
        result += line + "\n";
    return result;
}

void MakeFolder(const fs::path& folder, const std::string& shown) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw ImportError(shown + ": cannot be made a folder (" + ec.message() + ")");
}

Holder WhatHolds(const fs::path& path, const std::string& bytes) {
    struct stat entry {};
    // lstat does not follow links, so a dangling link still holds the name. A file that cannot be
    // read counts as Other.
    if (lstat(path.c_str(), &entry) != 0 && errno == ENOENT) return Holder::Nothing;
    std::string there, reason;
    return ReadFileBytes(path.string(), there, reason) && there == bytes ? Holder::SameBytes : Holder::Other;
}

void WriteNew(const fs::path& path, const std::string& bytes) {
    AtomicWriteOptions newOnly;
    newOnly.NeverReplace = true;
    std::string error;
    if (!WriteFileAtomically(path.string(), bytes, error, newOnly)) throw ImportError(error);
}

std::string WrittenFiles::TakeBack() {
    std::string left;
    for (auto step = Steps.rbegin(); step != Steps.rend(); ++step) {
        std::string now, reason, error;
        // Created records no After text, so such a file is removed without being compared. A list
        // changed since fails the comparison, is left alone and is named in the result.
        const bool ours =
            step->After.empty() || (ReadFileBytes(step->Path.string(), now, reason) && now == step->After);
        bool done = ours;
        if (ours && step->Existed)
            done = WriteFileAtomically(step->Path.string(), step->Before, error);
        else if (ours)
            done = std::remove(step->Path.c_str()) == 0;
        if (!done) left += (left.empty() ? "" : ", ") + step->Path.string();
    }
    Steps.clear();
    return left;
}
