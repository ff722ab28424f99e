// The settings file and --set as a player writes them: the values taken and the warnings printed.
#include "Settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <ostream>
#include <type_traits>
#include <unistd.h>

namespace {

// Feeds settings text and single section.key=value assignments to the reader and compares the
// resulting values and the exact warning text. Most tests walk a table: a fresh Settings takes the
// input through ApplySettingsFile, ApplySettingsText or ApplySetting, then its fields and messages
// are checked against the row. Refused values must fall back to the default, so many rows first
// put something else in place. The later tests go the other way as well, writing a Settings out as
// assignments and reading them back, and compare the key table's defaults with those of the
// structs. Because messages are compared whole, a change to their wording has to be made here too.
struct SettingsCase {
    const char* Name;
    const char* File; // nullptr: no file at all
    // Applied one by one after the file, to the same Settings, so an accepted override replaces
    // what the file set.
    std::vector<std::string> Overrides;
    bool Fullscreen;
    // Auto is held as 0: the row with "Scale = AUTO" expects 0 here, while 1 is the default.
    int Scale;
    bool Vsync;
    TextureCompressionMode Compression;
    double Sensitivity;
    bool InvertY;
    std::vector<std::string> Warnings; // each must appear, in this order, and nothing else
};

// Test names and failures show the case's name, not its raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.Name;
}

class SettingsTable : public ::testing::TestWithParam<SettingsCase> {};

// The file is read first and the overrides follow, with all warnings gathered in one list. In the
// "--set after the file" row, the file's scale = 2 gives way to the override's 4, while its
// sensitivity = 3 stays because the only other [mouse] overrides are invert_y and an unknown key.
TEST_P(SettingsTable, TakesTheValuesAndWarnsAboutTheRest) {
    const SettingsCase& c = GetParam();
    // The process id keeps two runs of the program out of each other's file; cases within one
    // process run in turn and use the same name again.
    const std::string file = ::testing::TempDir() + "drask_settings_" + std::to_string(getpid()) + ".ini";
    // A leftover file would be read by the row whose File is nullptr, which must find nothing
    // there.
    std::remove(file.c_str());
    // Binary mode keeps the CR LF row's bytes as written. The temporary stream closes at the end
    // of this statement, so the text is on disk before it is read.
    if (c.File) std::ofstream(file, std::ios::binary) << c.File;
    Settings s;
    // The true makes a missing file silent, as the first row needs: it has no file and expects no
    // warnings.
    std::vector<std::string> warnings = ApplySettingsFile(file, true, s);
    // ApplySetting answers with one string, empty when the value was taken, so only the non-empty
    // ones join the file's warnings.
    for (const std::string& assignment : c.Overrides)
        if (std::string w = ApplySetting(assignment, s); !w.empty()) warnings.push_back(w);
    EXPECT_EQ(s.Video.Fullscreen, c.Fullscreen) << c.Name;
    EXPECT_EQ(s.Video.Scale, c.Scale) << c.Name;
    EXPECT_EQ(s.Video.Vsync, c.Vsync) << c.Name;
    EXPECT_EQ(s.Video.TextureCompression, c.Compression) << c.Name;
    EXPECT_EQ(s.Mouse.Sensitivity, c.Sensitivity) << c.Name;
    EXPECT_EQ(s.Mouse.InvertY, c.InvertY) << c.Name;
    // This has to stop the test on a mismatch, because the loop below indexes c.Warnings by the
    // position in warnings and would run past its end.
    ASSERT_EQ(warnings.size(), c.Warnings.size()) << c.Name << ": " << ::testing::PrintToString(warnings);
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        // A row can't know the temporary path, so a warning about a file line is written from its
        // colon on: ":3: video.scale: ..." gets the path put in front. One that starts with
        // "--set" is compared as it stands.
        const std::string expected = (c.Warnings[i][0] == ':' ? file : std::string()) + c.Warnings[i];
        EXPECT_EQ(warnings[i], expected) << c.Name;
    }
    std::remove(file.c_str());
}

