// Where a player's own files live: settings under the configuration home, screenshots and saves
// under the data home, as the desktop's base-directory convention places them.
#pragma once

#include <string>

// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute. "" when neither is known.
std::string ConfigHome();
// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute. "" when neither is known.
std::string DataHome();

// The player's own files, each named here once. "" when the home it lies under is unknown.
std::string SettingsFile();           // $XDG_CONFIG_HOME/drask/drask.ini
std::string SavesFolder();            // $XDG_DATA_HOME/drask/saves
std::string ScreenshotsFolder();      // $XDG_DATA_HOME/drask/screenshots
std::string RecoveryFolder();         // $XDG_DATA_HOME/drask/recovery: unsaved map edits kept
std::string ControllerDatabaseFile(); // $XDG_CONFIG_HOME/drask/gamecontrollerdb.txt
// The same as the player is told of them, with the variable unexpanded:
// "$XDG_CONFIG_HOME/drask/drask.ini".
std::string SettingsFileShown();
std::string SavesFolderShown();
std::string ScreenshotsFolderShown();
std::string ControllerDatabaseFileShown();

// Creates `path` and every missing folder above it (mode 0700 for new ones, as the convention
// asks), syncing the parent of each new folder so that the new entries survive a power loss.
// False with the system's reason when a folder cannot be made or synced.
bool MakeFolders(const std::string& path, std::string& reason);
