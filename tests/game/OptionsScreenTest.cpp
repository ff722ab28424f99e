// The options screen through the flow's frame hook over a model that writes down what it is
// asked: how the screen is reached and left, and which key, click or pad button reaches which
// operation of the model. Runs whole frames in a real context, in a small game folder of its own.
#include "game/OptionsScreen.h"
#include "game/Flow.h"
#include "game/Notice.h"
#include "game/Startup.h"
#include "map/Map.h"
#include "shell/Shell.h"

#include "GLFixture.h"
#include "controls/KeyBindings.h"
#include "platform/Pads.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Platform;

// Two pages: one of every kind of value, and one of keys (a plain one and one of chords).
class FakeModel : public OptionsModel {
  public:
    // Each changing operation appends one line, a short name and its arguments, in the order it
    // was asked. Tests compare the whole list, so a surplus, missing or swapped call fails. The
    // queries PageCount, PageName and Rows leave no trace, so the screen may ask them as often as
    // it likes.
    std::vector<std::string> Calls;
    // Bind hands this back every time until a test changes it, so an outcome set once also holds
    // for later binds and later rounds of a loop.
    BindOutcome NextBind;
    std::string ClearAnswer, SaveAnswer;

    int PageCount() const override { return 2; }
    std::string PageName(int page) const override { return page == 0 ? "Video" : "Keys"; }
    // Tests name rows by their place in these lists, counted from 0: on page 0 the slider is row 2
    // and the reset row 3, on page 1 the chord row is 1. Reordering rows shifts the expected calls
    // and the number of Down presses needed.
    std::vector<OptionRow> Rows(int page) const override {
        if (page == 0)
            return {Row("fullscreen", OptionKind::Toggle), Row("scale", OptionKind::Choice),
                    Row("fov", OptionKind::Slider), Row("Reset to defaults", OptionKind::Reset)};
        OptionRow chords = Row("edit_save", OptionKind::Keys);
        chords.TakesChords = true;
        return {Row("jump", OptionKind::Keys), chords, Row("Reset to defaults", OptionKind::Reset)};
    }
    void Step(int page, int row, int direction) override {
        Calls.push_back("Step " + Where(page, row) + " " + std::to_string(direction));
    }
    void SetShare(int page, int row, double share) override {
        // Two decimals absorb the rounding of the click's float coordinates: a share of 0.7499999
        // is still written as 0.75.
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", share);
        Calls.push_back("SetShare " + Where(page, row) + " " + text);
    }
    BindOutcome Bind(int page, int row, KeyChord key) override {
        // Key and modifiers are written as numbers: Ctrl+S becomes 83+1, as S has code 83, while
        // Ctrl bound as a key by itself is 17+0.
        Calls.push_back("Bind " + Where(page, row) + " " + std::to_string(key.Key) + "+" +
                        std::to_string(key.Modifiers));
        return NextBind;
    }
    void ResolveCollision(bool toAskingRow) override {
        Calls.push_back(toAskingRow ? "Resolve yes" : "Resolve no");
    }
    std::string Clear(int page, int row) override {
        Calls.push_back("Clear " + Where(page, row));
        return ClearAnswer;
    }
    void ResetPage(int page) override { Calls.push_back("Reset " + std::to_string(page)); }
    std::string Save() override {
        Calls.push_back("Save");
        return SaveAnswer;
    }

  private:
    static OptionRow Row(const char* label, OptionKind kind) {
        OptionRow row;
        row.Label = label;
        row.Value = "1";
        row.Kind = kind;
        return row;
    }
    static std::string Where(int page, int row) { return std::to_string(page) + " " + std::to_string(row); }
};

// A 100 x 100 floor at height 0, facing up.
const std::string FloorLine = "-50 0 -50 50 0 -50 50 0 50 -50 0 50 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
                              "0 0 0 0 0 0 0 0 0 0 0 1 1 0 1 1 0 0 2 0 0 0 0 0 0 ";
