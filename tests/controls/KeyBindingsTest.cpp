// The game's actions and their keys: the defaults, key lists as the settings file writes them, and
// where two keys meet. Pure, no window.
#include "controls/KeyBindings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {
// Checks the key bindings as plain data: the default keys, the text form of key lists and its way
// back, collisions between actions, and the matching of key presses. Most checks are tables whose
// rows are built with the two helpers here, one for chords with Ctrl and one for bare keys. Tests
// that change bindings work on a copy of the defaults, so the rows do not affect each other.
KeyChord Ctrl(std::uint8_t key, std::uint8_t more = NoModifier) {
    // The | yields an int, which braces would not narrow to a byte without the cast.
    return KeyChord{key, static_cast<std::uint8_t>(CtrlModifier | more)};
}
std::vector<KeyChord> Plain(std::initializer_list<std::uint8_t> keys) {
    std::vector<KeyChord> chords;
    for (std::uint8_t key : keys)
        chords.push_back(KeyChord{key, NoModifier});
    return chords;
}
} // namespace

TEST(KeyBindings, TheDefaultsAreTheKeysWithoutSettingsAndShareNoKeyWhereTheyAct) {
    using namespace Platform;
    const KeyBindings& keys = DefaultKeyBindings();
    // Rows are looked up by Id, so their order is free, but the keys inside a row are compared in
    // order: W before Up.
    const struct {
        Action Id;
        std::vector<KeyChord> Keys;
    } cases[] = {
        {Action::Forward, Plain({'W', VkUp})},
        {Action::Back, Plain({'S', VkDown})},
        {Action::Left, Plain({'A', VkLeft})},
        {Action::Right, Plain({'D', VkRight})},
        {Action::Run, Plain({VkShift})},
        {Action::Jump, Plain({VkSpace})},
        {Action::End, Plain({VkEnd})},
        {Action::Menu, Plain({VkEscape})},
        {Action::Fly, Plain({VkF1 + 1})},
        {Action::FlyUp, Plain({VkSpace})},
        {Action::FlyDown, Plain({'C'})},
        {Action::Reload, Plain({VkF1 + 4})},
        {Action::Screenshot, Plain({VkF12})},
        {Action::Edit, Plain({'E'})},
        {Action::Options, Plain({VkF1 + 8})},
        {Action::EditMoveForward, {Ctrl(VkUp)}},
        {Action::EditMoveBack, {Ctrl(VkDown)}},
        {Action::EditMoveRight, {Ctrl(VkRight)}},
        {Action::EditMoveLeft, {Ctrl(VkLeft)}},
        {Action::EditMoveUp, {Ctrl(VkPrior)}},
        {Action::EditMoveDown, {Ctrl(VkNext)}},
        {Action::EditGrid, {Ctrl('G')}},
        {Action::EditDuplicate, {Ctrl('D')}},
        {Action::EditDelete, Plain({VkDelete})},
        {Action::EditPaletteNext, {Ctrl(VkRightBracket)}},
        {Action::EditPalettePrevious, {Ctrl(VkLeftBracket)}},
        {Action::EditPlace, Plain({VkInsert})},
        {Action::EditStartPoint, {Ctrl('P')}},
        {Action::EditUndo, {Ctrl('Z')}},
        {Action::EditRedo, {Ctrl('Y')}},
        {Action::EditRedoShifted, {Ctrl('Z', ShiftModifier)}},
        {Action::EditSave, {Ctrl('S')}},
        {Action::EditRecover, {Ctrl('R')}},
        {Action::EditBake, {Ctrl('L')}},
    };
    // A new action fails here until it has a row of its own.
    ASSERT_EQ(std::size(cases), ActionCount);
    for (const auto& c : cases)
        EXPECT_EQ(keys[c.Id], c.Keys) << ActionTable[static_cast<std::size_t>(c.Id)].Name;
    // The message above and the collision test below index ActionTable by the action's value,
    // which holds only while the table keeps this order.
    for (std::size_t i = 0; i < ActionCount; ++i)
        EXPECT_EQ(ActionTable[i].Id, static_cast<Action>(i)) << "the table is in the order of Action";
    Action first{}, second{};
    KeyChord key;
    // Jump and FlyUp both have Space by default, and this must not count as a collision.
    EXPECT_FALSE(FindKeyCollision(keys, first, second, key));
}

