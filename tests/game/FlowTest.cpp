// The game flow through its frame hook: which screen and mode each key and button leads to, and
// that every scene load or reload is recorded once, so a save names the scene really loaded.
// Runs whole frames in a real context, in a small game folder of its own.
#include "game/Flow.h"
#include "editor/Editor.h"
#include "editor/MapText.h"

#include "game/LoadProgress.h"
#include "game/Notice.h"
#include "game/SaveGame.h"
#include "game/Startup.h"
#include "map/Map.h"
#include "map/SceneIdentity.h"
#include "render/BlendModes.h"
#include "render/ScreenText.h"
#include "shell/Shell.h"

#include "GLFixture.h"
#include "MenuPoints.h"
#include "controls/KeyBindings.h"
#include "platform/Messages.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A 100 x 100 floor at height 0, facing up.
const std::string FloorLine = "-50 0 -50 50 0 -50 50 0 50 -50 0 50 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
                              "0 0 0 0 0 0 0 0 0 0 0 1 1 0 1 1 0 0 2 0 0 0 0 0 0 ";
// The six numbers that follow a placement's name and offset. The trailing space belongs to the
// line format these tests write, so pieces can be joined without adding separators.
const std::string Zeros6 = "0 0 0 0 0 0 ";

// What a table row can ask of Do. The order is that of the names in ActName, and Close has to stay
// last because the check there takes the number of acts from it.
enum class Act { NewGame, Load, Continue, Save, Escape, F2, F5, BreakMap, E, Edit, Exit, Close };

const char* ActName(Act act) {
    static const char* const Names[] = {"New game",      "Load", "Continue", "Save", "Escape", "F2", "F5",
                                        "break the map", "E",    "an edit",  "Exit", "close"};
    // Catches a name missing or left over, but not two names in the wrong order: those would only
    // mislabel the trace of a failed row.
    static_assert(sizeof Names / sizeof Names[0] == static_cast<int>(Act::Close) + 1, "a name per act");
    return Names[static_cast<int>(act)];
}

// Each test gets a temporary root with the game in "game" below it, so saves and recovered edits
// can go beside the game folder and be told apart from it.
class Flow : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        Platform::SetDialogsSuppressed(true);
        // The flow, editor, saves and notices live in global state that outlasts a test, so each
        // test starts by resetting them; otherwise a mode or unsaved edit from the test before
        // would change what a key does.
        ResetShellState();
        ResetGameFlow();
        ResetEngineObjects();
        ResetEditor();
        ResetPlayerState();
        ResetMapState();
        ResetNotice();
        ResetSaves();
        ResetLoadProgress();
        // The test's pointer is its own: mouse look would move the shared display's pointer.
        Engine().MainCamera.MouseLook = false;
        std::string pattern = testing::TempDir() + "drask-flow-XXXXXX";
        // mkdtemp writes the unique name over the X's in the string itself, so the pattern has to
        // be a writable copy, and it holds the real path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Root = pattern;
        fs::create_directories(Root / "game" / "Sys" / "Saves");
        WriteScene("floor 0 0 0 ");
        // Remembered before the change of folder, for TearDown to go back to. The scene files are
        // found relative to the working directory, while Write goes through Root and so needs Root
        // to be absolute.
        Started = fs::current_path();
        fs::current_path(Root / "game");
    }
    void TearDown() override {
        // Leaves the game folder before it is removed, so the process does not stay in a deleted
        // directory and the next test can still read its current path.
        fs::current_path(Started);
        ResetLoadProgress();
        ResetMapState();
        ResetSaves();
        fs::remove_all(Root);
    }

    // The map places one floor at `placement` (name and offset); the start point is 20 up.
    void WriteScene(const std::string& placement) {
        // The files agree by name: the map places "floor", the list names it and floor.draskobj
        // holds it. A placement name outside the list gives the broken map that BreakMap needs.
        Write("floor.draskobj", "floor\r\n\r\n1\r\n" + FloorLine + "\r\n");
        Write("ObjList.drasklst", "1\r\nfloor\r\n");
        Write("Map1.draskmap", "0 20 0 \r\n1\r\n" + placement + Zeros6 + "\r\n");
    }
    void Write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next frame reads it. Binary mode keeps the \r\n endings as written.
        std::ofstream(Root / "game" / "Sys" / "Saves" / name, std::ios::binary) << text;
    }

    // One frame of the main loop with this input, then the keys and button released again.
    static void FrameWith(std::uint8_t key, std::int32_t button, MenuPoint at = {}) {
        // Key 0 and ButtonNone stand for no key and no button. The pointer is moved only for a
        // click, so a key's frame leaves it where it was.
        InputState& input = Input();
        if (key != 0) input.KeyState[key] = true;
        if (button != ButtonNone) {
            input.MouseButton = button;
            input.MouseX = at.X;
            input.MouseY = at.Y;
        }
        RunFrame();
        // Runs after the frame and before the release by hand below, so the frame sees the key or
        // button as held.
        InputFrameRan();
        if (key != 0) input.KeyState[key] = false;
        // Releases only a button that is still down; a value at or below ButtonNone left by the
        // frame is not overwritten.
        if (input.MouseButton > ButtonNone) input.MouseButton = ButtonNone;
    }
    // Turns an act into the input a player would give, one frame for each key or menu click.
    // BreakMap, Edit and Close run no frame: they change the files, the editor or the quit request
    // directly.
    void Do(Act act) {
        switch (act) {
        case Act::NewGame:
            return FrameWith(0, ButtonLeft, ButtonCentre(MenuButton::NewGame));
        case Act::Load:
            return FrameWith(0, ButtonLeft, ButtonCentre(MenuButton::Load));
        case Act::Continue:
            return FrameWith(0, ButtonLeft, ButtonCentre(MenuButton::Continue));
        case Act::Save:
            return FrameWith(0, ButtonLeft, ButtonCentre(MenuButton::Save));
        case Act::Escape:
            return FrameWith(Platform::VkEscape, ButtonNone);
        case Act::F2:
            // The key comes from the default bindings, so the test follows a changed default. The
            // action needs at least one binding, since front() on an empty list is undefined.
            return FrameWith(DefaultKeyBindings()[Action::Fly].front().Key, ButtonNone);
        case Act::F5:
            return FrameWith(DefaultKeyBindings()[Action::Reload].front().Key, ButtonNone);
        case Act::BreakMap:
            // The object list still names only "floor", so a placement called "nothing" has no
            // model. The running game notices this only at the next load.
            return WriteScene("nothing 0 0 0 ");
        case Act::E:
            return FrameWith('E', ButtonNone);
        case Act::Edit: {
            // Ctrl+Right on the one placement, as edit mode's keys do it.
            Editor().Selection = {0};
            const EditResult moved = EditAct(EditAction::MoveRight, EditView{});
            EXPECT_EQ(moved.Kind, EditKind::Done);
            EXPECT_EQ(moved.Text.rfind("Moved", 0), 0u) << moved.Text;
            return;
        }
        case Act::Exit:
            return FrameWith(0, ButtonLeft, ButtonCentre(MenuButton::Exit));
        case Act::Close: {
            // The window's close button or Alt+F4, answered as the engine's hook answers it.
            EngineHooks hooks;
            // The close request goes through the same guard as the menu's Exit, so the first close
            // with unsaved edits only warns and a second one is let through.
            hooks.MayClose = [] { return MayDiscardEdits(DiscardStep::Quit); };
            SetEngineHooks(hooks);
            EngineWindowProc(0, Platform::MsgClose, 0, 0);
            Platform::WindowMessage message;
            // Empties the queue, so no message stays for a later test. Only a quit message becomes
            // a quit request, which the tables read back as QuitRequested.
            while (Platform::PeekMessage(message))
                if (message.Id == Platform::MsgQuit) RequestQuit();
            // Takes the hook out again, so it answers only the close message sent here.
            SetEngineHooks(EngineHooks{});
            return;
        }
        }
    }

    fs::path Root, Started;
};