using TC = TextureCompressionMode;

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsTable,
    ::testing::Values(
        SettingsCase{"no file: the defaults", nullptr, {}, false, 1, false, TC::Auto, 1.0, false, {}},
        SettingsCase{"every key with good values",
                     "# mine\n[video]\nfullscreen = true\nscale = 3\nvsync = yes\ntexture_compression = off\n"
                     "[mouse]\nsensitivity = 2.5\ninvert_y = on\n",
                     {},
                     true,
                     3,
                     true,
                     TC::Off,
                     2.5,
                     true,
                     {}},
        SettingsCase{"auto scale, any case, CR LF lines",
                     "[Video]\r\nScale = AUTO\r\ntexture_compression = On\r\n",
                     {},
                     false,
                     0,
                     false,
                     TC::On,
                     1.0,
                     false,
                     {}},
        SettingsCase{
            "a bad value keeps the default, even over an earlier good one",
            "[video]\nscale = 2\nscale = 0\nfullscreen = maybe\n[mouse]\nsensitivity = -1\n",
            {},
            false,
            1,
            false,
            TC::Auto,
            1.0,
            false,
            {":3: video.scale: expected a whole number from 1 to 16, or auto, found \"0\"; using 1",
             ":4: video.fullscreen: expected true or false, found \"maybe\"; using false",
             ":6: mouse.sensitivity: expected a number above 0, at most 100, found \"-1\"; using 1.0"}},
        SettingsCase{"unknown keys and sections are named and skipped, a section once at its header",
                     "[video]\nscal = 2\n[sound]\nvolume = 3\nscale = 2\n[mouse]\ninvert_y = true\n"
                     "[sound]\nvsync = true\nfov = 90\n",
                     {},
                     false,
                     1,
                     false,
                     TC::Auto,
                     1.0,
                     true,
                     {":2: unknown key \"scal\" in [video]; ignored",
                      ":3: unknown section [sound] (the sections are [video], [mouse], [audio], [gamepad], "
                      "[editor] and [keys]); ignored",
                      ":8: unknown section [sound] (the sections are [video], [mouse], [audio], [gamepad], "
                      "[editor] and [keys]); ignored"}},
        SettingsCase{"a key before any section",
                     "scale = 2\n[video]\nvsync = true\n",
                     {},
                     false,
                     1,
                     true,
                     TC::Auto,
                     1.0,
                     false,
                     {":1: \"scale\" comes before any [section]; ignored"}},
        SettingsCase{"indented lines are ordinary lines, never a value continued, and keep their numbers",
                     "[mouse]\nsensitivity = 2\n    invert_y = true\n  [video]\n\tscale = 3\n   vsync 1\n"
                     " \t[nosuch]\n  fullscreen = true\n",
                     {},
                     false,
                     3,
                     false,
                     TC::Auto,
                     2.0,
                     true,
                     {":7: unknown section [nosuch] (the sections are [video], [mouse], [audio], [gamepad], "
                      "[editor] and [keys]); ignored",
                      ":6: expected \"key = value\" or \"[section]\"; line ignored"}},
        SettingsCase{"a line that is no setting",
                     "[video]\nscale 2\nvsync = true\n",
                     {},
                     false,
                     1,
                     true,
                     TC::Auto,
                     1.0,
                     false,
                     {":2: expected \"key = value\" or \"[section]\"; line ignored"}},
        SettingsCase{
            "--set after the file",
            "[video]\nscale = 2\n[mouse]\nsensitivity = 3\n",
            {"video.scale=4", "mouse.invert_y = true", "video.texture_compression=sometimes", "scale=2",
             "mouse.speed=2", "nosuch.key=1", ".scale=2"},
            false,
            4,
            false,
            TC::Auto,
            3.0,
            true,
            {"--set video.texture_compression=sometimes: video.texture_compression: expected auto, on or "
             "off, found \"sometimes\"; using auto",
             "--set scale=2: expected section.key=value; ignored",
             "--set mouse.speed=2: unknown key \"speed\" in [mouse]; ignored",
             "--set nosuch.key=1: unknown section [nosuch] (the sections are [video], [mouse], [audio], "
             "[gamepad], [editor] and [keys]); ignored",
             "--set .scale=2: expected section.key=value; ignored"}}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return "case" + std::to_string(info.index); });

