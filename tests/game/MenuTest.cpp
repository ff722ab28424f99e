// Clicks, menu commands, Escape and the fire slots on the flags alone (no window is open: the
// timers and the scene files are not reached, or fail as a missing file would).
#include "game/Clicks.h"
#include "game/Flow.h"
#include "game/Startup.h"
#include "platform/Messages.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"
#include "shell/Shell.h"

#include "MenuPoints.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Platform::SetDialogsSuppressed(true);
        ResetShellState();
        ResetGameFlow();
        ResetFireSlots();
        ResetEngineObjects();
    }
    void Click(int button, float x, float y) {
        Input().MouseButton = button;
        Input().MouseX = x;
        Input().MouseY = y;
        Frame();
    }
    // The click step of a frame of either screen: the press is read, and a button it worked runs.
    static void Frame() { PressMenuButton(ProcessClick(GameFlow().InMenu, !GameFlow().NoGameStarted)); }
    void StartPlaying() {
        GameFlow().NoGameStarted = false;
        GameFlow().SceneLoaded = true;
    }
};

struct ClickCase {
    const char* Name;
    bool GameStarted;
    int Button;
    float X, Y;
    int ButtonAfter;
    bool InMenuAfter;
    bool QuitAfter;
};

// Test names and failures show the case's name, not its raw bytes.
void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.Name;
}

class ClickTable : public MenuTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTable, ActsOnTheButtonUnderThePointer) {
    const ClickCase& c = GetParam();
    if (c.GameStarted) StartPlaying();
    Click(c.Button, c.X, c.Y);
    EXPECT_EQ(Input().MouseButton, c.ButtonAfter) << c.Name;
    EXPECT_EQ(GameFlow().InMenu, c.InMenuAfter) << c.Name;
    EXPECT_EQ(Shell().QuitRequested, c.QuitAfter) << c.Name;
    EXPECT_EQ(GameFlow().NoGameStarted, !c.GameStarted) << c.Name;
}

constexpr MenuPoint ExitCentre = ButtonCentre(MenuButton::Exit),
                    ContinueCentre = ButtonCentre(MenuButton::Continue);
constexpr float ColumnLeft = ExitRect.Left, ColumnRight = ExitRect.Left + ExitRect.Width;
// In the column, in the gap between Continue's rows and New game's.
constexpr float BetweenContinueAndNewGame = (ContinueRect.Top + ContinueRect.Height + NewGameRect.Top) / 2;

INSTANTIATE_TEST_SUITE_P(
    Clicks, ClickTable,
    ::testing::Values(
        ClickCase{"left on Exit quits", false, 1, ExitCentre.X, ExitCentre.Y, 0, true, true},
        ClickCase{"right on Exit quits too", false, 2, ExitCentre.X, ExitCentre.Y, 0, true, true},
        ClickCase{"left on the column's left edge stays pending", false, 1, ColumnLeft, ExitCentre.Y, 1, true,
                  false},
        ClickCase{"left on the column's right edge stays pending", false, 1, ColumnRight, ExitCentre.Y, 1,
                  true, false},
        ClickCase{"left beside the column stays pending", false, 1, 100, ExitCentre.Y, 1, true, false},
        ClickCase{"left between Continue and New game is consumed", false, 1, ExitCentre.X,
                  BetweenContinueAndNewGame, 0, true, false},
        ClickCase{"left on Exit's top edge hits nothing", false, 1, ExitCentre.X, ExitRect.Top, 0, true,
                  false},
        ClickCase{"left on Exit's bottom edge hits nothing", false, 1, ExitCentre.X,
                  ExitRect.Top + ExitRect.Height, 0, true, false},
        ClickCase{"right beside the column is consumed", false, 2, 100, ExitCentre.Y, 0, true, false},
        ClickCase{"middle is consumed", false, 3, ExitCentre.X, ExitCentre.Y, 0, true, false},
        ClickCase{"no press does nothing", false, -1, ExitCentre.X, ExitCentre.Y, -1, true, false},
        ClickCase{"a released button does nothing", false, 0, ExitCentre.X, ExitCentre.Y, 0, true, false},
        ClickCase{"Continue before any game is no button", false, 1, ContinueCentre.X, ContinueCentre.Y, 0,
                  true, false},
        ClickCase{"Continue in the paused menu returns", true, 1, ContinueCentre.X, ContinueCentre.Y, 0,
                  false, false},
        ClickCase{"right on Continue returns", true, 2, ContinueCentre.X, ContinueCentre.Y, 0, false,
                  false}));