const std::uint8_t F9 = VkF1 + 8;

// gtest builds a new fixture for each test, so the model starts with no calls, but engine, shell,
// flow, map and working directory belong to the whole process. SetUp therefore resets or redirects
// them, and TearDown returns to the old directory before deleting the temporary one. Each static
// helper runs one whole frame, so a test reads as a list of frames.
class OptionsScreenTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        SetDialogsSuppressed(true);
        ResetShellState();
        ResetGameFlow();
        ResetEngineObjects();
        ResetMapState();
        ResetNotice();
        ResetOptionsScreen();
        Engine().MainCamera.MouseLook = false;
        // The screen gets a pointer to a member of this fixture, so it is set after
        // ResetOptionsScreen, and TearDown resets the screen before the fixture is destroyed.
        SetOptionsModel(&Model);
        std::string pattern = testing::TempDir() + "drask-options-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Root = pattern;
        const fs::path saves = Root / "Sys" / "Saves";
        fs::create_directories(saves);
        // The name floor ties the three files together: the model file, the one entry of the
        // object list and the one object placed in the map. Each temporary stream is closed at the
        // end of its statement, so the files are complete before a frame can read them.
        std::ofstream(saves / "floor.draskobj", std::ios::binary)
            << "floor\r\n\r\n1\r\n" + FloorLine + "\r\n";
        std::ofstream(saves / "ObjList.drasklst", std::ios::binary) << "1\r\nfloor\r\n";
        std::ofstream(saves / "Map1.draskmap", std::ios::binary)
            << "0 20 0 \r\n1\r\nfloor 0 0 0 0 0 0 0 0 0 \r\n";
        Started = fs::current_path();
        fs::current_path(Root);
    }
    void TearDown() override {
        ResetOptionsScreen();
        fs::current_path(Started);
        ResetMapState();
        fs::remove_all(Root);
    }

    // One frame with these keys pressed since the last one (Ctrl held with them when asked), as
    // the shell delivers them; released again afterwards.
    static void Press(std::initializer_list<std::uint8_t> keys, std::uint8_t modifiers = NoModifier) {
        InputState& input = Input();
        for (std::uint8_t key : keys) {
            // KeyState says that the key is down, KeyUnseen marks a fresh press. Only the listed
            // keys are released below, so a key that a test raised by hand stays held, and an
            // empty list simply runs a frame.
            input.KeyState[key] = input.KeyUnseen[key] = true;
            input.KeyPressModifiers[key] = modifiers;
        }
        RunFrame();
        InputFrameRan();
        for (std::uint8_t key : keys)
            input.KeyState[key] = false;
    }
    static void Key(std::uint8_t key) { Press({key}); }
    static void Pad(PadButton button) {
        Input().PadButtons[button] = Input().PadButtonUnseen[button] = true;
        RunFrame();
        InputFrameRan();
        Input().PadButtons[button] = false;
    }
    static void Click(float x, float y) {
        Input().MouseButton = ButtonLeft;
        Input().MouseX = x;
        Input().MouseY = y;
        RunFrame();
        InputFrameRan();
        // The frame may have changed the button itself, so only a value still above ButtonNone is
        // put back; a lower one is left for the next frame to see.
        if (Input().MouseButton > ButtonNone) Input().MouseButton = ButtonNone;
    }
    void StartGame() {
        Click(NewGameRect.Left + NewGameRect.Width / 2, NewGameRect.Top + NewGameRect.Height / 2);
        ASSERT_FALSE(GameFlow().InMenu);
        ASSERT_TRUE(GameFlow().SceneLoaded);
    }
    void OpenScreen() {
        // The options key also closes an open screen, so the screen must be closed here. Clearing
        // the calls lets a test, or a round of a loop, compare only what it caused itself.
        Key(F9);
        ASSERT_TRUE(GameFlow().InOptions);
        Model.Calls.clear();
    }

    FakeModel Model;
    fs::path Root, Started;
};

