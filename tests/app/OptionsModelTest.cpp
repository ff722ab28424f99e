// The options screen's model over the settings table: its pages and rows, what an edit leaves in
// the settings, key binding with its collisions, and what Save writes.
#include "OptionsModel.h"
#include "game/Controls.h"
#include "game/Startup.h"
#include "geometry/MeshDrawing.h"
#include "render/GLState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

// Drives SettingsOptions the way the options screen would and compares the settings it leaves with
// settings made another way: by the parser, from the defaults, or by reading the saved file.
// FileView turns settings into lines of text, so two of them can be compared whole and a change to
// the wrong setting shows up by name. Fixture joins the settings, a file path and a model, and
// counts the changes handed on. The last test leaves the model out and checks ApplyLiveSettings
// against state shared by the whole program, which it takes back at the end.
const std::vector<std::string> PageNames = {"Video", "Mouse", "Gamepad", "Sound", "Keys", "Editor"};
// Says which page shows a section; audio is the one whose page has another name. The keys have no
// entry because their rows come from ActionTable.
const std::map<std::string, std::string> PageOfSection = {
    {"video", "Video"}, {"mouse", "Mouse"}, {"gamepad", "Gamepad"}, {"audio", "Sound"}, {"editor", "Editor"}};

// Everything the settings file can say about `s`, as it would say it.
std::vector<std::string> FileView(const Settings& s) {
    // Lines follow the order of the two tables, so the views of two settings line up entry by
    // entry.
    std::vector<std::string> view;
    for (const SettingKey& key : SettingKeys())
        view.push_back(std::string(key.Section) + "." + key.Name + "=" + key.Format(s));
    for (const ActionInfo& info : ActionTable) {
        // Chords are joined as "W, Up"; an action without keys gives an empty text after the
        // equals sign.
        std::string names;
        for (const KeyChord& key : s.Keys[info.Id])
            names += (names.empty() ? "" : ", ") + ChordName(key);
        view.push_back(std::string("keys.") + info.Name + "=" + names);
    }
    return view;
}

const SettingKey& TableKey(const std::string& section, const std::string& name) {
    for (const SettingKey& key : SettingKeys())
        if (section == key.Section && name == key.Name) return key;
    // A reference has to refer to something, so a name missing from the table ends the test with
    // an exception.
    throw std::runtime_error("no key " + section + "." + name);
}

// A model over its own settings; every change handed to the engine is counted.
struct Fixture {
    // Declared before Model, which works on this very object: members are destroyed in reverse
    // order, so the settings outlive the model.
    Settings S;
    int Applied = 0;
    std::string File = ::testing::TempDir() + "drask_options_" + std::to_string(getpid()) + ".ini";
    std::unique_ptr<SettingsOptions> Model;

    explicit Fixture(const std::vector<std::string>& overrides = {}) {
        // Removes what an earlier run may have left, so that a file found later was written by
        // Save.
        std::remove(File.c_str());
        for (const std::string& assignment : overrides)
            EXPECT_EQ(ApplySetting(assignment, S), "") << assignment;
        // The origins mark the overridden rows, which show "from --set" as their note until the
        // player changes them.
        Model = std::make_unique<SettingsOptions>(S, File, SettingOrigins(overrides, "from --set"),
                                                  [this](const Settings& before, const Settings& after) {
                                                      // Being called without a real change fails here, so
                                                      // Applied counts changes and not mere calls. The
                                                      // second argument has to be the model's own
                                                      // settings, not a copy.
                                                      EXPECT_NE(FileView(before), FileView(after));
                                                      EXPECT_EQ(&after, &S);
                                                      ++Applied;
                                                  });
    }
    ~Fixture() { std::remove(File.c_str()); }
    // Finds a page by its name, so tests don't depend on the order of pages. An unknown name fails
    // the test and gives -1, which is no valid page.
    int Page(const std::string& name) const {
        for (int p = 0; p < Model->PageCount(); ++p)
            if (Model->PageName(p) == name) return p;
        ADD_FAILURE() << "no page " << name;
        return -1;
    }
    int Row(int page, const std::string& label) const {
        const auto rows = Model->Rows(page);
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].Label == label) return static_cast<int>(r);
        ADD_FAILURE() << "no row " << label;
        return -1;
    }
    // Asks the model for its rows anew each time and returns a copy, so a call after an edit shows
    // the state after that edit.
    OptionRow RowOf(const std::string& page, const std::string& label) const {
        const int p = Page(page);
        return Model->Rows(p)[static_cast<std::size_t>(Row(p, label))];
    }
};

