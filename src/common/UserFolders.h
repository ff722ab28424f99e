// Where a player's own files live: settings under the configuration home, screenshots and saves
// under the data home, as the desktop's base-directory convention places them.
#pragma once

#include <string>

// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute. "" when neither is known.
std::string ConfigHome();
// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute. "" when neither is known.
std::string DataHome();

// Creates `path` and every missing folder above it (mode 0700 for new ones, as the convention
// asks). False with the system's reason when a folder cannot be made.
bool MakeFolders(const std::string& path, std::string& reason);