// inih reads a line into a buffer of its own and stops at a NUL byte: a longer line or one with a
// NUL is named and skipped whole, and the lines after it keep their numbers.
TEST(Settings, ALineTooLongOrWithANulIsSkippedWholeAndTheLinesAfterKeepTheirNumbers) {
    // 2 + 250 + 10 = 262 bytes, well over the limit of 198. The end is worded as a setting so that
    // a reader that took the rest of the line for a new one would set the scale to 3.
    const std::string longComment = "# " + std::string(250, 'x') + " scale = 3";
    // The NUL is added as a string of length 1, since a literal holding it would be cut there when
    // converted. The lines are: 1 the section, 2 the long comment, 3 vsync, 4 the line with the
    // NUL, 5 "scale 4" without its equals sign.
    const std::string text =
        "[video]\n" + longComment + "\nvsync = true\nscale = 2" + std::string(1, '\0') + "junk\nscale 4\n";
    Settings s;
    const std::vector<std::string> warnings = ApplySettingsText(text, "my.ini", s);
    const std::vector<std::string> expected = {
        "my.ini:2: expected a line of at most 198 bytes, found \"# " + std::string(38, 'x') +
            "...\"; line ignored",
        "my.ini:4: expected text without NUL bytes, found \"scale = 2\\x00junk\"; line ignored",
        "my.ini:5: expected \"key = value\" or \"[section]\"; line ignored"};
    EXPECT_EQ(warnings, expected);
    // A 3 here would come from the long line's tail and a 2 from the part before the NUL; 1 is the
    // untouched default.
    EXPECT_EQ(s.Video.Scale, 1) << "neither the tail of the long line nor the line cut at its NUL counts";
    EXPECT_TRUE(s.Video.Vsync);
}

// A raw control byte in a warning could move the cursor or colour the terminal, so it must appear
// as a backslash, x and two hex digits, both in the echoed assignment and in the quoted value.
TEST(Settings, ControlBytesInAWarningAreShownAsEscapes) {
    Settings s;
    // In an override the carriage return counts as part of the value, and "2\r" is no number. In a
    // file, a CR before the line feed is accepted, as the CR LF row of the table shows.
    EXPECT_EQ(ApplySetting("video.scale=2\r", s),
              "--set video.scale=2\\x0D: video.scale: expected a whole number from 1 to 16, or auto, found "
              "\"2\\x0D\"; using 1");
    // The escape byte sits in the key's name, so names are covered as well as values. The hex
    // escape in this literal ends at the bracket, which is no hex digit.
    const std::vector<std::string> warnings = ApplySettingsText("[mouse]\nspeed\x1b[31m = 2\n", "my.ini", s);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "my.ini:2: unknown key \"speed\\x1B[31m\" in [mouse]; ignored");
}

// The same missing path is tried with both values of the second argument: true keeps quiet, false
// reports it with the system's reason. Either way the defaults stay in force.
TEST(Settings, AFileNamedByThePlayerThatIsMissingIsAWarning) {
    Settings s;
    const std::string file = ::testing::TempDir() + "drask_no_such_settings.ini";
    EXPECT_TRUE(ApplySettingsFile(file, true, s).empty()) << "the default file need not exist";
    const auto warnings = ApplySettingsFile(file, false, s);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], file + ": cannot be read (No such file or directory); using the defaults");
    EXPECT_EQ(s.Video.Scale, 1);
}

// A folder, or a file that opens but fails to read (the kernel's view of a process's memory
// refuses a read at address 0 even to root), is a warning naming it whether the player named it
// or it is the default file, and the defaults stay.
TEST(Settings, AFolderOrAFileThatCannotBeReadIsAWarning) {
    const std::string folder = ::testing::TempDir() + "drask_settings_folder_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const struct {
        std::string File;
        const char* Reason;
    } cases[] = {{folder, "Is a directory"}, {"/proc/self/mem", "Input/output error"}};
    // Both values of quietIfMissing must give the warning, because the flag excuses only a file
    // that is absent, not one that is there and can't be read.
    for (const auto& c : cases)
        for (bool quietIfMissing : {false, true}) {
            Settings s;
            const auto warnings = ApplySettingsFile(c.File, quietIfMissing, s);
            ASSERT_EQ(warnings.size(), 1u) << c.File;
            EXPECT_EQ(warnings[0], c.File + ": cannot be read (" + c.Reason + "); using the defaults");
            EXPECT_EQ(s.Video.Scale, Settings{}.Video.Scale);
        }
    // This removes only an empty folder, which is enough as nothing is written into it.
    std::filesystem::remove(folder);
}