TEST(OptionsModel, PagesAndRowsComeFromTheTable) {
    Fixture f;
    std::vector<std::string> names;
    for (int p = 0; p < f.Model->PageCount(); ++p)
        names.push_back(f.Model->PageName(p));
    EXPECT_EQ(names, PageNames);
    std::map<std::string, int> seen; // section.key or keys.action -> times shown
    for (int p = 0; p < f.Model->PageCount(); ++p) {
        const auto rows = f.Model->Rows(p);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().Kind, OptionKind::Reset);
        EXPECT_EQ(rows.back().Label, "Reset to defaults");
        // Stops one short of the end, because the last row is the reset row checked above and
        // belongs to no setting.
        for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
            const OptionRow& row = rows[r];
            if (names[p] == "Keys") {
                // Ends the test before a surplus row could read past the end of ActionTable.
                ASSERT_LT(r, ActionCount);
                // The rows of this page follow ActionTable, so a row's number is also the action's
                // index. Later tests rely on this when they cast an Action to a row.
                const ActionInfo& info = ActionTable[r];
                EXPECT_EQ(row.Label, info.Name);
                EXPECT_EQ(row.Kind, OptionKind::Keys);
                EXPECT_EQ(row.TakesChords, TakesChords(info)) << info.Name;
                EXPECT_EQ(row.Value, info.Defaults) << info.Name;
                EXPECT_FALSE(row.Collides) << info.Name;
                ++seen[std::string("keys.") + row.Label];
                continue;
            }
            // The label alone does not identify a setting: invert_y is on both the Mouse and the
            // Gamepad page, so the page has to match too.
            for (const SettingKey& key : SettingKeys())
                if (row.Label == key.Name && PageOfSection.at(key.Section) == names[p]) {
                    ++seen[std::string(key.Section) + "." + key.Name];
                    EXPECT_EQ(row.Value, key.Format(f.S));
                    // Holds in both directions: a setting read at start has to carry the note, and
                    // any other setting must not.
                    EXPECT_EQ(row.Note == "from the next start", key.AtStart) << key.Name << ": " << row.Note;
                    EXPECT_EQ(row.Kind, key.Widget == SettingWidget::Toggle   ? OptionKind::Toggle
                                        : key.Widget == SettingWidget::Choice ? OptionKind::Choice
                                                                              : OptionKind::Slider);
                }
        }
    }
    std::size_t keys = 0;
    for (const SettingKey& key : SettingKeys()) {
        // Looking up a name that was never shown adds it with 0, so a setting without a row fails
        // here, as does one shown twice.
        EXPECT_EQ(seen[std::string(key.Section) + "." + key.Name], 1) << key.Section << "." << key.Name;
        ++keys;
    }
    for (const ActionInfo& info : ActionTable)
        EXPECT_EQ(seen[std::string("keys.") + info.Name], 1) << info.Name;
    // With the names above seen once each, the size shows that nothing else was counted.
    EXPECT_EQ(seen.size(), keys + ActionCount);
    // What acts only at start, as main reads it.
    EXPECT_EQ(f.RowOf("Video", "texture_compression").Note, "from the next start");
    EXPECT_EQ(f.RowOf("Sound", "hrtf").Note, "from the next start");
    // The bar runs from 30 to 120 and the default is 60, so the share is (60 - 30) / (120 - 30) =
    // 1/3.
    EXPECT_EQ(f.RowOf("Video", "fov").Share, 1.0 / 3);
}

struct EditCase {
    const char* Name;
    std::vector<std::string> Start; // --set assignments before the model
    const char* Page;
    const char* Label;
    int Direction;    // a step; 0: SetShare
    double Share;     // for SetShare
    const char* Then; // the row's value afterwards, as the file spells it
};