TEST(KeyBindings, KeyNamesAreTheWindowSystemsNamesAndReadBack) {
    using namespace Platform;
    const struct {
        const char* Text;
        bool Chords;                // read for an action of edit mode alone
        std::vector<KeyChord> Keys; // empty: refused
    } cases[] = {
        {"W, Up", false, Plain({'W', VkUp})},
        {"  w ,up  ", false, Plain({'W', VkUp})},
        {"Shift", false, Plain({VkShift})},
        {"Left Shift, Right Shift, shift", false, Plain({VkShift})},
        {"Keypad 8", false, Plain({VkNumpad0 + 8})},
        {"Keypad +", false, Plain({VkAdd})},
        {"Return", false, Plain({VkReturn})},
        {"Left Ctrl", false, Plain({VkControl})},
        {"F5", false, Plain({VkF1 + 4})},
        {"Space", false, Plain({VkSpace})},
        {"-", false, Plain({VkMinus})},
        {"Ctrl+S, Delete", true, {Ctrl('S'), KeyChord{VkDelete, NoModifier}}},
        {"ctrl + shift + z", true, {Ctrl('Z', ShiftModifier)}},
        {"Shift+Ctrl+Z, Ctrl+Shift+Z", true, {Ctrl('Z', ShiftModifier)}},
        {"Ctrl+Keypad +", true, {Ctrl(VkAdd)}},
        {"Shift+[", true, {KeyChord{VkLeftBracket, ShiftModifier}}},
        {"Ctrl+S", false, {}}, // Ctrl is only a key outside edit mode
        {"Ctrl+Shift", true, {}},
        {"Ctrl+", true, {}},
        {"Ctrl+Nonsense", true, {}},
        {"Nonsense", false, {}},
        {"Left Alt", false, {}},
        {"F10", false, {}},
        {"", false, {}},
        {"W,", false, {}},
    };
    // No row expects key 99, so a parse that reports success without writing the list, or that
    // appends to it, fails the comparison.
    const std::vector<KeyChord> untouched{KeyChord{99, NoModifier}};
    for (const auto& c : cases) {
        std::vector<KeyChord> keys = untouched;
        std::string error;
        const bool parsed = ParseKeyList(c.Text, keys, error, c.Chords);
        // An empty Keys stands for refusal, so "none", which succeeds with an empty list, cannot
        // be a row and is checked after the loop.
        EXPECT_EQ(parsed, !c.Keys.empty()) << '"' << c.Text << "\": " << error;
        EXPECT_EQ(keys, parsed ? c.Keys : untouched) << "a refused list leaves the keys alone";
        // Each chord must survive being named and read again. "Shift+Ctrl+Z, Ctrl+Shift+Z" is a
        // single chord, so it makes one pass here; a refused row makes none.
        for (const KeyChord& key : c.Keys) {
            std::vector<KeyChord> again;
            EXPECT_TRUE(ParseKeyList(ChordName(key), again, error, c.Chords)) << ChordName(key);
            EXPECT_EQ(again, std::vector<KeyChord>{key}) << ChordName(key);
        }
    }
    // "none" is an action the player took every key from; it names no key beside others.
    std::vector<KeyChord> keys = untouched;
    std::string error;
    EXPECT_TRUE(ParseKeyList(" none ", keys, error));
    EXPECT_TRUE(keys.empty());
    // The successful parse of "none" emptied the list, so it is filled again to show that a
    // refusal leaves it alone.
    keys = untouched;
    EXPECT_FALSE(ParseKeyList("none, W", keys, error));
    EXPECT_EQ(keys, untouched);
}