// One row: the acts in order, then the state expected after the last of them. Nothing is checked
// in between, so a row covers a middle state only if a shorter row ends there.
struct ModeCase {
    const char* Name;
    std::vector<Act> Acts;
    bool InMenu, NoGameStarted;
    PlayMode Mode;
    std::uint32_t ScenesLoaded;
    bool Quit = false;
};

// GoogleTest finds this by argument lookup and prints the row's name; without it a failure would
// show the struct as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.Name;
}

class ModeTable : public Flow, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTable, EachKeyAndButtonLeadsToItsModeAndEveryLoadIsRecordedOnce) {
    const ModeCase& c = GetParam();
    std::string done;
    for (Act act : c.Acts) {
        Do(act);
        // Collects the acts as "New game, Escape, F2", so a failed check shows the path that led
        // to the state.
        done += std::string(done.empty() ? "" : ", ") + ActName(act);
    }
    const GameFlowState& flow = GameFlow();
    EXPECT_EQ(flow.InMenu, c.InMenu) << done;
    EXPECT_EQ(flow.NoGameStarted, c.NoGameStarted) << done;
    EXPECT_EQ(flow.Mode, c.Mode) << done;
    // Counts successful loads only: New game, Escape, New game gives 2, while New game, a broken
    // map and F5 stays at 1 because the failed reload leaves the running scene in place.
    EXPECT_EQ(flow.ScenesLoaded, c.ScenesLoaded) << done;
    // Follows from the count: no scene is loaded exactly while the count is still 0, as with a
    // broken map at the start menu.
    EXPECT_EQ(flow.SceneLoaded, c.ScenesLoaded > 0) << done;
    EXPECT_EQ(Shell().QuitRequested, c.Quit) << done;
}