// GoogleTest finds this by its name and argument type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.Name;
}

class OptionsEdit : public ::testing::TestWithParam<EditCase> {};

// The row shows the new value, and the settings hold exactly what the parser makes of its text.
TEST_P(OptionsEdit, LeavesWhatTheParserMakesOfTheText) {
    const EditCase& c = GetParam();
    Fixture f(c.Start);
    const int page = f.Page(c.Page), row = f.Row(page, c.Label);
    const Settings before = f.S;
    if (c.Direction != 0)
        f.Model->Step(page, row, c.Direction);
    else
        f.Model->SetShare(page, row, c.Share);
    EXPECT_EQ(f.Model->Rows(page)[static_cast<std::size_t>(row)].Value, c.Then);
    // Starts from the settings before the edit and lets the table's parser apply the expected
    // text. Comparing the whole views then also catches an edit that disturbs another setting.
    Settings expected = before;
    std::string section;
    // Goes from the page back to its section, since the table is searched by section and name.
    for (const auto& [name, shown] : PageOfSection)
        if (shown == c.Page) section = name;
    ASSERT_TRUE(TableKey(section, c.Label).Apply(c.Then, expected));
    EXPECT_EQ(FileView(f.S), FileView(expected));
    // An edit at the end of a bar changes nothing and must not reach the engine: fov 120 stepped
    // up stays 120 and Applied stays 0.
    const bool changed = FileView(before) != FileView(f.S);
    EXPECT_EQ(f.Applied, changed ? 1 : 0);
}

// Steps land on a grid instead of adding to the old value: fov 62.5 goes up to 65 or down to 60,
// not to 67.5 or 57.5. A value from --set may lie beyond the bar: sensitivity 50 stays when
// stepped up and comes to the top, 10, when stepped down. Shares are snapped and limited in the
// same way, so 0.333 of ambient_volume gives 0.35 and -3.0 of fov gives 30. The spelling is
// checked as well: watch=on flips to "off", while an untouched invert_y flips to "true".
INSTANTIATE_TEST_SUITE_P(
    Rows, OptionsEdit,
    ::testing::Values(
        EditCase{"SliderStepsUp", {}, "Video", "fov", 1, 0, "65"},
        EditCase{"SliderStopsAtItsTop", {"video.fov=120"}, "Video", "fov", 1, 0, "120"},
        EditCase{"SliderStopsAtItsFoot", {"video.fov=30"}, "Video", "fov", -1, 0, "30"},
        EditCase{"OffTheStepComesOntoIt", {"video.fov=62.5"}, "Video", "fov", 1, 0, "65"},
        EditCase{"OffTheStepComesOntoItDown", {"video.fov=62.5"}, "Video", "fov", -1, 0, "60"},
        EditCase{"FractionStepKeepsNoDrift", {"mouse.sensitivity=0.2"}, "Mouse", "sensitivity", 1, 0, "0.3"},
        EditCase{"BeyondTheBarMovesOnlyBack", {"mouse.sensitivity=50"}, "Mouse", "sensitivity", 1, 0, "50"},
        EditCase{"BeyondTheBarStepsOntoIt", {"mouse.sensitivity=50"}, "Mouse", "sensitivity", -1, 0, "10"},
        EditCase{"VolumeToSilence", {"audio.volume=0.05"}, "Sound", "volume", -1, 0, "0"},
        EditCase{"VolumeStopsAtFull", {}, "Sound", "effects_volume", 1, 0, "1"},
        EditCase{"WholeSliderStaysWhole", {}, "Editor", "undo_megabytes", 1, 0, "80"},
        EditCase{"ShareSnapsToAStep", {}, "Sound", "ambient_volume", 0, 0.333, "0.35"},
        EditCase{"ShareAtTheEnd", {}, "Editor", "undo_megabytes", 0, 1.0, "1024"},
        EditCase{"ShareBeyondIsTheEnd", {}, "Video", "fov", 0, -3.0, "30"},
        EditCase{"ToggleFlips", {}, "Mouse", "invert_y", 1, 0, "true"},
        EditCase{"ToggleFlipsEitherWay", {"editor.watch=on"}, "Editor", "watch", 1, 0, "off"},
        EditCase{"ToggleOfAnotherSection", {}, "Gamepad", "invert_y", -1, 0, "true"},
        EditCase{"DrawLessTurnsOff", {}, "Video", "draw_less", 1, 0, "off"},
        EditCase{"ChoiceSteps", {}, "Video", "texture_compression", 1, 0, "on"},
        EditCase{"ChoiceStepsToAuto", {}, "Video", "scale", -1, 0, "auto"},
        EditCase{"ChoiceStopsAtItsFirst", {"video.scale=auto"}, "Video", "scale", -1, 0, "auto"},
        EditCase{"ChoiceStopsAtItsLast", {"audio.hrtf=off"}, "Sound", "hrtf", 1, 0, "off"},
        EditCase{"DisplayFromTheOrigin", {}, "Video", "display", 1, 0, "0"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.Name); });

