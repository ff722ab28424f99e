// The player's settings: a small INI file (read with inih) with `--set section.key=value`
// overrides on top. Every default reproduces the engine's behaviour without a settings file; a
// bad value or an unknown key is a warning naming the file, the line and the key, and the
// default stays. The engine writes the file only when the options screen closes, and then only the
// lines of the keys the player changed (SettingsWrite.h).
#pragma once

#include "common/AudioSettings.h"
#include "common/FieldOfView.h"
#include "common/MouseSettings.h"
#include "common/PadSettings.h"
#include "common/TextureCompression.h"
#include "common/UndoLimit.h"
#include "controls/KeyBindings.h"

#include <array>
#include <cstdint>

#include <string>
#include <vector>

// The window opens at the desktop's (0, 0), whichever display holds it.
constexpr int DisplayAtOrigin = -1;
// The largest display number accepted: more displays than any desk holds.
constexpr int MaxDisplay = 63;

struct Settings {
    struct VideoSettings {
        bool Fullscreen = false;
        int Scale = 1;                 // whole multiple of the 800 x 600 screen; 0 means "auto"
        int Display = DisplayAtOrigin; // or the display whose top-left the window opens at
        bool Vsync = false;
        // Only carried to the textures unit, which acts on it.
        TextureCompressionMode TextureCompression = TextureCompressionMode::Auto;
        // Only carried to the mesh drawing's switch: off draws every quad as stored.
        bool DrawLess = true;
        // The game folder's baked light, where it has any; off draws the world full-bright.
        bool Lightmaps = true;
        double FieldOfView = DefaultFieldOfView; // vertical, in degrees
    } Video;
    MouseSettings Mouse;
    AudioSettings Audio;
    PadSettings Pad;
    // [keys]: each action's keys, and where the player set them ("file:line", or "--set ...";
    // empty for a default), in the order they were set, so that of two colliding bindings the
    // later one gives way.
    KeyBindings Keys = DefaultKeyBindings();
    std::array<std::string, ActionCount> KeysSetAt;
    std::array<unsigned, ActionCount> KeysOrder{};
    unsigned KeysSet = 0;
    struct EditorSettings {
        // A change to the scene's files by another program reloads the scene (off: as without
        // a settings file, nothing watches).
        bool Watch = false;
        // The undo history's steps are kept to this many megabytes (of 1,000,000 bytes) by
        // dropping the oldest; 0 keeps only the last change. As the editor's own default.
        int UndoMegabytes = DefaultUndoMegabytes;
    } Editor;
};

// The largest accepted `scale`: more than any display offers.
constexpr int MaxScale = 16;
constexpr int AutoScale = 0;
// The largest `[editor] undo_megabytes`: 100 GB, more memory than a player's machine holds.
constexpr int MaxUndoMegabytes = 100000;
// The field of view's range: narrower is a telescope, wider bends the picture beyond use.
constexpr double MinFieldOfView = 30.0, MaxFieldOfView = 120.0;

// The settings file the engine reads without --config: the user folders' SettingsFile().
std::string DefaultSettingsFile();

// Applies INI text, named `fileName` in warnings. Returns the warnings, one line each.
std::vector<std::string> ApplySettingsText(const std::string& text, const std::string& fileName,
                                           Settings& settings);
// Reads and applies `file`. A missing file is silent when `quietIfMissing` (the default file a
// player need not have), otherwise a warning; a folder or a file that cannot be read is always
// one, naming it and the system's reason, and the defaults stay.
std::vector<std::string> ApplySettingsFile(const std::string& file, bool quietIfMissing, Settings& settings);
// Applies one `section.key=value` of --set; an empty result means it was taken. A binding it
// puts back to the default may make another give way: both warnings then come as one line.
std::string ApplySetting(const std::string& assignment, Settings& settings);

// Every setting that changes what input does (the window's scale and mode, the field of view,
// mouse and pad look, the key bindings) as `section.key=value`, in the text the reader takes
// back exactly. What a recording keeps, so its replay reads input as the player's engine did.
std::vector<std::string> InputSettingAssignments(const Settings& settings);
// Assignments as settings text (each under its own section line), for ApplySettingsText: a whole
// set of bindings is then checked for collisions once, after all of it is applied.
std::string AssignmentsAsSettingsText(const std::vector<std::string>& assignments);

// How the options screen shows a key of the table ([keys] is drawn from ActionTable instead).
enum class SettingWidget : std::uint8_t {
    Toggle, // true or false
    Choice, // one of Choices, in order
    Slider, // a number from Min to Max in steps of Step (the file may hold more than the bar)
};
struct SettingKey {
    const char* Section;
    const char* Name;
    const char* Values;  // what the help and the warnings say it takes
    std::string Default; // as the file would spell it
    // The one parser of the key: false, and `settings` unchanged, for a value out of its range.
    bool (*Apply)(const std::string& value, Settings& settings);
    // The current value as the file would spell it, so Apply takes it back exactly.
    std::string (*Format)(const Settings& settings);
    SettingWidget Widget = SettingWidget::Toggle;
    double Min = 0, Max = 0, Step = 0;  // a slider's
    std::vector<std::string> Choices{}; // a choice's values, as the file spells them
    bool AtStart = false;               // read only as the engine starts
};
// Every key of the table but [keys], in the table's order.
struct SettingKeyList {
    const SettingKey* First;
    const SettingKey* Last;
    const SettingKey* begin() const { return First; }
    const SettingKey* end() const { return Last; }
};
SettingKeyList SettingKeys();
// A number as the file spells it: the shortest text that reads back as the same double.
std::string SettingNumberText(double value);

// The keys with their values and defaults, for --help.
std::string SettingsHelpText();
// Every key of the table as `section.key=default`, the default as the file would spell it. The
// structs' initialisers are the same values written again; the settings tests hold the two together.
std::vector<std::string> SettingDefaultAssignments();
