// Path resolution and whole-file reading.
#include "common/Files.h"

#include "common/Cp1251.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <locale.h> // newlocale, towlower_l: case folding that does not depend on the process locale
#include <sys/stat.h>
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

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& reason) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    if (failed) reason = std::strerror(errno);
    std::fclose(file);
    return !failed;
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