TEST(OptionsModel, ResetPutsOnlyItsPageBack) {
    Fixture f({"video.fov=90", "video.scale=3", "video.fullscreen=true", "mouse.sensitivity=2"});
    f.Model->ResetPage(f.Page("Video"));
    // Fresh settings hold the defaults, so the override on the Mouse page is the one thing that
    // may differ after the reset.
    Settings expected;
    expected.Mouse.Sensitivity = 2;
    EXPECT_EQ(FileView(f.S), FileView(expected));
    // Three values went back but the engine was told once: a page is reset as a single change.
    EXPECT_EQ(f.Applied, 1);
    // The reset values are the player's now, not --set's.
    EXPECT_EQ(f.RowOf("Video", "fov").Note, "");
    EXPECT_EQ(f.RowOf("Mouse", "sensitivity").Note, "from --set");

    Fixture keys({"keys.jump=J", "keys.edit_save=Ctrl+W"});
    keys.Model->ResetPage(keys.Page("Keys"));
    EXPECT_EQ(FileView(keys.S), FileView(Settings{}));
}

TEST(OptionsModel, BindRefusesCollidesAndResolves) {
    Fixture f;
    const int keys = f.Page("Keys");
    // Row numbers on the Keys page are action indexes, so the casts give rows for Bind and for
    // looking into Rows.
    const int forward = static_cast<int>(Action::Forward), jump = static_cast<int>(Action::Jump),
              flyUp = static_cast<int>(Action::FlyUp), save = static_cast<int>(Action::EditSave);
    const Settings start = f.S;
    using R = BindOutcome::Result;
    // Keys no action may take: the window system's Alt, and Return where the menu presses with it.
    const BindOutcome alt = f.Model->Bind(keys, jump, KeyChord{Platform::VkMenu, NoModifier});
    EXPECT_EQ(alt.Outcome, R::Refused);
    EXPECT_NE(alt.Text.find("window system"), std::string::npos) << alt.Text;
    EXPECT_EQ(f.Model->Bind(keys, forward, KeyChord{Platform::VkReturn, NoModifier}).Outcome, R::Refused);
    // Giving away the menu's only key would leave the menu unreachable.
    EXPECT_EQ(f.Model->Bind(keys, jump, KeyChord{Platform::VkEscape, NoModifier}).Outcome, R::Refused);
    // A refused key leaves the settings as they were and is not reported as a change.
    EXPECT_EQ(FileView(f.S), FileView(start));
    EXPECT_EQ(f.Applied, 0);

    // Space is jump's while walking and fly_up's while flying: forward acts in both.
    const KeyChord space{Platform::VkSpace, NoModifier};
    // A collision binds nothing yet: the model keeps the request until ResolveCollision accepts or
    // drops it. Two actions hold Space, and the outcome points at the first of them, jump.
    BindOutcome clash = f.Model->Bind(keys, forward, space);
    EXPECT_EQ(clash.Outcome, R::Collides);
    EXPECT_EQ(clash.Text,
              "Space is also jump's (while walking) and fly_up's (while flying and while editing)");
    EXPECT_EQ(clash.OtherPage, keys);
    EXPECT_EQ(clash.OtherRow, jump);
    // Dropping the request also forgets it, which is why the accepting call after it changes
    // nothing.
    f.Model->ResolveCollision(false);
    EXPECT_EQ(FileView(f.S), FileView(start));
    f.Model->ResolveCollision(true); // nothing is pending any more
    EXPECT_EQ(FileView(f.S), FileView(start));

    clash = f.Model->Bind(keys, forward, space);
    ASSERT_EQ(clash.Outcome, R::Collides);
    // Accepting takes Space from both jump and fly_up and adds it after forward's own W and Up, as
    // one change for the engine.
    f.Model->ResolveCollision(true);
    const auto rows = f.Model->Rows(keys);
    EXPECT_EQ(rows[forward].Value, "W, Up, Space");
    EXPECT_EQ(rows[jump].Value, "none");
    EXPECT_EQ(rows[flyUp].Value, "none");
    for (const OptionRow& row : rows)
        EXPECT_FALSE(row.Collides) << row.Label << ": " << row.Note;
    EXPECT_EQ(f.S.Keys[Action::Forward], (std::vector<KeyChord>{{'W', 0}, {Platform::VkUp, 0}, space}));
    EXPECT_EQ(f.Applied, 1);

    // A free key binds at once; edit mode's rows take the chord, the others the key alone.
    EXPECT_EQ(f.Model->Bind(keys, save, KeyChord{'W', CtrlModifier}).Outcome, R::Bound);
    // Ctrl+W is free although forward has W, because a chord with a modifier is not the same as
    // the key alone.
    EXPECT_EQ(f.Model->Rows(keys)[save].Value, "Ctrl+S, Ctrl+W");
    EXPECT_EQ(f.Model->Bind(keys, jump, KeyChord{'J', ShiftModifier}).Outcome, R::Bound);
    // Shift is dropped, since jump takes plain keys. J stands alone because jump lost Space in the
    // collision above.
    EXPECT_EQ(f.Model->Rows(keys)[jump].Value, "J");
    // One change from the resolved collision and two from the free keys; the refused and dropped
    // requests count for nothing.
    EXPECT_EQ(f.Applied, 3);
}

