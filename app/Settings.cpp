// Settings: one table of keys drives the parser, the --set overrides and the help text.
#include "Settings.h"

#include "common/DataError.h"
#include "common/DataText.h"
#include "common/Files.h"
#include "common/IniText.h"
#include "common/UserFolders.h"

#include <ini.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

namespace {

// Above this a one-pixel motion would turn the view by more than ten degrees.
constexpr double MaxSensitivity = 100.0;
// Nearly three turns a second: beyond it the view spins past anything it aims at.
constexpr double MaxLookSpeed = 1000.0;
// A dead zone beyond this leaves too little of the stick's travel to steer with.
constexpr double MaxDeadZone = 0.9;

// With no precision given, std::to_chars writes the fewest digits that read back as the same
// double, so 0.1 comes out as "0.1" and a saved value does not drift. It ignores the locale, so
// the decimal mark is a point on every system.
std::string ShortestText(double value) {
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

// Letter case does not matter, so "Yes" and "ON" are taken. On any other word `value` keeps what
// it held, which is why the table's rows may pass a field of the settings straight in.
bool ParseBool(const std::string& text, bool& value) {
    const std::string t = AsciiLower(text);
    if (t == "true" || t == "yes" || t == "on" || t == "1") {
        value = true;
        return true;
    }
    if (t == "false" || t == "no" || t == "off" || t == "0") {
        value = false;
        return true;
    }
    return false;
}

// The whole text must be the number: "12x" stops the conversion at the x, so `ptr` falls short of
// `end` and the text is refused. Leading spaces and a plus sign are refused too. `value` may
// already hold the 12 by then, so callers parse into a local and store it only after the result
// and the range are checked.
bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// std::from_chars also reads "inf" and "nan". NaN must be stopped here, because the callers test
// ranges as `value < low || value > high`, and both comparisons are false for NaN, so it would
// pass every limit.
bool ParseDouble(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end && std::isfinite(value);
}

// The range is checked on the double, before narrowing to float, and the target is written only
// once the value is accepted. Both ends count: 0 and 1 are valid volumes.
bool ParseVolume(const std::string& text, float& value) {
    double volume = 0;
    if (!ParseDouble(text, volume) || volume < 0 || volume > 1) return false;
    value = static_cast<float>(volume);
    return true;
}

// Goes through a local for the same reason as the volume: a refused share must not reach the
// settings field the caller passed in.
bool ParseDeadZone(const std::string& text, double& value) {
    double share = 0;
    if (!ParseDouble(text, share) || share < 0 || share > MaxDeadZone) return false;
    value = share;
    return true;
}

// Kept apart from the double version because the float overload finds the shortest text for a
// float. A volume of 0.05f prints as "0.05" here; widened to double first it would print the long
// tail of digits the float really holds.
std::string ShortestFloatText(float value) {
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

std::string BoolText(bool value) {
    return value ? "true" : "false";
}

// The number is the mode enum's value used as an index, so it must be 0, 1 or 2, and the enums
// passed in must keep the order auto, on, off. A new mode needs its name here, in the row's
// choices and in its parser.
std::string ModeText(int mode) {
    static const char* const Names[] = {"auto", "on", "off"};
    return Names[mode];
}

// "auto" (or "origin") then the numbers from `first` to `last`, as a choice steps through them.
std::vector<std::string> NumberedChoices(const char* none, int first, int last) {
    // Both ends are included and the word comes first, so ("auto", 1, 3) would give auto, 1, 2, 3.
    // Each entry has to be a text that the row's own parser takes, since choosing it means parsing
    // it.
    std::vector<std::string> choices{none};
    for (int n = first; n <= last; ++n)
        choices.push_back(std::to_string(n));
    return choices;
}

using Widget = SettingWidget;

// The sliders' bars cover what a player moves between; a file may hold a value beyond a bar's
// ends, which the parser's wider range still takes.
const SettingKey Keys[] = {
    {"video", "fullscreen", "true or false", "false",
     [](const std::string& v, Settings& s) { return ParseBool(v, s.Video.Fullscreen); },
     [](const Settings& s) { return BoolText(s.Video.Fullscreen); }, Widget::Toggle},
    {"video", "scale", "a whole number from 1 to 16, or auto", "1",
     [](const std::string& v, Settings& s) {
         // AutoScale is a marker stored in the same int as a real scale. The word is tested before
         // the number is parsed, and the getter below turns the marker back into "auto", so the
         // text survives a round trip.
         int scale = 0;
         if (AsciiLower(v) == "auto") {
             s.Video.Scale = AutoScale;
             return true;
         }
         // The order of the tests matters: `scale` is compared with its limits only after the
         // parse succeeded, and the field is written only after both.
         if (!ParseInt(v, scale) || scale < 1 || scale > MaxScale) return false;
         s.Video.Scale = scale;
         return true;
     },
     [](const Settings& s) {
         return s.Video.Scale == AutoScale ? std::string("auto") : std::to_string(s.Video.Scale);
     },
     Widget::Choice, 0, 0, 0, NumberedChoices("auto", 1, MaxScale)},
    {"video", "display", "a display number from 0 to 63, or origin", "origin",
     [](const std::string& v, Settings& s) {
         // Works like the scale, with DisplayAtOrigin as the marker, but numbers start at 0 here
         // because 0 is a valid display.
         int display = 0;
         if (AsciiLower(v) == "origin") {
             s.Video.Display = DisplayAtOrigin;
             return true;
         }
         if (!ParseInt(v, display) || display < 0 || display > MaxDisplay) return false;
         s.Video.Display = display;
         return true;
     },
     [](const Settings& s) {
         return s.Video.Display == DisplayAtOrigin ? std::string("origin") : std::to_string(s.Video.Display);
     },
     Widget::Choice, 0, 0, 0, NumberedChoices("origin", 0, MaxDisplay)},
    {"video", "vsync", "true or false", "false",
     [](const std::string& v, Settings& s) { return ParseBool(v, s.Video.Vsync); },
     [](const Settings& s) { return BoolText(s.Video.Vsync); }, Widget::Toggle},
    // The textures are made once, as the engine starts.
    {"video", "texture_compression", "auto, on or off", "auto",
     [](const std::string& v, Settings& s) {
         // The mode parser is handed lower case text, so "Auto" in a file works like "auto".
         return ParseTextureCompressionMode(AsciiLower(v), s.Video.TextureCompression);
     },
     [](const Settings& s) { return ModeText(static_cast<int>(s.Video.TextureCompression)); }, Widget::Choice,
     0, 0, 0, std::vector<std::string>{"auto", "on", "off"}, true},
    {"video", "fov", "vertical degrees from 30 to 120", ShortestText(DefaultFieldOfView),
     [](const std::string& v, Settings& s) {
         double value = 0;
         // Both limits are themselves allowed, and the same two constants are the ends of the
         // slider below, so the bar can reach every value the parser takes.
         if (!ParseDouble(v, value) || value < MinFieldOfView || value > MaxFieldOfView) return false;
         s.Video.FieldOfView = value;
         return true;
     },
     [](const Settings& s) { return ShortestText(s.Video.FieldOfView); }, Widget::Slider, MinFieldOfView,
     MaxFieldOfView, 5},
    // Read by every frame's drawing, so a change shows on the next frame.
    {"video", "draw_less", "on or off", "on",
     [](const std::string& v, Settings& s) { return ParseBool(v, s.Video.DrawLess); },
     [](const Settings& s) { return std::string(s.Video.DrawLess ? "on" : "off"); }, Widget::Toggle},
    // Read at every scene load; a change in the options screen drops or reads the light at once.
    {"video", "lightmaps", "on or off", "on",
     [](const std::string& v, Settings& s) { return ParseBool(v, s.Video.Lightmaps); },
     [](const Settings& s) { return std::string(s.Video.Lightmaps ? "on" : "off"); }, Widget::Toggle},
    {"mouse", "sensitivity", "a number above 0, at most 100", "1.0",
     [](const std::string& v, Settings& s) {
         double value = 0;
         // Zero is refused as well as negative numbers, unlike the volumes, while the upper limit
         // itself is allowed.
         if (!ParseDouble(v, value) || value <= 0 || value > MaxSensitivity) return false;
         s.Mouse.Sensitivity = value;
         return true;
     },
     [](const Settings& s) { return ShortestText(s.Mouse.Sensitivity); }, Widget::Slider, 0.1, 10, 0.1},
    {"mouse", "invert_y", "true or false", "false",
     [](const std::string& v, Settings& s) { return ParseBool(v, s.Mouse.InvertY); },
     [](const Settings& s) { return BoolText(s.Mouse.InvertY); }, Widget::Toggle},
    // The device is opened, or not, once as the engine starts; so is its filtering.
    {"audio",
     "enabled",
     "true or false",
     "true",
     [](const std::string& v, Settings& s) { return ParseBool(v, s.Audio.Enabled); },
     [](const Settings& s) { return BoolText(s.Audio.Enabled); },
     Widget::Toggle,
     0,
     0,
     0,
     {},
     true},
    {"audio", "volume", "a number from 0 to 1", "1.0",
     [](const std::string& v, Settings& s) { return ParseVolume(v, s.Audio.Volume); },
     [](const Settings& s) { return ShortestFloatText(s.Audio.Volume); }, Widget::Slider, 0, 1, 0.05},
    {"audio", "effects_volume", "a number from 0 to 1", "1.0",
     [](const std::string& v, Settings& s) { return ParseVolume(v, s.Audio.EffectsVolume); },
     [](const Settings& s) { return ShortestFloatText(s.Audio.EffectsVolume); }, Widget::Slider, 0, 1, 0.05},
    {"audio", "ambient_volume", "a number from 0 to 1", "1.0",
     [](const std::string& v, Settings& s) { return ParseVolume(v, s.Audio.AmbientVolume); },
     [](const Settings& s) { return ShortestFloatText(s.Audio.AmbientVolume); }, Widget::Slider, 0, 1, 0.05},
    {"audio", "hrtf", "auto, on or off", "auto",
     [](const std::string& v, Settings& s) { return ParseHrtfMode(AsciiLower(v), s.Audio.Hrtf); },
     [](const Settings& s) { return ModeText(static_cast<int>(s.Audio.Hrtf)); }, Widget::Choice, 0, 0, 0,
     std::vector<std::string>{"auto", "on", "off"}, true},
    {"gamepad", "look_speed", "degrees per second from 1 to 1000", "120",
     [](const std::string& v, Settings& s) {
         double value = 0;
         if (!ParseDouble(v, value) || value < 1 || value > MaxLookSpeed) return false;
         s.Pad.LookSpeed = value;
         return true;
     },
     [](const Settings& s) { return ShortestText(s.Pad.LookSpeed); }, Widget::Slider, 10, 720, 10},
    {"gamepad", "invert_y", "true or false", "false",
     [](const std::string& v, Settings& s) { return ParseBool(v, s.Pad.InvertY); },
     [](const Settings& s) { return BoolText(s.Pad.InvertY); }, Widget::Toggle},
    {"gamepad", "left_deadzone", "a share of full tilt from 0 to 0.9", "0.25",
     [](const std::string& v, Settings& s) { return ParseDeadZone(v, s.Pad.LeftDeadZone); },
     [](const Settings& s) { return ShortestText(s.Pad.LeftDeadZone); }, Widget::Slider, 0, MaxDeadZone,
     0.05},
    {"gamepad", "right_deadzone", "a share of full tilt from 0 to 0.9", "0.25",
     [](const std::string& v, Settings& s) { return ParseDeadZone(v, s.Pad.RightDeadZone); },
     [](const Settings& s) { return ShortestText(s.Pad.RightDeadZone); }, Widget::Slider, 0, MaxDeadZone,
     0.05},
    {"editor", "watch", "on or off", "off",
     [](const std::string& v, Settings& s) { return ParseBool(v, s.Editor.Watch); },
     [](const Settings& s) { return std::string(s.Editor.Watch ? "on" : "off"); }, Widget::Toggle},
    {"editor", "undo_megabytes", "a whole number from 0 to 100000", std::to_string(DefaultUndoMegabytes),
     [](const std::string& v, Settings& s) {
         int megabytes = 0;
         // Zero is a valid value here. The parser's limit is far above the slider's 1024, so a
         // larger budget can be set only as text.
         if (!ParseInt(v, megabytes) || megabytes < 0 || megabytes > MaxUndoMegabytes) return false;
         s.Editor.UndoMegabytes = megabytes;
         return true;
     },
     [](const Settings& s) { return std::to_string(s.Editor.UndoMegabytes); }, Widget::Slider, 0, 1024, 16},
};

// [keys]: one entry per action, a list of key names. The default stays on a bad list, and on a
// key another action of the same place already has (the later setting gives way).
const ActionInfo* FindAction(const std::string& name) {
    // The comparison is exact, so the caller lowers the name first. The pointer returned leads
    // into ActionTable itself and is null for an unknown name.
    for (const ActionInfo& info : ActionTable)
        if (name == info.Name) return &info;
    return nullptr;
}

// Keeps three records in step for each action: the keys, where they were set (KeysSetAt) and when
// (KeysOrder). ResolveKeyCollisions reads the last two to choose which binding gives way and which
// line to blame, so code that changes the keys here must update all three.
void ApplyKeys(const std::string& where, const std::string& name, const std::string& value,
               Settings& settings, std::vector<std::string>& warnings) {
    const ActionInfo* action = FindAction(AsciiLower(name));
    if (!action) {
        warnings.push_back(where + ": unknown key \"" + EscapeControlBytes(name) + "\" in [keys]; ignored");
        return;
    }
    const auto index = static_cast<std::size_t>(action->Id);
    std::vector<KeyChord> keys;
    std::string error;
    // Whether a chord such as Ctrl+S is accepted depends on the action, so the action has to be
    // found before its list can be parsed.
    if (!ParseKeyList(value, keys, error, TakesChords(*action))) {
        warnings.push_back(where + ": keys." + action->Name + ": " + EscapeControlBytes(error) + " in \"" +
                           EscapeControlBytes(value) + "\"; using " + action->Defaults);
        // A bad list also undoes an earlier good line for the same action. Order 0 marks a binding
        // as a default, so in a later collision the other side, which the player did set, is the
        // one to give way.
        keys = DefaultKeyBindings()[action->Id];
        settings.KeysSetAt[index].clear();
        settings.KeysOrder[index] = 0;
        settings.Keys[action->Id] = keys;
        return;
    }
    settings.Keys[action->Id] = keys;
    settings.KeysSetAt[index] = where;
    // The counter is raised before it is stored, so the first binding gets 1 and 0 stays free to
    // mean "default". Setting an action a second time gives it a new, later number.
    settings.KeysOrder[index] = ++settings.KeysSet;
}

// Defaults never collide, so each round puts one player's binding back to its default and the
// rounds end.
void ResolveKeyCollisions(Settings& settings, std::vector<std::string>& warnings) {
    Action first{}, second{};
    KeyChord key;
    // Searches afresh after every change, because a binding put back to its default may now clash
    // with a third one. If the player gave away a default key and the loser falls back to that
    // key, the next round resets the action that had taken it.
    while (FindKeyCollision(settings.Keys, first, second, key)) {
        const auto a = static_cast<std::size_t>(first), b = static_cast<std::size_t>(second);
        // The higher order number loses. With a at 1 and b at 3, b is reset; with a at 2 and b at
        // 0 (a default), a is reset. Thus a default is not reset in favour of a player's binding,
        // which would change nothing and leave the loop running.
        const std::size_t loser = settings.KeysOrder[b] >= settings.KeysOrder[a] ? b : a;
        const std::size_t other = loser == a ? b : a;
        // Indexes the table by action id, so ActionTable's rows must stand in the order of the
        // Action values.
        const ActionInfo& info = ActionTable[loser];
        // The two actions can be the same one: then the clash is not with another action but with
        // the key that presses the highlighted menu button, and the warning has to say so.
        const std::string why = a == b ? ChordName(key) + " presses the highlighted menu button"
                                       : ChordName(key) + " is " + ActionTable[other].Name + "'s key too";
        // The warning takes its position from KeysSetAt, so it must be built before that entry is
        // cleared below.
        warnings.push_back(settings.KeysSetAt[loser] + ": keys." + info.Name + ": " + why + "; using " +
                           info.Defaults);
        settings.Keys[info.Id] = DefaultKeyBindings()[info.Id];
        settings.KeysSetAt[loser].clear();
        settings.KeysOrder[loser] = 0;
    }
}

// Expects lower case. "keys" is named separately because its entries live in ActionTable and no
// row of the settings table carries that section.
bool KnownSection(const std::string& section) {
    return section == "keys" || std::any_of(std::begin(Keys), std::end(Keys),
                                            [&](const SettingKey& key) { return section == key.Section; });
}

// "unknown section [x] (the sections are [video], ... and [keys]); ignored": the player's typo is
// most often a near name, so the right ones are listed.
std::string UnknownSectionWarning(const std::string& where, const std::string& section) {
    // Collected from the table in its own order, each name once, so a new section shows up in the
    // warning without a change here.
    std::vector<std::string> names;
    for (const SettingKey& key : Keys)
        if (std::find(names.begin(), names.end(), key.Section) == names.end()) names.push_back(key.Section);
    names.push_back("keys");
    std::string list;
    // The separator goes before each name: nothing before the first, " and " before the last, a
    // comma otherwise. Three names would read "[video], [mouse] and [keys]".
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + ("[" + names[i] + "]");
    return where + ": unknown section [" + EscapeControlBytes(section) + "] (the sections are " + list +
           "); ignored";
}

// Section and name must both match, since a name alone is not unique: invert_y is found under both
// mouse and gamepad. Both are compared exactly, so callers pass lower case.
const SettingKey* FindKey(const std::string& section, const std::string& name) {
    for (const SettingKey& key : Keys)
        if (section == key.Section && name == key.Name) return &key;
    return nullptr;
}

// One value for one key of a known section; the warning names where it came from ("file:line").
void ApplyValue(const std::string& where, const std::string& section, const std::string& name,
                const std::string& value, Settings& settings, std::vector<std::string>& warnings) {
    // Bindings take their own road, because they are looked up in ActionTable and need their place
    // and order noted for the collision check.
    if (AsciiLower(section) == "keys") {
        ApplyKeys(where, name, value, settings, warnings);
        return;
    }
    const SettingKey* key = FindKey(AsciiLower(section), AsciiLower(name));
    if (!key) {
        warnings.push_back(where + ": unknown key \"" + EscapeControlBytes(name) + "\" in [" +
                           EscapeControlBytes(section) + "]; ignored");
        return;
    }
    // The parser works on a copy, and the copy replaces the settings only when it succeeds, so a
    // refused value cannot leave a field half changed whatever a row's parser does before it gives
    // up.
    Settings candidate = settings;
    if (!key->Apply(value, candidate)) {
        warnings.push_back(where + ": " + key->Section + "." + key->Name + ": expected " + key->Values +
                           ", found \"" + EscapeControlBytes(value) + "\"; using " + key->Default);
        // The default passes through the same parser as a player's text and its result is not
        // looked at, so each row's default must be a text its own parser accepts.
        key->Apply(key->Default, settings); // the default, even over an earlier good line
        return;
    }
    settings = candidate;
}

// inih hands the handler no line numbers; the reader knows which line it gave out last, and
// which line opened the section.
struct ParseContext {
    // Borrowed, not owned: the reader and the target settings must outlive the parse. The reader
    // is filled in after construction, because its own error callback needs this context to exist
    // first.
    const IniTextReader* Reader = nullptr;
    std::string FileName;
    Settings* Target = nullptr;
    std::vector<std::string> Warnings;
    int RefusedSectionLine = 0; // an unknown section already named, so its keys add no more
};

// Called by inih for each key it finds. It returns 1 even for entries it refuses, because inih
// takes 0 as a parse error on that line and the player would then get a second, misleading warning
// about syntax.
int Handle(void* user, const char* section, const char* name, const char* value) {
    auto& context = *static_cast<ParseContext*>(user);
    if (!name) return 1; // a section header on its own
    const std::string where = context.FileName + ":" + std::to_string(context.Reader->Line());
    // inih passes an empty section name for keys that stand before the first header. This is
    // tested ahead of KnownSection, which would otherwise report an unknown section with no name.
    if (!*section) {
        context.Warnings.push_back(where + ": \"" + EscapeControlBytes(name) +
                                   "\" comes before any [section]; ignored");
        return 1;
    }
    if (!KnownSection(AsciiLower(section))) {
        // One warning at the section's own line covers every key under it.
        const int opened = context.Reader->SectionLine();
        // Compares header lines, not names: five keys under one misspelled header give one
        // warning, while the same misspelling in a second header further down is reported again.
        if (opened != context.RefusedSectionLine)
            context.Warnings.push_back(
                UnknownSectionWarning(context.FileName + ":" + std::to_string(opened), section));
        context.RefusedSectionLine = opened;
        return 1;
    }
    // A null value becomes empty text, since a std::string cannot be made from a null pointer. The
    // key's parser then accepts or refuses the empty text like any other.
    ApplyValue(where, section, name, value ? value : "", *context.Target, context.Warnings);
    return 1;
}

} // namespace

std::string DefaultSettingsFile() {
    return SettingsFile();
}

// Changes `settings` in place, line by line, and returns what was wrong as readable lines; an
// empty list means nothing was refused. Keys the text does not mention keep the value they came in
// with.
std::vector<std::string> ApplySettingsText(const std::string& text, const std::string& fileName,
                                           Settings& settings) {
    ParseContext context;
    context.FileName = fileName;
    context.Target = &settings;
    // The reader reports lines it drops through this callback while inih is still pulling text, so
    // these warnings land in the same list as the handler's, in the order they arise.
    IniTextReader reader(text, [&](int line, const std::string& found, const std::string& expected) {
        context.Warnings.push_back(fileName + ":" + std::to_string(line) + ": expected " + expected +
                                   ", found \"" + EscapeControlBytes(found) + "\"; line ignored");
    });
    context.Reader = &reader;
    // inih returns the number of the first line it could not make sense of, or 0. Only that first
    // line can be named here, though other lines may have the same fault.
    const int firstError = ini_parse_stream(IniTextReader::Read, &reader, Handle, &context);
    if (firstError > 0)
        context.Warnings.push_back(fileName + ":" + std::to_string(firstError) +
                                   ": expected \"key = value\" or \"[section]\"; line ignored");
    // Must wait until the whole text is in. A player who swaps the keys of two actions needs two
    // lines, and after the first of them both actions hold the same key; checking then would undo
    // a valid swap.
    ResolveKeyCollisions(settings, context.Warnings);
    return context.Warnings;
}

std::vector<std::string> ApplySettingsFile(const std::string& file, bool quietIfMissing, Settings& settings) {
    // A folder, or a file that opens but fails to read, is a warning like a missing one: a stream
    // would hand back no text and no error, and the player's file would be ignored unnoticed.
    std::string text, reason;
    if (!ReadFileBytes(file, text, reason)) {
        struct stat info {};
        // Silence is only for a file that does not exist. The reason is asked for after the read
        // has failed, so a file that is there but cannot be opened still gives a warning even when
        // `quietIfMissing` is set.
        if (quietIfMissing && stat(file.c_str(), &info) != 0 && errno == ENOENT) return {};
        return {file + ": cannot be read (" + reason + "); using the defaults"};
    }
    return ApplySettingsText(text, file, settings);
}

// Takes one section.key=value through the same steps as a line of the file. An empty result means
// it was applied without complaint; otherwise the text says what was refused.
std::string ApplySetting(const std::string& assignment, Settings& settings) {
    const std::string where = "--set " + EscapeControlBytes(assignment);
    const auto equals = assignment.find('=');
    const auto dot = assignment.find('.');
    // Only the first dot and the first equals sign count, and the dot must come first. In
    // "mouse.sensitivity=1.5" they are at 5 and 17, so the dot in the value does no harm, while
    // "fov=1.5" is refused because its only dot is in the value.
    if (equals == std::string::npos || dot == std::string::npos || dot == 0 || dot > equals)
        return where + ": expected section.key=value; ignored";
    // Strips spaces and tabs from both ends, so "video . fov = 90" works as it would in a file.
    // Text that is all blanks becomes empty; without that test substr would be given npos as its
    // start and throw.
    auto trim = [](std::string s) {
        const auto first = s.find_first_not_of(" \t");
        const auto last = s.find_last_not_of(" \t");
        return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
    };
    const std::string section = trim(assignment.substr(0, dot));
    if (!KnownSection(AsciiLower(section))) return UnknownSectionWarning(where, section);
    std::vector<std::string> warnings;
    ApplyValue(where, section, trim(assignment.substr(dot + 1, equals - dot - 1)),
               trim(assignment.substr(equals + 1)), settings, warnings);
    // The binding just set holds the highest order number, so if it clashes with one from the file
    // it is the new one that returns to its default.
    ResolveKeyCollisions(settings, warnings);
    // One line: a bad binding put back to its default can make a binding of the file give way too.
    std::string text;
    for (const std::string& warning : warnings)
        text += (text.empty() ? "" : "; ") + warning;
    return text;
}

// Writes out the current values in the form ApplySetting reads, so another run can be given the
// same input settings. The numbers use the shortest exact text and parse back to the same doubles.
// A new setting that affects how input is read has to be added to this list by hand.
std::vector<std::string> InputSettingAssignments(const Settings& settings) {
    std::vector<std::string> lines = {
        "video.fullscreen=" + BoolText(settings.Video.Fullscreen),
        "video.scale=" +
            (settings.Video.Scale == AutoScale ? std::string("auto") : std::to_string(settings.Video.Scale)),
        "video.fov=" + ShortestText(settings.Video.FieldOfView),
        "mouse.sensitivity=" + ShortestText(settings.Mouse.Sensitivity),
        "mouse.invert_y=" + BoolText(settings.Mouse.InvertY),
        "gamepad.look_speed=" + ShortestText(settings.Pad.LookSpeed),
        "gamepad.invert_y=" + BoolText(settings.Pad.InvertY),
        "gamepad.left_deadzone=" + ShortestText(settings.Pad.LeftDeadZone),
        "gamepad.right_deadzone=" + ShortestText(settings.Pad.RightDeadZone),
    };
    // Every action is written, including those still at their defaults, so the list does not
    // depend on what the defaults are when it is read back.
    for (const ActionInfo& info : ActionTable)
        lines.push_back(std::string("keys.") + info.Name + "=" + KeyListText(settings.Keys[info.Id]));
    return lines;
}

std::string AssignmentsAsSettingsText(const std::vector<std::string>& assignments) {
    std::string text;
    for (const std::string& assignment : assignments) {
        // Each assignment gets its own header: "video.fov=90" becomes "[video]" and "fov=90" on
        // two lines. Repeating a header keeps the assignments in their order, which decides which
        // binding gives way in a collision. An entry without a dot has no section and is left out.
        const auto dot = assignment.find('.');
        if (dot == std::string::npos) continue;
        text += "[" + assignment.substr(0, dot) + "]\n" + assignment.substr(dot + 1) + "\n";
    }
    return text;
}

SettingKeyList SettingKeys() {
    return {std::begin(Keys), std::end(Keys)};
}

// Lets other code spell a number just as the table's own getters do, so the two texts can be
// compared.
std::string SettingNumberText(double value) {
    return ShortestText(value);
}

std::string SettingsHelpText() {
    std::string text;
    std::string section;
    for (const SettingKey& key : Keys) {
        // A heading is written whenever the section differs from the row before, so the rows of
        // one section must stay together in the table or its heading would appear twice.
        if (section != key.Section) {
            section = key.Section;
            text += "  [" + section + "]\n";
        }
        std::string line = std::string("    ") + key.Name + " = " + key.Default;
        // Pads to column 34, where the description starts, but adds at least one space. "    vsync
        // = false" has 17 characters and grows to 34; a line of 40 would grow to 41 and push its
        // description right instead of being cut.
        line.resize(std::max<std::size_t>(line.size() + 1, 34), ' ');
        text += line + key.Values + "\n";
    }
    text += "  [keys]  (lists of key names such as W, Up, Space, Shift, Left Ctrl, Keypad 8, F5, or none;\n"
            "          edit mode's own keys may be chords such as Ctrl+S or Ctrl+Shift+Z)\n";
    for (const ActionInfo& action : ActionTable) {
        std::string line = std::string("    ") + action.Name + " = " + action.Defaults;
        // Wide enough for edit mode's longest names and chords.
        line.resize(std::max<std::size_t>(line.size() + 1, 38), ' ');
        text += line + action.What + "\n";
    }
    return text;
}

// Covers the table's rows only, for example "video.scale=1"; the default bindings of [keys] are
// not among them.
std::vector<std::string> SettingDefaultAssignments() {
    std::vector<std::string> assignments;
    for (const SettingKey& key : Keys)
        assignments.push_back(std::string(key.Section) + "." + key.Name + "=" + key.Default);
    return assignments;
}