TEST(Settings, TheDefaultFileFollowsTheConfigurationHome) {
    // Put back afterwards: other tests of this program may read them.
    const auto keep = [](const char* name) {
        // The value is copied into a string because the pointer from getenv may no longer hold
        // after setenv. The bool tells an unset variable from one set to nothing, which the string
        // alone could not.
        const char* value = std::getenv(name);
        return std::make_pair(value != nullptr, std::string(value ? value : ""));
    };
    // Both are saved before the first setenv below; later, the saved values would be the test's
    // own.
    const auto config = keep("XDG_CONFIG_HOME"), home = keep("HOME");
    setenv("XDG_CONFIG_HOME", "/tmp/drask-config-home", 1);
    EXPECT_EQ(DefaultSettingsFile(), "/tmp/drask-config-home/drask/drask.ini");
    // A relative path here is passed over and the file is looked for under HOME's .config, so HOME
    // is set to a known folder too.
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    setenv("HOME", "/tmp/drask-home", 1);
    EXPECT_EQ(DefaultSettingsFile(), "/tmp/drask-home/.config/drask/drask.ini");
    // The checks above are EXPECTs, which carry on after a failure, so the variables are put back
    // even then. One that was unset is unset again, not left empty.
    for (const auto& [name, value] :
         {std::make_pair("XDG_CONFIG_HOME", config), std::make_pair("HOME", home)}) {
        if (value.first)
            setenv(name, value.second.c_str(), 1);
        else
            unsetenv(name);
    }
}

// The range is tested at its edges: 0 and 63 are taken, 64 and -1 refused. The word origin is
// taken in any case.
TEST(Settings, TheDisplayIsANumberOrTheOrigin) {
    const struct {
        const char* Value;
        int Expected;
        bool Warns;
    } cases[] = {
        {"origin", DisplayAtOrigin, false},
        {"0", 0, false},
        {"1", 1, false},
        {"63", 63, false},
        {"ORIGIN", DisplayAtOrigin, false},
        {"64", DisplayAtOrigin, true},
        {"-1", DisplayAtOrigin, true},
        {"second", DisplayAtOrigin, true},
    };
    for (const auto& c : cases) {
        Settings s;
        // 5 is neither the default nor any row's expected value, so a refused value that merely
        // left the field alone would show up as 5.
        s.Video.Display = 5; // a bad value puts the default back
        const std::string warning = ApplySetting(std::string("video.display=") + c.Value, s);
        EXPECT_EQ(s.Video.Display, c.Expected) << c.Value;
        if (c.Warns)
            EXPECT_EQ(warning,
                      std::string("--set video.display=") + c.Value +
                          ": video.display: expected a display number from 0 to 63, or origin, found \"" +
                          c.Value + "\"; using origin");
        else
            EXPECT_EQ(warning, "") << c.Value;
    }
    EXPECT_EQ(Settings{}.Video.Display, DisplayAtOrigin) << "without settings the window opens at (0, 0)";
}

// The keys of an action as names, for readable failures.
std::string Names(const std::vector<KeyChord>& keys) {
    std::string text;
    // Joined with ", " as in the settings file, so forward's defaults read "W, Up"; an action
    // without keys gives an empty string.
    for (const KeyChord& key : keys)
        text += (text.empty() ? "" : ", ") + ChordName(key);
    return text;
}

