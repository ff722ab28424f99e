// Edit mode's input of a frame from the plain picture the flow hands over, without a scene: which
// key-downs and wheel notches act, what is reported used, and which notice is left to show.
#include "editor/EditInput.h"

#include "map/Map.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// One row of the table below: Down, Wheel and Ready set the frame up, the fields after them are
// what must come out. Palette is the index into the three model names once the frame is handled.
struct InputCase {
    const char* Name;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> Down; // a key and the modifiers at its press
    std::int32_t Wheel;
    bool Ready;
    std::string Notice;
    EditKind Kind;
    std::vector<std::uint8_t> Taken;
    int Palette;
};

class EditInputTest : public testing::Test {
  protected:
    // Tests start from a map that can be edited; a table row that needs the other state calls
    // Fresh again with its own flag.
    void SetUp() override { Fresh(true); }
    // The editor at its defaults with a three-model palette, and no key down.
    void Fresh(bool ready) {
        // Both resets come first, because the palette and the readiness set below live in the
        // state they clear.
        ResetEditor();
        ResetMapState();
        MapState& map = MapModule();
        map.ModelNames = {"floor", "crate", "lamp"};
        map.ModelCount = 3;
        Editor().Ready = ready;
        // This text ends the failure notice of a map that is not ready; while Ready is true no
        // expected notice contains it.
        Editor().NotReady = "not as loaded";
        for (bool& key : Keys)
            key = false;
        // One fixture object serves the whole table, so modifiers left from an earlier row would
        // still be here without this.
        for (std::uint8_t& modifiers : PressModifiers)
            modifiers = NoModifier;
    }
    // The editor and the map are shared state outside the fixture, so they are reset for whatever
    // test runs next.
    void TearDown() override {
        ResetEditor();
        ResetMapState();
    }
    EditInput Picture() {
        EditInput input;
        input.Keys = Keys;
        input.PressModifiers = PressModifiers;
        input.Bindings = &DefaultKeyBindings();
        return input;
    }
    // 256 entries, so every std::uint8_t key code is a valid index.
    bool Keys[256] = {};
    std::uint8_t PressModifiers[256] = {};
};

TEST_F(EditInputTest, KeyDownsAndTheWheelActOnceAndSayWhatTheyUsed) {
    const std::uint8_t G = 'G', Z = 'Z';
    // From index 0 of three models, two notches back wrap to 0 - 2 + 3 = 1, and one notch on gives
    // 1 as well: both name "crate".
    const InputCase cases[] = {
        {"the wheel towards the player goes back a model a notch",
         {},
         -2,
         true,
         "Palette: crate",
         EditKind::Done,
         {},
         1},
        {"the wheel away goes on a model a notch", {}, 1, true, "Palette: crate", EditKind::Done, {}, 1},
        {"Ctrl+G steps the grid and is taken",
         {{G, CtrlModifier}},
         0,
         true,
         "Grid 16",
         EditKind::Done,
         {G},
         0},
        {"G pressed without Ctrl is no edit key", {{G, NoModifier}}, 0, true, "", EditKind::Done, {}, 0},
        {"nothing to undo is refused, the key taken",
         {{Z, CtrlModifier}},
         0,
         true,
         "Nothing to undo",
         EditKind::Refused,
         {Z},
         0},
        {"Ctrl+Shift+Z is the other redo",
         {{Z, CtrlModifier | ShiftModifier}},
         0,
         true,
         "Nothing to redo",
         EditKind::Refused,
         {Z},
         0},
        {"the wheel, then a key: the key's notice is the last",
         {{G, CtrlModifier}},
         1,
         true,
         "Grid 16",
         EditKind::Done,
         {G},
         1},
        {"a map edit mode cannot change fails, the key still taken",
         {{G, CtrlModifier}},
         0,
         false,
         "Edit mode cannot change this map: not as loaded",
         EditKind::Failed,
         {G},
         0},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Must precede the key presses, which it would otherwise wipe; it also puts the palette
        // back to the start.
        Fresh(c.Ready);
        for (const auto& [key, modifiers] : c.Down) {
            Keys[key] = true;
            PressModifiers[key] = modifiers;
            // Only Ctrl is also marked as held. Shift is given through PressModifiers alone, so
            // the redo row depends on the modifiers recorded at the press.
            if (modifiers & CtrlModifier) Keys[Platform::VkControl] = true;
        }
        EditInput input = Picture();
        input.WheelNotches = c.Wheel;
        const EditInputOutcome out = HandleEditInput(input);
        EXPECT_EQ(out.Notice.Text, c.Notice);
        EXPECT_EQ(out.Notice.Kind, c.Kind);
        EXPECT_EQ(out.KeysTaken, c.Taken);
        EXPECT_EQ(out.WheelTaken, c.Wheel != 0);
        EXPECT_FALSE(out.ClickTaken);
        EXPECT_FALSE(out.MapWritten);
        EXPECT_EQ(Editor().Palette, c.Palette);
    }
}

// A click is the editor's whatever it meets: taken even where there is no scene to pick from.
TEST_F(EditInputTest, AClickIsTakenAndAnUntakenButtonIsLeftAlone) {
    EditInput input = Picture();
    // The same picture without a click first, so the claim below can only come from LeftClick.
    EXPECT_FALSE(HandleEditInput(input).ClickTaken);
    input.LeftClick = true;
    const EditInputOutcome out = HandleEditInput(input);
    EXPECT_TRUE(out.ClickTaken);
    EXPECT_EQ(out.Notice.Text, "") << "no scene: nothing selected and nothing to say";
}

} // namespace