using A = Act;
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTable,
    ::testing::Values(
        ModeCase{"New game starts the game", {A::NewGame}, false, false, PlayMode::Walk, 1},
        ModeCase{"Load starts a game as New game does", {A::Load}, false, false, PlayMode::Walk, 1},
        ModeCase{"Escape after Load shows the menu with Continue",
                 {A::Load, A::Escape},
                 true,
                 false,
                 PlayMode::Walk,
                 1},
        ModeCase{
            "Escape in the game shows the menu", {A::NewGame, A::Escape}, true, false, PlayMode::Walk, 1},
        ModeCase{"Continue goes back", {A::NewGame, A::Escape, A::Continue}, false, false, PlayMode::Walk, 1},
        ModeCase{"Escape in the paused menu goes back",
                 {A::NewGame, A::Escape, A::Escape},
                 false,
                 false,
                 PlayMode::Walk,
                 1},
        ModeCase{"New game from the paused menu loads again",
                 {A::NewGame, A::Escape, A::NewGame},
                 false,
                 false,
                 PlayMode::Walk,
                 2},
        ModeCase{"Save changes no mode", {A::NewGame, A::Escape, A::Save}, true, false, PlayMode::Walk, 1},
        ModeCase{"F2 flies", {A::NewGame, A::F2}, false, false, PlayMode::Fly, 1},
        ModeCase{"F2 again walks", {A::NewGame, A::F2, A::F2}, false, false, PlayMode::Walk, 1},
        ModeCase{
            "F2 in the menu does nothing", {A::NewGame, A::Escape, A::F2}, true, false, PlayMode::Walk, 1},
        ModeCase{"F5 reloads in the game", {A::NewGame, A::F5}, false, false, PlayMode::Walk, 2},
        ModeCase{"F5 while flying keeps flying", {A::NewGame, A::F2, A::F5}, false, false, PlayMode::Fly, 2},
        ModeCase{
            "F5 in the menu does nothing", {A::NewGame, A::Escape, A::F5}, true, false, PlayMode::Walk, 1},
        ModeCase{
            "a broken map keeps the start menu", {A::BreakMap, A::NewGame}, true, true, PlayMode::Walk, 0},
        ModeCase{"F5 on a broken map keeps the game",
                 {A::NewGame, A::BreakMap, A::F5},
                 false,
                 false,
                 PlayMode::Walk,
                 1},
        ModeCase{"Escape before any game quits", {A::Escape}, true, true, PlayMode::Walk, 0, true},
        ModeCase{"E edits", {A::NewGame, A::E}, false, false, PlayMode::Edit, 1},
        ModeCase{"E again walks", {A::NewGame, A::E, A::E}, false, false, PlayMode::Walk, 1},
        ModeCase{"E from flying edits, and walks after",
                 {A::NewGame, A::F2, A::E, A::E},
                 false,
                 false,
                 PlayMode::Walk,
                 1},
        ModeCase{"F2 leaves edit mode alone", {A::NewGame, A::E, A::F2}, false, false, PlayMode::Edit, 1},
        ModeCase{"E in the menu does nothing", {A::NewGame, A::Escape, A::E}, true, false, PlayMode::Walk, 1},
        ModeCase{"F5 without edits reloads in edit mode",
                 {A::NewGame, A::E, A::F5},
                 false,
                 false,
                 PlayMode::Edit,
                 2}));

// Like ModeCase, with the unsaved state added. ScenesLoaded tells a warning from a reload: New
// game counts 1, and a second load counts only if the guard let it through.
struct GuardCase {
    const char* Name;
    std::vector<Act> Acts;
    std::uint32_t ScenesLoaded;
    PlayMode Mode;
    bool InMenu, Unsaved, Quit;
};

void PrintTo(const GuardCase& c, std::ostream* out) {
    *out << c.Name;
}

class UnsavedEdits : public Flow, public ::testing::WithParamInterface<GuardCase> {};

// Each step that would drop unsaved edits only warns the first time and goes ahead when asked
// for again; an edit in between warns again.
TEST_P(UnsavedEdits, AreDroppedOnlyWhenTheStepIsAskedForTwice) {
    const GuardCase& c = GetParam();
    std::string done;
    // Acts run without a reset in between, since the guard has to remember from one act to the
    // next that it has already warned.
    for (Act act : c.Acts) {
        Do(act);
        done += std::string(done.empty() ? "" : ", ") + ActName(act);
    }
    EXPECT_EQ(GameFlow().ScenesLoaded, c.ScenesLoaded) << done;
    EXPECT_EQ(GameFlow().Mode, c.Mode) << done;
    EXPECT_EQ(GameFlow().InMenu, c.InMenu) << done;
    // Only a load drops the edits. Leaving edit mode keeps them, and so does quitting: after Exit
    // twice both Unsaved and Quit are true.
    EXPECT_EQ(EditUnsaved(), c.Unsaved) << done;
    EXPECT_EQ(Shell().QuitRequested, c.Quit) << done;
}