TEST(Settings, KeysAreBoundByNameAndABadOrCollidingBindingKeepsTheDefault) {
    const struct {
        const char* Name;
        const char* File;
        Action Checked;
        const char* Keys; // the action's keys afterwards, by name
        std::vector<std::string> Warnings;
    } cases[] = {
        {"no [keys]: today's keys", "", Action::Forward, "W, Up", {}},
        {"a rebinding replaces both defaults", "[keys]\nforward = I\n", Action::Forward, "I", {}},
        {"names in any case, spaces inside kept",
         "[keys]\nforward = i, keypad 8\n",
         Action::Forward,
         "I, Keypad 8",
         {}},
        {"Shift and either Shift's name are the one Shift",
         "[keys]\nrun = Left Shift, Right Shift\n",
         Action::Run,
         "Shift",
         {}},
        {"an unknown name",
         "[keys]\nforward = Foo, W\n",
         Action::Forward,
         "W, Up",
         {":2: keys.forward: no key is named \"Foo\" in \"Foo, W\"; using W, Up"}},
        {"an empty list",
         "[keys]\njump =\n",
         Action::Jump,
         "Space",
         {":2: keys.jump: no key named in \"\"; using Space"}},
        {"an empty entry",
         "[keys]\njump = Space,,J\n",
         Action::Jump,
         "Space",
         {":2: keys.jump: an empty key name in \"Space,,J\"; using Space"}},
        {"Alt never reaches the game",
         "[keys]\nrun = Left Alt\n",
         Action::Run,
         "Shift",
         {":2: keys.run: \"Left Alt\" belongs to the window system and never reaches the game in \"Left "
          "Alt\"; using Shift"}},
        {"a key another action has: the later setting gives way",
         "[keys]\njump = W\n",
         Action::Jump,
         "Space",
         {":2: keys.jump: W is forward's key too; using Space"}},
        {"the earlier of two colliding settings stays",
         "[keys]\nforward = J\njump = J\n",
         Action::Forward,
         "J",
         {":3: keys.jump: J is forward's key too; using Space"}},
        {"jump and fly up never act together and may share",
         "[keys]\nfly_up = Space, Q\njump = Q\n",
         Action::Jump,
         "Q",
         {}},
        {"Return belongs to the menu",
         "[keys]\nmenu = Return\n",
         Action::Menu,
         "Escape",
         {":2: keys.menu: Return presses the highlighted menu button; using Escape"}},
        {"Return may jump: the game has no other use for it",
         "[keys]\njump = Return\n",
         Action::Jump,
         "Return",
         {}},
        {"edit mode's keys take chords",
         "[keys]\nedit_save = ctrl+shift+s, F7\n",
         Action::EditSave,
         "Ctrl+Shift+S, F7",
         {}},
        {"a chord is no key for walking",
         "[keys]\njump = Ctrl+Space\n",
         Action::Jump,
         "Space",
         {":2: keys.jump: \"Ctrl+Space\": only edit mode's keys take Ctrl or Shift in \"Ctrl+Space\"; using "
          "Space"}},
        {"a plain key in edit mode meets the flying keys",
         "[keys]\nedit_save = S\n",
         Action::EditSave,
         "Ctrl+S",
         {":2: keys.edit_save: S is back's key too; using Ctrl+S"}},
        {"two chords of edit mode",
         "[keys]\nedit_grid = Ctrl+Z\n",
         Action::EditGrid,
         "Ctrl+G",
         {":2: keys.edit_grid: Ctrl+Z is edit_undo's key too; using Ctrl+G"}},
        {"an unknown action",
         "[keys]\nsprint = Q\n",
         Action::Run,
         "Shift",
         {":2: unknown key \"sprint\" in [keys]; ignored"}},
    };
    for (const auto& c : cases) {
        // Only a label for the warnings: the text is passed in memory and no such file is opened.
        const std::string file = "keys.ini";
        Settings s;
        const std::vector<std::string> warnings = ApplySettingsText(c.File, file, s);
        EXPECT_EQ(Names(s.Keys[c.Checked]), c.Keys) << c.Name;
        ASSERT_EQ(warnings.size(), c.Warnings.size()) << c.Name << ": " << ::testing::PrintToString(warnings);
        for (std::size_t i = 0; i < warnings.size(); ++i)
            EXPECT_EQ(warnings[i], file + c.Warnings[i]) << c.Name;
        // FindKeyCollision needs somewhere to put the two actions and the key it finds; only its
        // answer matters here. Actions that may share a key, such as jump and fly up on Q, must
        // not be reported by it.
        Action first{}, second{};
        KeyChord key;
        EXPECT_FALSE(FindKeyCollision(s.Keys, first, second, key)) << c.Name << ": no collision is left";
    }
}