TEST_F(OptionsScreenTest, F9OpensItFromTheMenuAndEscapeSavesOnceAndGoesBack) {
    Key(F9);
    EXPECT_TRUE(GameFlow().InOptions);
    EXPECT_TRUE(GameFlow().InMenu);
    Key(VkEscape);
    EXPECT_FALSE(GameFlow().InOptions);
    EXPECT_TRUE(GameFlow().InMenu) << "back in the menu it was opened from";
    EXPECT_FALSE(Shell().QuitRequested) << "the Escape that closed the screen is no Escape of the start menu";
    EXPECT_EQ(Model.Calls, std::vector<std::string>{"Save"});
    Key(F9);
    Key(F9);
    EXPECT_FALSE(GameFlow().InOptions) << "the options key closes it too";
    // Two saves, one for each closing; opening the screen has recorded nothing.
    EXPECT_EQ(Model.Calls.size(), 2u);
}

TEST_F(OptionsScreenTest, F9InTheGamePausesItAndEscapeReturnsToIt) {
    Shell().FrameTime = 16;
    StartGame();
    // Settle on the floor first, so only walking could move the viewer.
    for (int i = 0; i < 60; ++i)
        Press({});
    Key(F9);
    ASSERT_TRUE(GameFlow().InOptions);
    const TVector3 before = Engine().MainCamera.Position;
    Input().KeyState['W'] = true; // held across frames: the game would walk
    for (int i = 0; i < 20; ++i)
        Press({});
    Input().KeyState['W'] = false;
    const TVector3 paused = Engine().MainCamera.Position;
    // Exact equality is meant: a paused game may not move the viewer at all, and his height has
    // come to rest in the settling frames above.
    EXPECT_EQ(before.x, paused.x);
    EXPECT_EQ(before.y, paused.y);
    EXPECT_EQ(before.z, paused.z);
    Key(VkEscape);
    EXPECT_FALSE(GameFlow().InOptions);
    EXPECT_FALSE(GameFlow().InMenu) << "back in the game, not in the menu";
    EXPECT_EQ(Model.Calls, std::vector<std::string>{"Save"});
    // This is the counter-check: without it, the equal positions above would also pass in a game
    // where W never walks.
    Input().KeyState['W'] = true;
    for (int i = 0; i < 20; ++i)
        Press({});
    Input().KeyState['W'] = false;
    const TVector3 walked = Engine().MainCamera.Position;
    EXPECT_NE(walked.z, paused.z) << "the same frames walk once the screen is closed";
}

TEST_F(OptionsScreenTest, WithoutAModelTheKeyDoesNothing) {
    SetOptionsModel(nullptr);
    Key(F9);
    EXPECT_FALSE(GameFlow().InOptions);
}

TEST_F(OptionsScreenTest, AFailedSaveIsShownAsANotice) {
    Model.SaveAnswer = "cannot write drask.ini";
    OpenScreen();
    Key(VkEscape);
    EXPECT_EQ(Notice().Text, "cannot write drask.ini");
}

struct KeyCase {
    const char* Name;
    std::vector<std::uint8_t> Keys; // from the first row of the first page
    std::vector<std::string> Calls;
    int Page;
};