// Edit, F5, Edit, F5 shows how a warning lapses: the first F5 warns, the second edit makes that
// warning stale, and the next F5 warns again, so the count stays at 1. With the two F5 in a row
// the second one reloads, the count is 2 and nothing is unsaved. The mode stays Edit across a load
// in these rows.
INSTANTIATE_TEST_SUITE_P(
    Steps, UnsavedEdits,
    ::testing::Values(
        GuardCase{"F5 once warns", {A::NewGame, A::E, A::Edit, A::F5}, 1, PlayMode::Edit, false, true, false},
        GuardCase{"F5 twice reloads",
                  {A::NewGame, A::E, A::Edit, A::F5, A::F5},
                  2,
                  PlayMode::Edit,
                  false,
                  false,
                  false},
        GuardCase{"an edit between asks again",
                  {A::NewGame, A::E, A::Edit, A::F5, A::Edit, A::F5},
                  1,
                  PlayMode::Edit,
                  false,
                  true,
                  false},
        GuardCase{"E once stays in edit mode",
                  {A::NewGame, A::E, A::Edit, A::E},
                  1,
                  PlayMode::Edit,
                  false,
                  true,
                  false},
        GuardCase{"E twice walks, the edits kept unsaved",
                  {A::NewGame, A::E, A::Edit, A::E, A::E},
                  1,
                  PlayMode::Walk,
                  false,
                  true,
                  false},
        GuardCase{"New game once stays in the menu",
                  {A::NewGame, A::E, A::Edit, A::Escape, A::NewGame},
                  1,
                  PlayMode::Edit,
                  true,
                  true,
                  false},
        GuardCase{"New game twice loads",
                  {A::NewGame, A::E, A::Edit, A::Escape, A::NewGame, A::NewGame},
                  2,
                  PlayMode::Edit,
                  false,
                  false,
                  false},
        GuardCase{"Load twice loads",
                  {A::NewGame, A::E, A::Edit, A::Escape, A::Load, A::Load},
                  2,
                  PlayMode::Edit,
                  false,
                  false,
                  false},
        GuardCase{"Exit once stays",
                  {A::NewGame, A::E, A::Edit, A::Escape, A::Exit},
                  1,
                  PlayMode::Edit,
                  true,
                  true,
                  false},
        GuardCase{"Exit twice quits",
                  {A::NewGame, A::E, A::Edit, A::Escape, A::Exit, A::Exit},
                  1,
                  PlayMode::Edit,
                  true,
                  true,
                  true},
        GuardCase{
            "close once stays", {A::NewGame, A::E, A::Edit, A::Close}, 1, PlayMode::Edit, false, true, false},
        GuardCase{"close twice quits",
                  {A::NewGame, A::E, A::Edit, A::Close, A::Close},
                  1,
                  PlayMode::Edit,
                  false,
                  true,
                  true},
        GuardCase{"after Load, Escape brings the menu and keeps the edits",
                  {A::Load, A::E, A::Edit, A::Escape},
                  1,
                  PlayMode::Edit,
                  true,
                  true,
                  false},
        GuardCase{"Load once stays in the menu",
                  {A::NewGame, A::E, A::Edit, A::Escape, A::Load},
                  1,
                  PlayMode::Edit,
                  true,
                  true,
                  false},
        GuardCase{"without edits Exit quits at once",
                  {A::NewGame, A::Escape, A::Exit},
                  1,
                  PlayMode::Walk,
                  true,
                  false,
                  true},
        GuardCase{"without edits close quits at once",
                  {A::NewGame, A::Close},
                  1,
                  PlayMode::Walk,
                  false,
                  false,
                  true},
        GuardCase{"without edits New game loads at once",
                  {A::NewGame, A::E, A::Escape, A::NewGame},
                  2,
                  PlayMode::Edit,
                  false,
                  false,
                  false},
        GuardCase{"without edits Load loads at once",
                  {A::NewGame, A::Escape, A::Load},
                  2,
                  PlayMode::Walk,
                  false,
                  false,
                  false},
        GuardCase{"without edits E walks at once",
                  {A::NewGame, A::E, A::E},
                  1,
                  PlayMode::Walk,
                  false,
                  false,
                  false},
        GuardCase{"without edits F5 reloads at once",
                  {A::NewGame, A::E, A::F5},
                  2,
                  PlayMode::Edit,
                  false,
                  false,
                  false}));

TEST_F(Flow, TheWindowSystemsCloseAsksTheSameWay) {
    Do(Act::NewGame);
    Do(Act::E);
    Do(Act::Edit);
    // The call itself changes state: the first one refuses and counts as the warning, so the same
    // question asked again with no edit between is answered with yes.
    EXPECT_FALSE(MayDiscardEdits(DiscardStep::Quit));
    EXPECT_TRUE(MayDiscardEdits(DiscardStep::Quit));
}