// The Options button lies above the column only when its picture was found: without it the
// menu's rows, hits and highlight are the ones above; with it the button is hit by its own
// rectangle and heads the highlight's round.
TEST_F(MenuTest, TheOptionsButtonIsThereOnlyWithItsPicture) {
    const MenuPoint options = ButtonCentre(MenuButton::Options);
    const auto stepDown = [] {
        Input().KeyState[Platform::VkDown] = Input().KeyUnseen[Platform::VkDown] = true;
        StepMenuHighlight();
        Input().KeyState[Platform::VkDown] = Input().KeyUnseen[Platform::VkDown] = false;
    };
    for (const bool picture : {false, true}) {
        ResetGameFlow();
        Engine().OptionsButtonTexture = picture ? 3 : -1;
        EXPECT_EQ(ButtonAt(options.Y, true), picture ? MenuButton::Options : MenuButton::None);
        EXPECT_EQ(ButtonAt(OptionsRect.Top, true), MenuButton::None) << "the top edge is no hit";
        EXPECT_EQ(ButtonAt(ButtonCentre(MenuButton::NewGame).Y, false), MenuButton::NewGame);
        std::vector<MenuButton> round;
        for (int i = 0; i < 6; ++i) {
            stepDown();
            round.push_back(GameFlow().Highlight);
        }
        using B = MenuButton;
        const std::vector<MenuButton> expected =
            picture ? std::vector<MenuButton>{B::Options, B::NewGame, B::Save, B::Load, B::Exit, B::Options}
                    : std::vector<MenuButton>{B::NewGame, B::Save, B::Load, B::Exit, B::NewGame, B::Save};
        EXPECT_EQ(round, expected) << (picture ? "with the picture" : "without it");
    }
}

TEST_F(MenuTest, HoldingTheButtonOutsideTheColumnThenMovingInWorksTheButton) {
    Click(1, 120, ExitCentre.Y);
    EXPECT_FALSE(Shell().QuitRequested);
    Input().MouseX = ExitCentre.X; // no new press
    Frame();
    EXPECT_TRUE(Shell().QuitRequested);
    EXPECT_EQ(Input().MouseButton, 0);
}

TEST_F(MenuTest, SaveOnlySetsTheHudText) {
    Engine().HudFont.Text = "before";
    Click(1, ButtonCentre(MenuButton::Save).X, ButtonCentre(MenuButton::Save).Y);
    EXPECT_EQ(Engine().HudFont.Text, "OK");
    EXPECT_TRUE(GameFlow().InMenu);
    EXPECT_TRUE(GameFlow().NoGameStarted);
    EXPECT_FALSE(GameFlow().SceneLoaded);
    EXPECT_EQ(Input().MouseButton, 0);
}

// Continue and Exit are the button's own work (PressMenuButton), not commands: asked as commands
// they neither leave the menu nor quit.
TEST_F(MenuTest, ButtonsThatAreNoCommandDoNothingAsOne) {
    Engine().HudFont.Text = "before";
    GameFlow().NoGameStarted = false;
    for (MenuButton button : {MenuButton::None, MenuButton::Continue, MenuButton::Exit})
        ExecuteMenuCommand(button);
    EXPECT_EQ(Engine().HudFont.Text, "before");
    EXPECT_TRUE(GameFlow().InMenu);
    EXPECT_FALSE(Shell().QuitRequested);
    ExecuteMenuCommand(MenuButton::Save);
    EXPECT_EQ(Engine().HudFont.Text, "OK") << "the command of Save";
}

TEST_F(MenuTest, ASceneThatCannotBeReadKeepsTheMenuAndTheCamera) {
    // The test's working folder holds no scene files.
    Engine().MainCamera.Position = {1, 2, 3};
    for (const MenuButton button : {MenuButton::NewGame, MenuButton::Load}) {
        Click(1, ButtonCentre(button).X, ButtonCentre(button).Y);
        EXPECT_TRUE(GameFlow().InMenu);
        EXPECT_TRUE(GameFlow().NoGameStarted);
        EXPECT_FALSE(GameFlow().SceneLoaded);
        EXPECT_EQ(Engine().MainCamera.Position.y, 2);
        EXPECT_EQ(Input().MouseButton, 0);
    }
}

