// The demo world an installed engine carries: generated at build time and installed beside the
// programs (share/drask/demo under the same prefix as bin/), found from the running executable so
// that any install prefix works. A build that is not installed has none.
#pragma once

#include <string>

// The installed demo world's folder, or "" when this executable has none beside it.
std::string InstalledDemoWorld();
// True when the working directory holds the texture list that start-up reads first.
bool WorkingFolderIsGameFolder();
// True when `folder` is the installed demo world (which belongs to the package, not the player).
bool IsInstalledDemoWorld(const std::string& folder);