TEST_F(OptionsScreenTest, EachKeyReachesItsOperationOfTheModel) {
    // Five Downs among four rows show that the selection stops: it stays on row 3, the reset row,
    // where Right does nothing. Had it gone round, it would stand on row 1 and Right would record
    // "Step 0 1 1". With two pages, Right and Left from page 0 both arrive at page 1, Left by
    // going round.
    const KeyCase cases[] = {
        {"Right steps a toggle", {VkRight}, {"Step 0 0 1"}, 0},
        {"Left steps a choice back", {VkDown, VkLeft}, {"Step 0 1 -1"}, 0},
        {"D steps a slider as Right does", {VkDown, 'S', 'D'}, {"Step 0 2 1"}, 0},
        {"Return flips a toggle", {VkReturn}, {"Step 0 0 1"}, 0},
        {"Return on a choice does nothing", {VkDown, VkReturn}, {}, 0},
        {"Down stops at the last row", {VkDown, VkDown, VkDown, VkDown, VkDown, VkRight}, {}, 0},
        {"Up reaches the page names, where Right turns the page", {VkUp, VkRight}, {}, 1},
        {"Left there turns it back round", {VkUp, VkLeft}, {}, 1},
        {"Tab turns the page to its first row", {VkTab, VkDelete}, {"Clear 1 0"}, 1},
        {"Reset asks, Return answers yes", {VkDown, VkDown, VkDown, VkReturn, VkReturn}, {"Reset 0"}, 0},
        {"Reset asks, Escape answers no", {VkDown, VkDown, VkDown, VkReturn, VkEscape}, {}, 0},
        {"Delete on a row of no keys does nothing", {VkDelete}, {}, 0},
    };
    for (const KeyCase& c : cases) {
        // A round leaves the screen open, and F9 would then close it. The flow is therefore reset
        // to the start menu, and the model is set again after the screen's own reset.
        ResetOptionsScreen();
        SetOptionsModel(&Model);
        ResetGameFlow();
        OpenScreen();
        for (std::uint8_t key : c.Keys)
            Key(key);
        EXPECT_EQ(Model.Calls, c.Calls) << c.Name;
        EXPECT_EQ(OptionsScreen().Page, c.Page) << c.Name;
        EXPECT_TRUE(GameFlow().InOptions) << c.Name << ": still open";
    }
}

TEST_F(OptionsScreenTest, ThePadMovesAsTheKeysDo) {
    OpenScreen();
    Pad(PadDpadDown);
    Pad(PadDpadLeft);
    Pad(PadDpadUp);
    Pad(PadA);
    Pad(PadRightShoulder);
    // Down goes to row 1, where Left steps the choice back; Up returns to row 0, where A flips the
    // toggle. The list is compared before B, because closing the screen would add a Save.
    EXPECT_EQ(Model.Calls, (std::vector<std::string>{"Step 0 1 -1", "Step 0 0 1"}));
    EXPECT_EQ(OptionsScreen().Page, 1);
    Pad(PadB);
    EXPECT_FALSE(GameFlow().InOptions);
}

TEST_F(OptionsScreenTest, ACaptureBindsTheNextKeyWithCtrlOnlyOnARowOfChords) {
    OpenScreen();
    Key(VkTab);
    Key(VkReturn);
    EXPECT_EQ(OptionsScreen().Asking, OptionsAsk::Key);
    Press({VkControl, 'K'}, CtrlModifier);
    Key(VkDown);
    Key(VkReturn);
    Press({VkControl}, CtrlModifier); // a chord's Ctrl alone is not the key
    Press({'S'}, CtrlModifier);
    EXPECT_EQ(Model.Calls, (std::vector<std::string>{"Bind 1 0 17+0", "Bind 1 1 83+1"}))
        << "the plain row takes the Ctrl that went down first, the chord row Ctrl+S";
    EXPECT_EQ(OptionsScreen().Asking, OptionsAsk::Nothing);

    Key(VkReturn);
    Key(VkEscape);
    EXPECT_EQ(OptionsScreen().Asking, OptionsAsk::Nothing);
    EXPECT_TRUE(GameFlow().InOptions) << "Escape cancelled the capture only";
    Key(VkDelete);
    // Two binds and this clear. The clear names row 1, so cancelling also left the selection where
    // it was.
    EXPECT_EQ(Model.Calls.size(), 3u);
    EXPECT_EQ(Model.Calls.back(), "Clear 1 1") << "no key was bound by the cancelled capture";
}

