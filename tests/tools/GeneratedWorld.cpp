// Generated folders for the tool tests.
#include "GeneratedWorld.h"

#include "common/GameFolder.h"
#include "mkworld/MkWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Builds demo worlds in the temporary folder and gives the tool tests their helpers for snapshots,
// shell commands and whole-file access. Generated paths are collected in one static list whose
// destructor deletes them at normal process exit, so a world outlives the test that asked for it.
struct GeneratedFolders {
    std::vector<fs::path> Paths;
    ~GeneratedFolders() {
        std::error_code ignored;
        for (const fs::path& path : Paths)
            fs::remove_all(path, ignored);
    }
};
} // namespace

std::string GenerateLitTestWorld(const char* name) {
    static GeneratedFolders folders;
    const fs::path dir = fs::path(testing::TempDir()) / (std::string(name) + "-" + std::to_string(getpid()));
    // Listed before generation starts, so a world left half written by a failure is removed as
    // well.
    folders.Paths.push_back(dir);
    fs::remove_all(dir);
    std::string error;
    EXPECT_TRUE(GenerateWorld(dir.string(), error)) << error;
    return dir.string();
}

std::string GenerateTestWorld(const char* name) {
    const std::string dir = GenerateLitTestWorld(name);
    // Both removals are also checks: remove returns false and remove_all returns 0 when there was
    // nothing to delete, so a generator that wrote no light fails here.
    EXPECT_TRUE(fs::remove(fs::path(dir) / fs::u8path(OnDiskPath(LightListBase) + LightListExtension)));
    EXPECT_GT(fs::remove_all(fs::path(dir) / fs::u8path(OnDiskPath(LightmapFolder))), 0u);
    return dir;
}

namespace {
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

std::map<std::string, std::string> FolderSnapshot(const std::string& root) {
    std::map<std::string, std::string> entries;
    // A missing root gives an empty map, the same as an empty folder does.
    if (!fs::is_directory(root)) {
        if (fs::exists(root)) entries["."] = ReadBytes(root);
        return entries;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries[fs::relative(entry.path(), root).generic_u8string()] =
            entry.is_directory() ? std::string("<folder>") : ReadBytes(entry.path());
    return entries;
}

std::string ShellQuote(const std::string& text) {
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int RunCaught(const std::string& command, std::string& out, std::string& err) {
    // The name depends on the process alone, so successive calls reuse the same two files, which
    // are read and removed before returning.
    const std::string base = testing::TempDir() + "drask-run-" + std::to_string(getpid());
    const int status = std::system(
        (command + " > " + ShellQuote(base + ".out") + " 2> " + ShellQuote(base + ".err")).c_str());
    out = ReadBytes(base + ".out");
    err = ReadBytes(base + ".err");
    std::error_code ignored;
    fs::remove(base + ".out", ignored);
    fs::remove(base + ".err", ignored);
    // system returns an encoded wait status, so the exit code has to be extracted before callers
    // can compare it with 1 or 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}