TEST(OptionsModel, RowsMarkCollisionsTheSettingsAlreadyHold) {
    Fixture f;
    // Written straight into the settings, past Bind and its questions, so the rows themselves have
    // to find the collision.
    f.S.Keys[Action::Run] = {{Platform::VkSpace, NoModifier}};
    const OptionRow run = f.RowOf("Keys", "run"), jump = f.RowOf("Keys", "jump");
    EXPECT_TRUE(run.Collides);
    EXPECT_TRUE(jump.Collides);
    EXPECT_NE(run.Note.find("Space is also jump's (while walking)"), std::string::npos) << run.Note;
    EXPECT_NE(jump.Note.find("Space is also run's (while walking)"), std::string::npos) << jump.Note;
    EXPECT_FALSE(f.RowOf("Keys", "forward").Collides);
}

TEST(OptionsModel, ClearKeepsTheMenusLastKey) {
    Fixture f;
    const int keys = f.Page("Keys");
    // Without a key the menu, or the options screen, could never be reached again.
    for (const char* screen : {"menu", "options"}) {
        const int row = f.Row(keys, screen);
        // Clear answers with a reason when it refuses and with an empty text when it has done its
        // work.
        EXPECT_NE(f.Model->Clear(keys, row), "") << screen;
        // The row number serves as the index into the bindings, which have to be the default ones
        // still.
        EXPECT_EQ(f.S.Keys.Keys[static_cast<std::size_t>(row)],
                  DefaultKeyBindings().Keys[static_cast<std::size_t>(row)])
            << screen;
    }
    EXPECT_EQ(f.Model->Clear(keys, static_cast<int>(Action::Jump)), "");
    EXPECT_TRUE(f.S.Keys[Action::Jump].empty());
    EXPECT_EQ(f.Model->Clear(keys, f.Row(keys, "Reset to defaults")), "only a key row has keys to clear");
    // Of the four calls, clearing jump is the one that changed something.
    EXPECT_EQ(f.Applied, 1);
}