TEST_F(OptionsScreenTest, ACollisionAsksWhichRowKeepsTheKey) {
    for (const bool yes : {true, false}) {
        ResetOptionsScreen();
        SetOptionsModel(&Model);
        ResetGameFlow();
        // With Collides the text becomes the screen's question, and the next Return or Escape
        // reaches the model as ResolveCollision with true or false, instead of starting a capture
        // or closing the screen.
        Model.NextBind.Outcome = BindOutcome::Result::Collides;
        Model.NextBind.Text = "K is jump's too";
        OpenScreen();
        Key(VkTab);
        Key(VkReturn);
        Key('K');
        EXPECT_EQ(OptionsScreen().Asking, OptionsAsk::Collision);
        EXPECT_EQ(OptionsScreen().Question, "K is jump's too");
        Key(VkDown); // no move while it asks
        Key(yes ? VkReturn : VkEscape);
        EXPECT_EQ(Model.Calls,
                  (std::vector<std::string>{"Bind 1 0 75+0", yes ? "Resolve yes" : "Resolve no"}));
        EXPECT_EQ(OptionsScreen().Row, 0);
        EXPECT_TRUE(GameFlow().InOptions);
    }
}

TEST_F(OptionsScreenTest, RefusalsAreShownAsNotices) {
    Model.NextBind.Outcome = BindOutcome::Result::Refused;
    Model.NextBind.Text = "Return is the menu's";
    Model.ClearAnswer = "the last key of menu stays";
    OpenScreen();
    Key(VkTab);
    Key(VkReturn);
    // The first Return starts the capture; this one is the captured key, which the model refuses.
    Key(VkReturn);
    EXPECT_EQ(Notice().Text, "Return is the menu's");
    EXPECT_EQ(OptionsScreen().Asking, OptionsAsk::Nothing);
    Key(VkDelete);
    EXPECT_EQ(Notice().Text, "the last key of menu stays");
}

TEST_F(OptionsScreenTest, ClicksTurnPagesChooseRowsSetSlidersAndFlipToggles) {
    OpenScreen();
    const MenuRect bar = OptionsBarRect(2);
    Click(bar.Left + bar.Width * 0.75f, bar.Top + bar.Height / 2);
    EXPECT_EQ(OptionsScreen().Row, 2);
    const MenuRect fullscreen = OptionsRowRect(0);
    Click(fullscreen.Left + 20, fullscreen.Top + fullscreen.Height / 2);
    EXPECT_EQ(OptionsScreen().Row, 0);
    const MenuRect scale = OptionsRowRect(1);
    Click(scale.Left + 20, scale.Top + scale.Height / 2);
    EXPECT_EQ(OptionsScreen().Row, 1);
    // Three clicks but two calls: a click on a toggle flips it, while one on a choice only selects
    // its row.
    EXPECT_EQ(Model.Calls, (std::vector<std::string>{"SetShare 0 2 0.75", "Step 0 0 1"}));
    const MenuRect keys = OptionsPageRect(1, 2);
    Click(keys.Left + keys.Width / 2, keys.Top + keys.Height / 2);
    EXPECT_EQ(OptionsScreen().Page, 1);
    Click(keys.Left, keys.Top + keys.Height / 2); // on the edge: nothing
    EXPECT_EQ(OptionsScreen().Page, 1);
}

TEST_F(OptionsScreenTest, TheOptionsButtonOpensItOnlyWithItsPicture) {
    const float x = OptionsRect.Left + OptionsRect.Width / 2, y = OptionsRect.Top + OptionsRect.Height / 2;
    Click(x, y);
    EXPECT_FALSE(GameFlow().InOptions) << "no picture, no button";
    // Zero is enough here: the button works as soon as a texture value is set at all, so no real
    // picture has to be loaded.
    Engine().OptionsButtonTexture = 0;
    Click(x, y);
    EXPECT_TRUE(GameFlow().InOptions);
}

} // namespace