TEST_F(MenuTest, EscapeQuitsBeforeAnyGameAndTogglesAfterward) {
    Input().KeyState[27] = true;
    HandleEscape();
    EXPECT_TRUE(Shell().QuitRequested);
    EXPECT_FALSE(Input().KeyState[27]);

    ResetShellState();
    StartPlaying();
    GameFlow().InMenu = false;
    Input().KeyState[27] = true;
    HandleEscape();
    EXPECT_TRUE(GameFlow().InMenu);
    // Held: the key was cleared, so the next frame does not toggle back.
    HandleEscape();
    EXPECT_TRUE(GameFlow().InMenu);
    Input().KeyState[27] = true;
    HandleEscape();
    EXPECT_FALSE(GameFlow().InMenu);
    EXPECT_FALSE(Shell().QuitRequested);
}

TEST_F(MenuTest, EscapeTappedBetweenTwoFramesTogglesTheMenuOnce) {
    StartPlaying();
    GameFlow().InMenu = false;
    auto tap = [] {
        EngineWindowProc(0, Platform::MsgKeyDown, Platform::VkEscape, 0);
        EngineWindowProc(0, Platform::MsgKeyUp, Platform::VkEscape, 0);
    };
    // Each frame reads Escape (the game frame and the menu frame both do), then the loop marks it.
    auto frame = [] {
        HandleEscape();
        InputFrameRan();
    };
    tap();
    tap(); // twice before a frame still counts once
    frame();
    EXPECT_TRUE(GameFlow().InMenu);
    frame();
    frame();
    EXPECT_TRUE(GameFlow().InMenu) << "the tap acted once";
    tap();
    frame();
    EXPECT_FALSE(GameFlow().InMenu) << "the next tap toggles back";
    EXPECT_FALSE(Shell().QuitRequested);
}

TEST_F(MenuTest, WithoutAChosenSlotALeftClickInTheGameTakesNoShotAndStaysPending) {
    StartPlaying();
    GameFlow().InMenu = false;
    FireSlots().SlotAmmo.fill(5);
    Click(1, ExitCentre.X, ExitCentre.Y);
    EXPECT_EQ(Input().MouseButton, 1);
    EXPECT_EQ(FireSlots().SlotState, 1);
    EXPECT_EQ(FireSlots().SlotAmmo[0], 5);
    EXPECT_FALSE(Shell().QuitRequested); // the menu's buttons are not there in the game
}

TEST_F(MenuTest, ASlotFiresOnceAndThenStaysFired) {
    StartPlaying();
    GameFlow().InMenu = false;
    FireSlots().CurrentSlot = 3;
    FireSlots().SlotAmmo[3] = 2;
    FireSlots().SlotDelay[3] = 50;
    Click(1, 400, 300);
    EXPECT_EQ(FireSlots().SlotAmmo[3], 1);
    EXPECT_EQ(FireSlots().SlotState, 2);
    EXPECT_EQ(Input().MouseButton, 0); // one shot per press
    // Nothing makes the slot ready again: the next press takes no round and stays pending.
    Click(1, 400, 300);
    EXPECT_EQ(FireSlots().SlotAmmo[3], 1);
    EXPECT_EQ(Input().MouseButton, 1);
}

TEST_F(MenuTest, AnAutomaticSlotKeepsThePressPendingAndAnEmptySlotTakesNoShot) {
    StartPlaying();
    GameFlow().InMenu = false;
    FireSlots().CurrentSlot = 9;
    FireSlots().SlotAmmo[9] = 1;
    FireSlots().SlotAuto[9] = true;
    Click(1, 400, 300);
    EXPECT_EQ(FireSlots().SlotAmmo[9], 0);
    EXPECT_EQ(Input().MouseButton, 1);

    ResetGameFlow();
    ResetFireSlots();
    StartPlaying();
    GameFlow().InMenu = false;
    FireSlots().CurrentSlot = 2;
    EXPECT_FALSE(TakeRound());
    Click(1, 400, 300);
    EXPECT_EQ(FireSlots().SlotState, 1);
    EXPECT_EQ(Input().MouseButton, 1);
}

} // namespace
