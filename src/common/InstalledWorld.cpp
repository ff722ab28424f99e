/*
 * Finds the demo world by a path relative to the running program and accepts it only when its
 * texture list is there; the folder comparison builds on that lookup, while the working-folder
 * test goes through ResolvePath and so tolerates a different case.
 */
#include "common/InstalledWorld.h"

#include "common/Files.h"
#include "common/GameFolder.h"

#include <filesystem>
#include <system_error>

std::string InstalledDemoWorld() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "";
    const std::filesystem::path world = executable.parent_path() / DRASK_DEMO_FROM_BINDIR;
    const std::filesystem::path list = world / SlashPath(std::string(TextureListBase) + TextureListExtension);
    if (!std::filesystem::is_regular_file(list, error)) return "";
    return std::filesystem::weakly_canonical(world, error).string();
}

bool WorkingFolderIsGameFolder() {
    return FileExists(ResolvePath(std::string(TextureListBase) + TextureListExtension));
}

bool IsInstalledDemoWorld(const std::string& folder) {
    const std::string installed = InstalledDemoWorld();
    if (installed.empty()) return false;
    std::error_code error;
    // Compares what the paths lead to, not their spelling, so a symbolic link to the demo also
    // matches.
    return std::filesystem::equivalent(folder, installed, error);
}
