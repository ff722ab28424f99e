// The game's actions, each with its default keys and the places it acts in, and the key lists the
// settings file binds them to. Pure, no window: the settings reader uses it too.
#pragma once

#include "platform/VirtualKeys.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Keys are the window system's names of physical keys ("W", "Up", "Left Shift", "Keypad 8",
// "F5"), read into virtual-key codes through platform/KeyMap.h, so the game only ever sees codes.
// Edit mode's keys are chords ("Ctrl+S"): a key with the modifiers held with it.
enum class Action : std::uint8_t {
    Forward,
    Back,
    Left,
    Right,
    Run,
    Jump,
    End,
    Menu,
    Fly,
    FlyUp,
    FlyDown,
    Reload,
    Screenshot,
    Edit,
    Options,
    // Edit mode's own keys, each one change to the map.
    EditMoveForward,
    EditMoveBack,
    EditMoveRight,
    EditMoveLeft,
    EditMoveUp,
    EditMoveDown,
    EditGrid,
    EditDuplicate,
    EditDelete,
    EditPaletteNext,
    EditPalettePrevious,
    EditPlace,
    EditStartPoint,
    EditUndo,
    EditRedo,
    EditRedoShifted,
    EditSave,
    EditRecover,
    EditBake,
    Count
};
constexpr std::size_t ActionCount = static_cast<std::size_t>(Action::Count);

// Where an action works. Two actions that work in a common place may not share a key; jump and
// fly up may, since one walks and the other flies.
enum ActionPlace : std::uint8_t {
    WhileWalking = 1,
    WhileFlying = 2,
    InTheMenu = 4,
    WhileEditing = 8,
    Anywhere = WhileWalking | WhileFlying | InTheMenu | WhileEditing,
};

// A key with the modifiers (KeyModifier bits) a chord holds with it. Only edit mode's actions take
// modifiers, and there a chord acts only with exactly its modifiers held, so Ctrl+Z and
// Ctrl+Shift+Z are two keys.
struct KeyChord {
    std::uint8_t Key = 0;
    std::uint8_t Modifiers = NoModifier;
    bool operator==(const KeyChord& other) const { return Key == other.Key && Modifiers == other.Modifiers; }
    bool operator!=(const KeyChord& other) const { return !(*this == other); }
};

struct ActionInfo {
    Action Id;
    const char* Name;     // the key in the settings file's [keys]
    const char* Defaults; // the keys without settings, as the file would spell them
    std::uint8_t Places;  // ActionPlace bits; only actions of edit mode alone take modifiers
    const char* What;     // for --help
};
// One line per action, in the order of Action.
extern const ActionInfo ActionTable[ActionCount];

// Only an action of edit mode alone takes modifiers: elsewhere Shift runs and Ctrl is a key.
inline bool TakesChords(const ActionInfo& info) {
    return (info.Places & ~WhileEditing) == 0;
}

// Keys no action may take: Return presses the menu's highlighted button (Alt+Enter, Alt and F10
// never reach the game at all).
constexpr std::uint8_t MenuPressKey = Platform::VkReturn;

struct KeyBindings {
    std::array<std::vector<KeyChord>, ActionCount> Keys;
    const std::vector<KeyChord>& operator[](Action action) const {
        return Keys[static_cast<std::size_t>(action)];
    }
    std::vector<KeyChord>& operator[](Action action) { return Keys[static_cast<std::size_t>(action)]; }
    // Is any key of `action` down in the 256-entry key table, whatever else is held? (Shift+W
    // still walks.)
    bool Held(const bool* keyState, Action action) const;
    // Did a key of `action` go down (`pressed`) with exactly its chord's modifiers held at that
    // press? `pressModifiers` holds, per key, the modifiers held when it went down: a quick chord
    // whose Ctrl was let go before the frame read the key still counts as the chord.
    bool Pressed(const bool* pressed, const std::uint8_t* pressModifiers, Action action) const;
};

// The keys as they are without settings: arrows or W, A, S, D, Shift, Space, End, Escape, F2,
// Space and C while flying, F5, F12, E and edit mode's Ctrl keys.
const KeyBindings& DefaultKeyBindings();

// The modifiers held in a key table.
std::uint8_t HeldModifiers(const bool* keyState);

// "W, Up" (or "Ctrl+S, Ctrl+Shift+Z" where `chords` allows modifiers) into keys, in order, without
// repeats; "none" is no key at all. "Shift" (or either Shift's own name) is the one Shift the engine knows,
// "Ctrl" the one Ctrl. False with the reason in `error` when the list is empty or a name is no key the engine
// can act on (unknown, one of the window system's Alt and F10, a modifier where none is taken).
bool ParseKeyList(const std::string& text, std::vector<KeyChord>& keys, std::string& error,
                  bool chords = false);

// The name a player would write for a chord: "Ctrl+Shift+Z" (a plain key's is Platform::KeyName).
std::string ChordName(KeyChord chord);
// An action's keys as the settings file spells them, in order ("W, Up"); "none" when it has none,
// which ParseKeyList reads back as no keys.
std::string KeyListText(const std::vector<KeyChord>& keys);

// The first key two actions of a common place share, or that an action of the menu shares with
// the menu's own Return: `second` is the later action in the table (or equal to `first` for
// Return). False when there is none.
bool FindKeyCollision(const KeyBindings& bindings, Action& first, Action& second, KeyChord& key);