TEST(Settings, ACollidingOverrideGivesWayToTheFile) {
    Settings s;
    EXPECT_EQ(ApplySettingsText("[keys]\nforward = I\n", "keys.ini", s), std::vector<std::string>{});
    EXPECT_EQ(ApplySetting("keys.back = I", s),
              "--set keys.back = I: keys.back: I is forward's key too; using S, Down");
    EXPECT_EQ(Names(s.Keys[Action::Back]), "S, Down");
    // The earlier refusal leaves nothing behind that would block a later override with a free key.
    EXPECT_EQ(ApplySetting("keys.back=K", s), "");
    EXPECT_EQ(Names(s.Keys[Action::Back]), "K");

    // A bad override puts forward back to W, Up, and the file's jump = W gives way: one line says
    // both.
    Settings t;
    EXPECT_EQ(ApplySettingsText("[keys]\nforward = I\njump = W\n", "keys.ini", t),
              std::vector<std::string>{});
    // The order of steps shows in the message. Foo is refused, so forward returns to W, Up; that
    // makes the file's jump = W a collision, and jump returns to Space. The second half names
    // keys.ini:3, so the place a binding came from has to be remembered after the file was read.
    EXPECT_EQ(
        ApplySetting("keys.forward=Foo", t),
        "--set keys.forward=Foo: keys.forward: no key is named \"Foo\" in \"Foo\"; using W, Up; keys.ini:3: "
        "keys.jump: W is forward's key too; using Space");
    EXPECT_EQ(Names(t.Keys[Action::Forward]), "W, Up");
    EXPECT_EQ(Names(t.Keys[Action::Jump]), "Space");
}

// Limits are tested from both sides: a field of view of 30 and 120 is taken, 29.9 and 121 are not;
// a dead zone of 0 and 0.9 is taken, 0.95 and -0.1 are not; a look speed of 0 or 1001 is refused.
TEST(Settings, FieldOfViewAndGamepadValues) {
    const struct {
        const char* Assignment;
        bool Taken;
    } cases[] = {
        {"video.fov=90", true},
        {"video.fov=30", true},
        {"video.fov=120", true},
        {"video.fov=29.9", false},
        {"video.fov=121", false},
        {"video.fov=wide", false},
        {"gamepad.look_speed=200", true},
        {"gamepad.look_speed=0", false},
        {"gamepad.look_speed=1001", false},
        {"gamepad.invert_y=yes", true},
        {"gamepad.left_deadzone=0", true},
        {"gamepad.left_deadzone=0.9", true},
        {"gamepad.left_deadzone=0.95", false},
        {"gamepad.right_deadzone=-0.1", false},
    };
    for (const auto& c : cases) {
        Settings s;
        const std::string warning = ApplySetting(c.Assignment, s);
        EXPECT_EQ(warning.empty(), c.Taken) << c.Assignment << ": " << warning;
    }
    // One Settings takes several assignments in turn, so a key that disturbed another's value
    // would be noticed.
    Settings s;
    EXPECT_EQ(s.Video.FieldOfView, 60.0) << "without settings the picture is as it always was";
    ApplySetting("video.fov=90", s);
    ApplySetting("gamepad.look_speed=200", s);
    ApplySetting("gamepad.invert_y=true", s);
    ApplySetting("gamepad.right_deadzone=0.1", s);
    EXPECT_EQ(s.Video.FieldOfView, 90.0);
    EXPECT_EQ(s.Pad.LookSpeed, 200.0);
    EXPECT_TRUE(s.Pad.InvertY);
    EXPECT_EQ(s.Pad.RightDeadZone, 0.1);
    // The field of view is 90 at this point; a refused value must bring back the default 60, not
    // keep the 90.
    EXPECT_EQ(ApplySetting("video.fov=10", s),
              "--set video.fov=10: video.fov: expected vertical degrees from 30 to "
              "120, found \"10\"; using 60");
    EXPECT_EQ(s.Video.FieldOfView, 60.0);
}

