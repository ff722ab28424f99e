// Path resolution and whole-file reading.
#include "common/Files.h"

#include "common/Cp1251.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h> // newlocale, towlower_l: case folding that does not depend on the process locale
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Lower-case UTF-32 of a UTF-8 name, for comparing names whatever their case; Cyrillic folds
// too, which the C locale alone would not do.
std::u32string Folded(const std::string& utf8) {
    static locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::u32string wide;
    std::string out;
    if (ConvertText(utf8, "UTF-8", "UTF-32LE", out)) {
        for (size_t i = 0; i + 4 <= out.size(); i += 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(out.data() + i);
            wide +=
                static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
        }
    }
    if (wide.empty() && !utf8.empty()) { // not UTF-8: compare the bytes, ASCII folded
        for (unsigned char c : utf8)
            wide += static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return wide;
    }
    for (char32_t& c : wide) {
        c = unicode ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode))
                    : (c >= U'A' && c <= U'Z' ? c + 32 : c);
    }
    return wide;
}

// The entry of `folder` whose name equals `name` apart from case; empty when none does.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    const std::u32string wanted = Folded(name);
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (Folded(candidate) == wanted) matches.push_back(candidate);
    }
    closedir(dir);
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}
} // namespace

std::string ResolvePath(std::string_view dataPath) {
    std::string path = Cp1251ToUtf8(dataPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || Exists(path)) return path;

    // Walk the components, keeping each that exists and looking up the others by case.
    std::string resolved = path[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        const bool needsSlash = !resolved.empty() && resolved.back() != '/';
        std::string next = resolved + (needsSlash ? "/" : "") + component;
        if (component != "." && component != ".." && !Exists(next)) {
            const std::string found = FindIgnoringCase(resolved, component);
            if (found.empty()) return path;
            next = resolved + (needsSlash ? "/" : "") + found;
        }
        resolved = std::move(next);
    }
    return resolved;
}

namespace {
// What a file that is not a regular one is, for the refusal.
const char* NotRegular(mode_t mode) {
    if (S_ISDIR(mode)) return std::strerror(EISDIR); // the words the system has always given here
    if (S_ISFIFO(mode)) return "a named pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
    if (S_ISSOCK(mode)) return "a socket, not a file";
    return "not a regular file";
}

// A size as refusals give it: whole megabytes, or bytes when whole megabytes would hide that it
// is over the cap.
std::string Size(std::uint64_t bytes, std::uint64_t cap) {
    if (bytes / Megabyte > cap / Megabyte) return std::to_string(bytes / Megabyte) + " MB";
    return std::to_string(bytes) + " bytes";
}

// "the 64 MB an image may be"
std::string CapText(const FileCap& cap) {
    const std::string size = cap.Bytes % Megabyte == 0 ? std::to_string(cap.Bytes / Megabyte) + " MB"
                                                       : std::to_string(cap.Bytes) + " bytes";
    return "the " + size + " " + cap.Kind + " may be";
}

bool Inside(const std::string& real, const std::string& root) {
    if (root == "/") return true;
    return real == root ||
           (real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/');
}

// The real path of `path`, or empty with errno set.
std::string RealPath(const std::string& path) {
    char* real = realpath(path.empty() ? "." : path.c_str(), nullptr);
    if (!real) return {};
    std::string result(real);
    std::free(real);
    return result;
}
} // namespace

std::string OverCapReason(std::uint64_t size, const FileCap& cap) {
    return "it is " + Size(size, cap.Bytes) + ", more than " + CapText(cap);
}

int OpenRegularFile(const std::string& path, const FileCap& cap, std::uint64_t& size, std::string& reason,
                    ReadFailure& failure) {
    // A look before opening spares a device the side effects of being opened at all; the check
    // on the open descriptor below is the one that counts, since the name may change between.
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        reason = NotRegular(info.st_mode);
        failure = ReadFailure::Refused;
        return -1;
    }
    // Non-blocking, so a named pipe without a writer cannot hold the open; no terminal taken.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        failure = ReadFailure::System;
        return -1;
    }
    if (fstat(fd, &info) != 0) {
        reason = std::strerror(errno);
        failure = ReadFailure::System;
        close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = NotRegular(info.st_mode);
        failure = ReadFailure::Refused;
        close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    if (size > cap.Bytes) {
        reason = OverCapReason(size, cap);
        failure = ReadFailure::Refused;
        close(fd);
        return -1;
    }
    failure = ReadFailure::None;
    return fd;
}

ReadFailure ReadCappedFile(const std::string& path, const FileCap& cap, std::string& bytes,
                           std::string& reason) {
    bytes.clear();
    std::uint64_t size = 0;
    ReadFailure failure = ReadFailure::None;
    const int fd = OpenRegularFile(path, cap, size, reason, failure);
    if (fd < 0) return failure;
    bytes.reserve(static_cast<std::size_t>(size));
    // The size was taken before reading; a file still being written may grow past the cap.
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = std::strerror(errno);
            failure = ReadFailure::System;
            break;
        }
        if (got == 0) break;
        if (bytes.size() + static_cast<std::size_t>(got) > cap.Bytes) {
            reason = "it grew past " + CapText(cap) + " while it was read";
            failure = ReadFailure::Refused;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    if (failure != ReadFailure::None) bytes.clear();
    return failure;
}

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& reason, const FileCap& cap) {
    return ReadCappedFile(path, cap, bytes, reason) == ReadFailure::None;
}

bool ResolveInGameFolder(std::string_view dataPath, std::string& path, std::string& reason) {
    const std::string resolved = ResolvePath(dataPath);
    const std::string root = RealPath(".");
    if (root.empty()) {
        reason = std::string("the game folder cannot be found (") + std::strerror(errno) + ")";
        return false;
    }
    // The deepest part of the path that exists decides where it leads: the system refuses to
    // go on past a component that is missing, whatever follows it.
    std::string probe = resolved;
    std::string real = RealPath(probe);
    const bool exists = !real.empty();
    while (real.empty() && !probe.empty()) {
        const std::size_t cut = probe.find_last_of('/');
        probe = cut == std::string::npos ? std::string() : cut == 0 ? "/" : probe.substr(0, cut);
        real = RealPath(probe);
    }
    if (real.empty() || !Inside(real, root)) {
        reason = "outside the game folder: " + (real.empty() ? resolved : real);
        return false;
    }
    path = exists ? real : resolved;
    return true;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {
std::size_t FolderLength(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? 0 : cut + 1;
}
} // namespace

std::string_view FolderPart(std::string_view path) {
    return path.substr(0, FolderLength(path));
}

std::string_view FileNamePart(std::string_view path) {
    return path.substr(FolderLength(path));
}