std::string ReadAll(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(OptionsModel, SaveWritesOnlyWhatThePlayerChanged) {
    Fixture f({"video.fov=90", "mouse.sensitivity=2"});
    EXPECT_EQ(f.Model->Save(), "");
    // Values from --set are not the player's changes, so they alone give Save nothing to write.
    EXPECT_FALSE(std::filesystem::exists(f.File)) << "nothing changed, nothing written";
    EXPECT_EQ(f.RowOf("Video", "fov").Note, "from --set");

    // Sensitivity starts at 2 from --set and one step of 0.1 makes it 2.1. From then on it is the
    // player's value, so its note goes away and Save writes it.
    f.Model->Step(f.Page("Mouse"), f.Row(f.Page("Mouse"), "sensitivity"), 1);
    f.Model->Step(f.Page("Sound"), f.Row(f.Page("Sound"), "hrtf"), 1);
    f.Model->Clear(f.Page("Keys"), static_cast<int>(Action::Jump));
    EXPECT_EQ(f.RowOf("Mouse", "sensitivity").Note, "");
    EXPECT_EQ(f.RowOf("Sound", "hrtf").Note, "from the next start");
    ASSERT_EQ(f.Model->Save(), "");

    // Read back alone, the file holds the changes and nothing of --set's fov.
    Settings read;
    // The file is read into fresh settings, so whatever it does not name keeps its default and the
    // comparison shows exactly what was saved. The empty list means that reading raised no
    // complaint.
    EXPECT_EQ(ApplySettingsFile(f.File, false, read), std::vector<std::string>{});
    Settings expected;
    expected.Mouse.Sensitivity = 2.1;
    expected.Audio.Hrtf = HrtfMode::On;
    expected.Keys[Action::Jump].clear();
    EXPECT_EQ(FileView(read), FileView(expected)) << ReadAll(f.File);
    EXPECT_EQ(ReadAll(f.File).find("fov"), std::string::npos) << ReadAll(f.File);

    // A file that cannot be written says so; the settings stay applied for the run.
    // (Its folder is a plain file.)
    Settings s;
    // The Save above has made f.File a plain file, so no path below it can be created. The null
    // callback shows that the model also works with nobody to tell.
    SettingsOptions unwritable(s, f.File + "/drask.ini", {}, nullptr);
    // The first row of the first page is video.fullscreen, which is off by default; the step turns
    // it on.
    unwritable.Step(0, 0, 1);
    const std::string error = unwritable.Save();
    EXPECT_EQ(error.rfind("Settings not saved: ", 0), 0u) << error;
    EXPECT_TRUE(s.Video.Fullscreen);
}

// What the engine reads each frame takes the new values at once.
TEST(OptionsModel, LiveSettingsReachTheRunningEngine) {
    // Both start as defaults, so the assignments below are the whole difference between them.
    Settings before, after;
    ASSERT_EQ(ApplySetting("video.fov=90", after), "");
    ASSERT_EQ(ApplySetting("mouse.sensitivity=2.5", after), "");
    ASSERT_EQ(ApplySetting("gamepad.look_speed=200", after), "");
    ASSERT_EQ(ApplySetting("keys.jump=J", after), "");
    ASSERT_EQ(ApplySetting("video.draw_less=off", after), "");
    ApplyLiveSettings(before, after);
    EXPECT_FALSE(MeshDrawing().DrawLess);
    EXPECT_EQ(FieldOfView(), 90);
    EXPECT_EQ(Engine().Mouse.Sensitivity, 2.5);
    EXPECT_EQ(Controls().Pad.LookSpeed, 200);
    EXPECT_EQ(Controls().Keys[Action::Jump], (std::vector<KeyChord>{{'J', NoModifier}}));
    // Swapping the arguments applies the way back, which checks that a change can be undone and
    // also restores the shared values for later tests.
    ApplyLiveSettings(after, before);
    EXPECT_EQ(FieldOfView(), DefaultFieldOfView);
    EXPECT_TRUE(MeshDrawing().DrawLess);
    // The controls are shared by the whole program, so they are reset before another test reads
    // them.
    ResetControls();
}

} // namespace
