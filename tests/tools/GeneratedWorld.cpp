// Generated folders for the tool tests.
#include "GeneratedWorld.h"

#include "mkworld/MkWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct GeneratedFolders {
    std::vector<fs::path> Paths;
    ~GeneratedFolders() {
        std::error_code ignored;
        for (const fs::path& path : Paths)
            fs::remove_all(path, ignored);
    }
};
} // namespace

std::string GenerateTestWorld(const char* name) {
    static GeneratedFolders folders;
    const fs::path dir = fs::path(testing::TempDir()) / (std::string(name) + "-" + std::to_string(getpid()));
    folders.Paths.push_back(dir);
    fs::remove_all(dir);
    std::string error;
    EXPECT_TRUE(GenerateWorld(dir.string(), error)) << error;
    return dir.string();
}