// Where two keys meet: a chord is one key only with exactly its modifiers, so edit mode's Ctrl
// layer shares nothing with the flying keys it sits on, while a plain key does.
TEST(KeyBindings, ChordsCollideAndActOnlyWithTheirOwnModifiers) {
    using namespace Platform;
    // Each row replaces all keys of one action and leaves the other actions at their defaults.
    const struct {
        Action Id;
        const char* Keys;
        bool Collides;
    } cases[] = {
        {Action::EditSave, "S", true},            // back flies while editing
        {Action::EditSave, "Ctrl+Up", true},      // edit_move_forward's chord
        {Action::EditSave, "Ctrl+Shift+Z", true}, // edit_redo_shifted's chord
        {Action::EditSave, "Ctrl+W", false},      // Ctrl holds the flying keys still
        {Action::EditDelete, "Space", true},      // fly_up
        {Action::EditPlace, "F2", false},         // fly mode is not switched while editing
        {Action::Jump, "Delete", false},          // jumping and deleting never meet
        {Action::Edit, "F5", true},               // reload works in every mode
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, since the parse below writes straight into the bindings.
        KeyBindings keys = DefaultKeyBindings();
        std::string error;
        // Stops on a refused list: the defaults would stay in place, and as they have no
        // collision, a row expecting false would pass without testing anything. TakesChords lets
        // "Ctrl+Up" be read for EditSave, while Jump gets plain keys only.
        ASSERT_TRUE(ParseKeyList(c.Keys, keys[c.Id], error, TakesChords(ActionTable[static_cast<int>(c.Id)])))
            << c.Keys << ": " << error;
        Action first{}, second{};
        KeyChord key;
        // Only whether keys meet is compared, not which two actions or which key are reported.
        EXPECT_EQ(FindKeyCollision(keys, first, second, key), c.Collides) << c.Keys;
    }

    // A chord is matched by the modifiers held when its key went down, not those held now.
    const KeyBindings& keys = DefaultKeyBindings();
    // All three arrays are indexed by key code, and 256 entries cover every std::uint8_t. The
    // array at holds the modifiers that were down when each key was pressed.
    bool pressed[256] = {}, held[256] = {};
    std::uint8_t at[256] = {};
    // Ctrl is set in at but not in held: the chord has to match from the moment of the press
    // alone.
    pressed['Z'] = held['Z'] = true;
    at['Z'] = CtrlModifier;
    EXPECT_TRUE(keys.Pressed(pressed, at, Action::EditUndo)) << "Ctrl already let go";
    EXPECT_FALSE(keys.Pressed(pressed, at, Action::EditRedoShifted));
    // Z stays pressed and only its modifiers change, which must turn both answers round: undo no
    // longer matches and the shifted redo does.
    at['Z'] = CtrlModifier | ShiftModifier;
    EXPECT_FALSE(keys.Pressed(pressed, at, Action::EditUndo)) << "Shift makes it another chord";
    EXPECT_TRUE(keys.Pressed(pressed, at, Action::EditRedoShifted));
    // Held gets no modifiers for the press, and Forward must count as held even with Ctrl down.
    pressed['W'] = held['W'] = held[VkControl] = true;
    EXPECT_TRUE(keys.Held(held, Action::Forward)) << "a plain key acts whatever is held with it";
    pressed[VkDelete] = true;
    // Unlike Held with a plain key, Pressed wants exactly the binding's modifiers, so a binding
    // with none refuses a press made with some.
    at[VkDelete] = CtrlModifier | ShiftModifier;
    EXPECT_FALSE(keys.Pressed(pressed, at, Action::EditDelete)) << "Delete pressed with Ctrl and Shift";
    // held[VkControl] is still true from the W check, but Pressed is given only the modifiers from
    // the press, which are now none, so Delete matches.
    at[VkDelete] = NoModifier;
    EXPECT_TRUE(keys.Pressed(pressed, at, Action::EditDelete)) << "Ctrl held now came after Delete";
}