// The drawing switch is on unless the player turns it off; a word the reader does not take puts it
// back on, over an earlier good line, with the file and the line named.
TEST(Settings, DrawLessIsOnOrOff) {
    const struct {
        const char* Text;
        bool DrawLess;
        std::vector<std::string> Warnings;
    } cases[] = {
        {"[video]\ndraw_less = off\n", false, {}},
        {"[video]\ndraw_less = off\nDraw_Less = ON\n", true, {}},
        {"[video]\ndraw_less = off\nfov = 90\ndraw_less = sometimes\n",
         true,
         {"mine.ini:4: video.draw_less: expected on or off, found \"sometimes\"; using on"}},
    };
    for (const auto& c : cases) {
        Settings s;
        // The whole list is compared, so an extra or missing warning fails as well as a wrong one.
        EXPECT_EQ(ApplySettingsText(c.Text, "mine.ini", s), c.Warnings) << c.Text;
        EXPECT_EQ(s.Video.DrawLess, c.DrawLess) << c.Text;
    }
    EXPECT_TRUE(Settings{}.Video.DrawLess);
    // --set, and a recording's header, which the engine reads as settings text.
    Settings s;
    EXPECT_EQ(ApplySetting("video.draw_less=off", s), "");
    EXPECT_FALSE(s.Video.DrawLess);
    // A second Settings, still at its default of on, so the off found below can only have come
    // through the text made from the assignment.
    Settings replayed;
    EXPECT_TRUE(
        ApplySettingsText(AssignmentsAsSettingsText({"video.draw_less=off"}), "run.rec", replayed).empty());
    EXPECT_FALSE(replayed.Video.DrawLess);
}

// Both ends of the range, 0 and 100000, are taken and the values next to them refused, as are a
// fraction and an empty value. Section and key are matched in any case.
TEST(Settings, UndoMegabytesIsAWholeNumberInItsRange) {
    const struct {
        const char* Assignment;
        int Value; // -1: refused
    } cases[] = {
        {"editor.undo_megabytes=0", 0},           {"editor.undo_megabytes=1", 1},
        {"editor.undo_megabytes=100000", 100000}, {"editor.undo_megabytes=100001", -1},
        {"editor.undo_megabytes=-1", -1},         {"editor.undo_megabytes=1.5", -1},
        {"editor.undo_megabytes=", -1},           {"EDITOR.Undo_Megabytes=512", 512},
    };
    for (const auto& c : cases) {
        Settings s;
        // 7 is in no row and is not the default, so a refusal must visibly put back 64 and an
        // accepted value must visibly be stored.
        s.Editor.UndoMegabytes = 7;
        const std::string warning = ApplySetting(c.Assignment, s);
        EXPECT_EQ(warning.empty(), c.Value >= 0) << c.Assignment << ": " << warning;
        EXPECT_EQ(s.Editor.UndoMegabytes, c.Value >= 0 ? c.Value : 64) << c.Assignment;
    }
    EXPECT_EQ(Settings{}.Editor.UndoMegabytes, 64);
    Settings s;
    EXPECT_EQ(ApplySetting("editor.undo_megabytes=lots", s),
              "--set editor.undo_megabytes=lots: editor.undo_megabytes: expected a whole number from 0 to "
              "100000, found \"lots\"; using 64");
}

TEST(Settings, InputSettingsWrittenDownReadBackOverAnotherPlayersFile) {
    // The recording player's settings: swapped movement keys (each taken from the other, which a
    // binding applied alone would refuse as a collision), an action left without keys, odd numbers
    // and auto scale.
    Settings played;
    // Forward takes S from back and back takes W from forward in one text without a warning, so
    // collisions have to be judged on the bindings as a whole and not line by line. The word none
    // leaves jump with no keys and is not an error, unlike an empty list.
    ASSERT_TRUE(ApplySettingsText(
                    "[video]\nscale = auto\nfov = 73.3\nfullscreen = yes\n"
                    "[mouse]\nsensitivity = 0.1\ninvert_y = on\n"
                    "[gamepad]\nlook_speed = 333.3\nleft_deadzone = 0.123\n"
                    "[keys]\nforward = S, Keypad 8\nback = W\nedit_save = Ctrl+Shift+S, F7\njump = none\n",
                    "played.ini", played)
                    .empty());
    // The replaying player's own file binds the keys otherwise and changes the same values.
    Settings replay;
    // Fly is bound here but not in the played settings, so replaying must also put back bindings
    // that the recording player never changed.
    ASSERT_TRUE(
        ApplySettingsText("[video]\nfov = 90\n[mouse]\nsensitivity = 3\n[keys]\nforward = Up\nfly = F3\n",
                          "own.ini", replay)
            .empty());
    const std::vector<std::string> written = InputSettingAssignments(played);
    // All assignments go in as one text. Applied singly, the swapped keys would collide halfway
    // through.
    EXPECT_EQ(ApplySettingsText(AssignmentsAsSettingsText(written), "run.rec", replay),
              std::vector<std::string>{});
    EXPECT_EQ(replay.Video.Scale, AutoScale);
    EXPECT_TRUE(replay.Video.Fullscreen);
    // Compared exactly, here and for 0.1, 333.3 and 0.123 below: numbers must be written with
    // enough digits to read back as the very same double.
    EXPECT_EQ(replay.Video.FieldOfView, 73.3);
    EXPECT_EQ(replay.Mouse.Sensitivity, 0.1);
    EXPECT_TRUE(replay.Mouse.InvertY);
    EXPECT_EQ(replay.Pad.LookSpeed, 333.3);
    EXPECT_EQ(replay.Pad.LeftDeadZone, 0.123);
    // An action without keys must be written down as such; if it were left out, the replaying
    // player's Space would remain.
    EXPECT_TRUE(replay.Keys[Action::Jump].empty());
    // Goes through the whole action table, so a new action is covered as soon as it is listed
    // there.
    for (const ActionInfo& info : ActionTable)
        EXPECT_EQ(replay.Keys[info.Id], played.Keys[info.Id]) << info.Name;
    // Writing the result out again must give the same list in the same order, which also covers
    // written settings not checked one by one above.
    EXPECT_EQ(InputSettingAssignments(replay), written);
}