// The player's data home of these tests: a folder of the test's own.
class Recovery : public Flow {
  protected:
    void SetUp() override {
        // Has to come first, because it creates Root, which the data folder below is built from.
        Flow::SetUp();
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        OldDataHome = old ? old : "";
        // Kept apart from the value, so that a variable that was not set is removed again
        // afterwards and not left behind as an empty one.
        HadDataHome = old != nullptr;
        setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so it is put back before the folder it
        // points to is deleted.
        if (HadDataHome)
            setenv("XDG_DATA_HOME", OldDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        Flow::TearDown();
    }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        // A file that cannot be opened reads as an empty string, so a missing file fails a
        // comparison with expected text and does not throw.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string OldDataHome;
    bool HadDataHome = false;
};

// A session that ends from outside keeps the unsaved edits outside the game folder; the next edit
// mode on the map offers them, Ctrl+R brings them back, and a save then writes what a save would
// have written before the session ended.
TEST_F(Recovery, EditsKeptAtTheEndOfASessionComeBackWhole) {
    const fs::path map = Root / "game" / "Sys" / "Saves" / "Map1.draskmap";
    const std::string onDisk = Read(map);
    Do(Act::NewGame);
    Do(Act::E);
    Do(Act::Edit);
    // Taken before the session ends, as the reference for both later files: the recovery copy and
    // the map saved after recovering have to match it byte for byte.
    const std::string wouldSave = FormatMapText(Editor().Map, Editor().History.Current);
    // If the edit changed nothing in the text, the comparisons below could not tell the kept edits
    // from the untouched map, so the test stops here.
    ASSERT_NE(wouldSave, onDisk);
    EndSession();
    // Copied out, since the editor is reset below and the file's removal is checked after that.
    const fs::path kept = Editor().RecoveryPath;
    EXPECT_EQ(kept.parent_path(), Root / "data" / "drask" / "recovery");
    EXPECT_EQ(Read(kept), wouldSave);
    EXPECT_EQ(Read(map), onDisk) << "the game folder is not touched";

    // The next session.
    ResetEditor();
    ResetGameFlow();
    ResetNotice();
    Do(Act::NewGame);
    // Loading the map does not apply the kept edits by itself; they come back only through Recover
    // below.
    EXPECT_FALSE(EditUnsaved());
    Do(Act::E);
    EXPECT_NE(Notice().Text.find("Ctrl+R brings them back"), std::string::npos) << Notice().Text;
    EXPECT_EQ(EditAct(EditAction::Recover, EditView{}).Text.rfind("Recovered", 0), 0u);
    // Recovered edits are in the editor only, so they count as unsaved until the save writes them
    // into the map and removes the recovery file.
    EXPECT_TRUE(EditUnsaved());
    EXPECT_EQ(EditAct(EditAction::Save, EditView{}).Text.rfind("Saved", 0), 0u);
    EXPECT_EQ(Read(map), wouldSave);
    EXPECT_FALSE(fs::exists(kept)) << "saved: nothing left to recover";
    // The first E leaves edit mode, without a warning because all is saved, and the second enters
    // it again, which is when an offer would appear.
    Do(Act::E);
    Do(Act::E);
    EXPECT_EQ(Notice().Text, "Edit mode on") << "no offer once saved";
}

// Insert aimed at the side of an object puts the new model outside it, on the grid, standing
// where the object stands; aimed at a floor it stands on the floor.
TEST_F(Flow, InsertAgainstAFacePlacesTheModelOutsideItOnTheGrid) {
    // A box 8 units a side at (0, 0, -40): its sides across z (at z = -32 facing +z, at z = -40
    // facing -z) and its top. A quad's corners are written second, third, first, fourth of the
    // loop round it.
    const std::string rest =
        "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 1 1 0 1 1 0 0 2 0 0 0 0 0 0 ";
    // The box spans 0 to 8 on each axis from its own origin, so placed at z = -40 it reaches to z
    // = -32. That corner origin is why the expected positions differ from the points hit.
    Write("box.draskobj", "box\r\n\r\n3\r\n0 8 8 8 8 8 0 0 8 8 0 8 " + rest + "\r\n8 0 0 8 8 0 0 0 0 0 8 0 " +
                              rest + "\r\n8 8 0 8 8 8 0 8 0 0 8 8 " + rest + "\r\n");
    Write("ObjList.drasklst", "2\r\nfloor\r\nbox\r\n");
    Write("Map1.draskmap", "0 20 0 \r\n2\r\nfloor 0 0 0 " + Zeros6 + "\r\nbox 0 0 -40 " + Zeros6 + "\r\n");
    Do(Act::NewGame);
    Do(Act::E);
    ASSERT_TRUE(Editor().Ready) << Editor().NotReady;
    // The palette follows the order of the object list, counted from 0, so 1 is the box and it is
    // inserted against its own kind.
    Editor().Palette = 1;
    // Facing the far side, the ray hits z = -40, and the new box needs its origin at -48 to end
    // there. For the top, a 45 degree ray from y = 20 falls 12 to y = 8 and reaches z = -34, which
    // goes to the grid at -32. For the floor, 60 degrees from y = 20 travels 20 / tan 60, about
    // 11.5, and z = -11.5 goes to -8.
    const struct {
        const char* Name;
        TVector3 Eye;
        float Yaw, Pitch;
        TVector3 Expected;
    } cases[] = {
        {"the face towards +z", {3, 3.9f, 0}, 0, 0, {0, 0, -32}},
        {"the face towards -z", {3, 3.9f, -80}, 180, 0, {0, 0, -48}},
        {"the top", {3, 20, -22}, 0, 45, {0, 8, -32}},
        {"the floor", {3, 20, 0}, 0, 60, {0, 0, -8}},
    };
    for (const auto& c : cases) {
        EditView view;
        view.Eye = view.Centre = c.Eye;
        view.Yaw = c.Yaw;
        view.Pitch = c.Pitch;
        const TVector3 at = GhostPosition(view);
        // Compared exactly: positions on this grid are whole numbers that a float holds without
        // rounding, so any difference means the snapping was missed.
        EXPECT_EQ(at.x, c.Expected.x) << c.Name;
        EXPECT_EQ(at.y, c.Expected.y) << c.Name;
        EXPECT_EQ(at.z, c.Expected.z) << c.Name;
    }
}

// Edit mode's click, wheel and keys through whole frames: Shift adds to the selection, and what
// the editor used is consumed through the shell's requests, so no later frame acts on it again.
TEST_F(Flow, EditModesClickWheelAndKeysActOnceWithShiftAddingToTheSelection) {
    // The pad has the floor's shape under another name and is not placed in the map, so it can
    // turn up only through the palette.
    Write("pad.draskobj", "pad\r\n\r\n1\r\n" + FloorLine + "\r\n");
    Write("ObjList.drasklst", "2\r\nfloor\r\npad\r\n");
    // Each floor reaches 50 units from its centre, so those at x = 0 and x = 200 leave a gap and a
    // click above one cannot hit the other.
    Write("Map1.draskmap", "0 20 0 \r\n2\r\nfloor 0 0 0 " + Zeros6 + "\r\nfloor 200 0 0 " + Zeros6 + "\r\n");
    Do(Act::NewGame);
    Do(Act::E);
    ASSERT_TRUE(Editor().Ready) << Editor().NotReady;
    InputState& input = Input();
    // A frame with the camera above the floor at `x`, looking down, and a left click.
    const auto clickAt = [&input](float x, bool shift) {
        TCamera& camera = Engine().MainCamera;
        camera.Position = {x, 20, 0};
        camera.Yaw = 0;
        // Nearly straight down: from 20 up the ray lands about 0.35 in front of the camera, well
        // inside the floor below it.
        camera.Pitch = 89;
        // Set for this frame and cleared after it, so one click's Shift cannot reach the next.
        input.KeyState[Platform::VkShift] = shift;
        input.MouseButton = ButtonLeft;
        RunFrame();
        InputFrameRan();
        input.KeyState[Platform::VkShift] = false;
        input.MouseButton = ButtonNone;
    };
    // The three clicks build on each other: {0}, then {0, 1} with Shift, then {1} alone. The last
    // one hits a placement that is already selected and still drops the other.
    clickAt(0, false);
    EXPECT_EQ(Editor().Selection, TSelection{0});
    EXPECT_EQ(Notice().Text, "Selected floor at 0 0 0");
    clickAt(200, true);
    EXPECT_EQ(Editor().Selection, (TSelection{0, 1})) << "Shift adds";
    clickAt(200, false);
    EXPECT_EQ(Editor().Selection, TSelection{1}) << "a plain click selects anew";

    input.WheelNotches = -1;
    RunFrame();
    // Checked before InputFrameRan is called, so the zero comes from the frame that used the notch
    // and not from the clearing after it.
    EXPECT_EQ(input.WheelNotches, 0) << "the notch is consumed in the frame that used it";
    EXPECT_EQ(Editor().Palette, 1);
    EXPECT_EQ(Notice().Text, "Palette: pad");
    InputFrameRan();

    input.KeyState['G'] = input.KeyState[Platform::VkControl] = true;
    // The modifiers are stored with the key-down itself, so both the held Control and the press's
    // own record are set here, as a real Ctrl+G would leave them.
    input.KeyPressModifiers['G'] = CtrlModifier;
    RunFrame();
    EXPECT_FALSE(input.KeyState['G']) << "the key-down is consumed";
    EXPECT_EQ(Notice().Text, "Grid 16");
    // A second frame with Control still held and no InputFrameRan between. If the first had left
    // the key-down in place, this one would step the grid again and the index would be 2 above the
    // default.
    RunFrame();
    EXPECT_EQ(Notice().Text, "Grid 16") << "one step for one key-down";
    EXPECT_EQ(Editor().GridIndex, DefaultGridIndex + 1);
    InputFrameRan();
    input.KeyState[Platform::VkControl] = false;
}

// Where an edit's notice goes is its kind's choice alone: any wording reaches its channel, also
// wording that looks like another kind's.
TEST(EditNotices, GoWhereTheirKindSaysWhateverTheirWords) {
    // The texts are crossed with the kinds on purpose: a failure starts with "Selected" and a
    // success with "Not saved", so a choice made from the words would put them in the wrong
    // channel.
    const struct {
        EditKind Kind;
        const char* Text;
        std::uint32_t Duration;
        bool Logged; // on standard error too
    } cases[] = {
        {EditKind::Failed, "The map stayed as it was on disk", ErrorNoticeMs, true},
        {EditKind::Failed, "Selected no placement: the map is read-only", ErrorNoticeMs, true},
        {EditKind::Refused, "Cannot undo: nothing to undo", ShortNoticeMs, false},
        {EditKind::Refused, "Not selected: nothing there", ShortNoticeMs, false},
        {EditKind::Done, "Not saved anywhere but Map1, as asked", ShortNoticeMs, false},
        {EditKind::Done, "Edit mode cannot wait: moved", ShortNoticeMs, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        ResetNotice();
        // Capturing starts just before the call and ends just after it, so the log holds this
        // result's output alone and can be compared whole.
        testing::internal::CaptureStderr();
        ShowEditResult(EditResult{c.Kind, c.Text});
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Notice().Text, c.Text);
        EXPECT_EQ(Notice().Duration, c.Duration);
        EXPECT_EQ(logged, c.Logged ? std::string(c.Text) + "\n" : std::string());
    }
    ResetNotice();
    // An earlier notice is needed here: after a reset alone, a line left alone and one overwritten
    // with empty text would look the same.
    ShowNotice("before");
    ShowEditResult(EditResult{EditKind::Failed, ""});
    EXPECT_EQ(Notice().Text, "before") << "nothing to say leaves the notice line alone";
}

TEST_F(Flow, ASaveAfterF5NamesTheReloadedMapAndLoadsBackIntoIt) {
    // Comes before the first load, so that load already records its scene for saving. The folder
    // lies beside the game folder, not in it.
    EnableSaves((Root / "saves").string());
    Do(Act::NewGame);
    // A copy, because F5 replaces the recorded name and the test compares the old one with the
    // new.
    const std::string first = Saves().SceneId;
    ASSERT_EQ(first, SceneIdentity(ObjectListBase, MapBase));

    WriteScene("floor 0 -1 0 "); // the map maker lowers the floor and presses F5
    Do(Act::F5);
    // Worked out from the files as they are now. One changed offset, 0 to -1, is enough to give
    // another identity, so a save that kept the first name would not belong to this map.
    const std::string reloaded = SceneIdentity(ObjectListBase, MapBase);
    EXPECT_NE(reloaded, first);
    EXPECT_EQ(Saves().SceneId, reloaded);

    TCamera& camera = Engine().MainCamera;
    // A pose unlike the start point at 0 20 0, so that the position found after loading can only
    // come from the save.
    camera.Position = {12, 7, -3};
    camera.Yaw = 33;
    Do(Act::Escape);
    Do(Act::Save);
    EXPECT_EQ(Notice().Text, "Saved");
    // Moves the camera away first, so the checks below show that Load restored the pose and not
    // that it was never changed.
    camera.Position = {0, 0, 0};
    Do(Act::Load); // reads the same files again: the save belongs to them
    EXPECT_FALSE(GameFlow().InMenu);
    EXPECT_EQ(camera.Position.x, 12);
    EXPECT_EQ(camera.Position.y, 7);
    EXPECT_EQ(camera.Yaw, 33);
}

TEST_F(Flow, ALongLoadShowsEachStepAsAPictureThatIsNoFrame) {
    // A load that ends within the delay shows nothing. The delay is made long here: how quick a
    // load really is depends on the machine's load, which a unit test does not time.
    LoadProgress().DelayMs = 3600 * 1000;
    // The baseline for counting: Do(NewGame) runs one frame, so any further present would come
    // from a progress picture counted as a frame.
    std::uint32_t frames = Platform::PresentedFrames();
    Do(Act::NewGame);
    EXPECT_EQ(LoadProgress().Shown, 0u);
    EXPECT_EQ(Platform::PresentedFrames(), frames + 1);

    // Told that any load is long: every step presents a picture, none of them a frame, and the
    // frame after the load is a game frame as always.
    LoadProgress().DelayMs = 0;
    // F5 loads from within the game and New game from the menu. Escape between them opens that
    // menu and is the control: it loads nothing, so it shows no picture even with no delay.
    for (Act act : {Act::F5, Act::Escape, Act::NewGame}) {
        SCOPED_TRACE(ActName(act));
        frames = Platform::PresentedFrames();
        // Set back for each act, so that the pictures of the act before do not count towards this
        // one.
        LoadProgress().Shown = 0;
        Do(act);
        EXPECT_EQ(Platform::PresentedFrames(), frames + 1);
        // One picture as each step begins, more while a long step runs.
        if (act == Act::Escape)
            EXPECT_EQ(LoadProgress().Shown, 0u);
        else
            EXPECT_GE(LoadProgress().Shown, static_cast<std::uint32_t>(LoadSteps));
    }
    EXPECT_FALSE(GameFlow().InMenu);
    // The first New game, F5 and the second New game; Escape adds none.
    EXPECT_EQ(GameFlow().ScenesLoaded, 3u);
}

TEST_F(Flow, TheProgressPictureIsTheBackdropDimmedWithTheBarOverIt) {
    const std::uint32_t frames = Platform::PresentedFrames();
    // A grey the backdrop does not contain: 0.5 comes out as about 128 in each channel, so a
    // cleared buffer can be told from a picture once the load has ended.
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    LoadProgress().DelayMs = 0;
    int backdrops = 0;
    // The backdrop is a callback, called again for each picture. It holds a reference to the
    // counter, which therefore has to live until the load ends.
    BeginLoadProgress([&backdrops] {
        ++backdrops;
        DrawQuad2D(AnchorTopLeft, TColor4{0.2f, 0.4f, 0.8f, 1}, 0, 0, ScreenWidth, ScreenHeight, 11,
                   BlendOff);
    });
    const int barY = static_cast<int>(ProgressBarTop + ProgressBarHeight / 2);
    // Probes at 1/8 and 5/8 of the bar's width. At step 1 of 4 the fill ends at 2/8, between the
    // two; at step 3 it ends at 6/8, past both. So only the second probe changes.
    const int filledX = static_cast<int>(ProgressBarLeft + ProgressBarWidth / 8);
    const int emptyX = static_cast<int>(ProgressBarLeft + ProgressBarWidth * 5 / 8);
    const Rgb dimmed{23, 46, 92}; // the backdrop's 51, 102, 204 at 0.45
    // Each step draws its picture afresh over the backdrop.
    for (int index : {1, 3}) {
        SCOPED_TRACE(index);
        ShowLoadProgress("Building the models", index, 4);
        // After a present the back buffer's contents are undefined, so pixels are read from a
        // second drawing that has not been presented.
        DrawLoadPicture("Building the models", index, 4); // the same again, read before a present
        const Rgb away = ReadPixel(100, 100), filled = ReadPixel(filledX, barY),
                  empty = ReadPixel(emptyX, barY);
        EXPECT_TRUE(Near(away, dimmed, 4)) << away.R << " " << away.G << " " << away.B;
        // A second point far from the first, to show that the dimming covers the whole backdrop
        // and not only one corner.
        EXPECT_TRUE(Near(ReadPixel(700, 590), dimmed, 4));
        EXPECT_TRUE(Near(filled, {242, 191, 51}, 4)) << filled.R << " " << filled.G << " " << filled.B;
        // A quarter of the bar filled at step 1, three quarters at step 3.
        EXPECT_TRUE(Near(empty, index == 1 ? Rgb{38, 38, 38} : Rgb{242, 191, 51}, 4))
            << empty.R << " " << empty.G << " " << empty.B;
    }
    // Two steps with two drawings each. Only ShowLoadProgress presents, so Shown below is 2 and
    // not 4.
    EXPECT_EQ(backdrops, 4);
    EXPECT_EQ(LoadProgress().Shown, 2u);
    EXPECT_EQ(Platform::PresentedFrames(), frames) << "the pictures are no frames";

    EndLoadProgress();
    // The next game frame must not start from a progress picture, so ending the load leaves the
    // clear colour in the buffer.
    EXPECT_TRUE(Near(ReadPixel(100, 100), {128, 128, 128})) << "the frame's back buffer is cleared again";
    ShowLoadProgress("after the end", 4, 4);
    EXPECT_EQ(LoadProgress().Shown, 2u) << "nothing is shown outside a load";
    // The clear colour is state of the GL context and not of this test's objects, so it is set to
    // black again.
    glClearColor(0, 0, 0, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// F2 on the flow's own, over a small world without a window: walls stop walking, not flying,
// and walking again starts from rest.
struct Keys {
    bool Table[256] = {};
    // Not explicit, so WalkFrame({W}) and WalkFrame({}) build the table in the call; the empty
    // list means no key is held.
    Keys(std::initializer_list<int> held) {
        for (int k : held)
            Table[k] = true;
    }
};
constexpr int W = 'W';

class FlyTest : public ::testing::Test {
  protected:
    TRender World;
    TCamera Camera;
    PlayerState Player;
    void SetUp() override {
        // ToggleFly keeps its mode in the global flow state, so a test that ended flying would
        // turn the next test's first toggle into a way out of fly mode.
        ResetGameFlow();
        ResetNotice();
        // A floor at y = 0 facing up, and a wall at z = -20 facing +z.
        AddQuad(World, {-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}, 0, 1);
        AddQuad(World, {-50, 0, -20}, {-50, 40, -20}, {50, 40, -20}, {50, 0, -20}, 0, 1);
        DeriveMesh(World);
    }
    // Keys first, then physics: the keys set the movement wanted and the physics step carries it
    // out against the mesh. Flying uses its own pair of calls and never gets the mesh, which is
    // why no wall can stop it.
    void WalkFrame(const Keys& keys) {
        ReadMovementKeys(keys.Table, 16, Camera, Player);
        StepPhysics(World, 16, Camera, Player);
    }
};

TEST_F(FlyTest, WalkingIsStoppedByTheWallFlyingIsNot) {
    Camera.Position = {0, 4, 0};
    for (int i = 0; i < 200; ++i)
        WalkFrame({W});
    EXPECT_NEAR(Camera.Position.z, -20 + ViewerRadius, 0.05);

    ToggleFly(Camera, Player);
    EXPECT_EQ(GameFlow().Mode, PlayMode::Fly);
    EXPECT_EQ(Notice().Text, "Fly mode on");
    // Taken after the walk, once the viewer has settled, so any later change would come from
    // flying.
    const float height = Camera.Position.y;
    for (int i = 0; i < 200; ++i) {
        ReadFlyKeys(Keys{W}.Table, 16, Camera);
        StepFly(Camera);
    }
    EXPECT_LT(Camera.Position.z, -20 - 50) << "through the wall";
    EXPECT_FLOAT_EQ(Camera.Position.y, height) << "no gravity";
}

TEST_F(FlyTest, LeavingFlyModeInsideASolidPushesOutAndWalksOn) {
    ToggleFly(Camera, Player);
    // Set while flying, as if left from an earlier fall; walking on with it would start with a
    // drop.
    Camera.FallSpeed = 7;
    Camera.Position = {0, 1, 0}; // sunk into the floor: the centre 1 above it
    ToggleFly(Camera, Player);
    EXPECT_EQ(GameFlow().Mode, PlayMode::Walk);
    EXPECT_EQ(Notice().Text, "Fly mode off");
    EXPECT_EQ(Camera.FallSpeed, 0) << "no fall carried over from before";
    // One step without keys, so the rise from 1 to a full radius above the floor comes from the
    // collision alone. The small tolerance allows for float rounding.
    WalkFrame({});
    EXPECT_GE(Camera.Position.y, ViewerRadius - 1e-3) << "the next step pushes out as any step does";
    for (int i = 0; i < 30; ++i)
        WalkFrame({});
    EXPECT_TRUE(Player.OnGround);
    // Standing need not mean touching exactly: the centre may rest up to the probe's depth above
    // one radius and still count as on the ground.
    EXPECT_LT(Camera.Position.y, ViewerRadius + GroundProbeDepth);
}

} // namespace