// A Settings built in zeroed memory: value-initialised, so its padding is zero bits and two
// holding the same values hold the same bytes.
class ZeroedSettings {
  public:
    // Builds the object inside Storage, without the heap. Value then refers to it for the rest of
    // this object's life.
    ZeroedSettings() : Value(*new (Storage) Settings()) {}
    // An object made by placement new is not destroyed with its buffer, so its destructor is
    // called by hand.
    ~ZeroedSettings() { Value.~Settings(); }
    // A copied Value would still refer to the first object's Storage, and that Settings would then
    // be destroyed twice.
    ZeroedSettings(const ZeroedSettings&) = delete;
    ZeroedSettings& operator=(const ZeroedSettings&) = delete;

  private:
    // Has to stay declared before Value: members are initialised in order of declaration, so the
    // bytes are zeroed first and the Settings built on them afterwards. The other way round, the
    // zeroing would wipe the finished object. The alignment is needed because a plain byte array
    // promises none for a Settings.
    alignas(Settings) unsigned char Storage[sizeof(Settings)] = {};

  public:
    Settings& Value;
};

// The parts of Settings the table of keys fills, as bytes: everything but the key bindings, whose
// defaults are the action table's. A section added to Settings is added here.
std::string TableParts(const Settings& s) {
    std::string bytes;
    // Appends a part's bytes as they lie in memory, padding included, so two results can be
    // compared only when both Settings came from ZeroedSettings.
    const auto add = [&bytes](const auto& part) {
        // Stops the build if a part gains a member such as a string or vector, whose bytes hold
        // pointers and would differ between equal values.
        static_assert(std::is_trivially_copyable_v<std::decay_t<decltype(part)>>);
        bytes.append(reinterpret_cast<const char*>(&part), sizeof part);
    };
    add(s.Video);
    add(s.Mouse);
    add(s.Audio);
    add(s.Pad);
    add(s.Editor);
    return bytes;
}

// The table's defaults and the structs' initialisers say the same thing twice: each key's default,
// applied over a default-constructed Settings, must change nothing.
TEST(Settings, EveryDefaultOfTheTableIsWhatTheStructsStartWith) {
    const ZeroedSettings untouched;
    const std::vector<std::string> defaults = SettingDefaultAssignments();
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(defaults.empty());
    for (const std::string& assignment : defaults) {
        // A new one for each assignment, so that a wrong default is reported under its own key and
        // not again under those after it.
        ZeroedSettings applied;
        // The empty answer also shows that each default passes the reader's own check for that
        // key.
        EXPECT_EQ(ApplySetting(assignment, applied.Value), "") << assignment;
        EXPECT_EQ(TableParts(applied.Value), TableParts(untouched.Value))
            << assignment << " is not what a default-constructed Settings holds";
    }
    // The comparison sees a value that differs.
    ZeroedSettings changed;
    // Guards the test itself: if TableParts missed changes, the loop above would pass whatever the
    // defaults were.
    ASSERT_EQ(ApplySetting("editor.watch=on", changed.Value), "");
    EXPECT_NE(TableParts(changed.Value), TableParts(untouched.Value));
}

} // namespace
