// The keys the engine acts on, as actions the player may bind to keys of their own, and the key
// names the settings file uses for them. Names are the window system's names of physical keys
// ("W", "Up", "Left Shift", "Keypad 8", "F5"), read here into virtual-key codes, so nothing above
// the platform layer ever sees them. Needs no window: the settings reader uses it too.
#pragma once

#include "platform/Platform.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
    Count
};
constexpr std::size_t ActionCount = static_cast<std::size_t>(Action::Count);

// Where an action works. Two actions that work in a common place may not share a key; jump and
// fly up may, since one walks and the other flies.
enum ActionPlace : std::uint8_t {
    WhileWalking = 1,
    WhileFlying = 2,
    InTheMenu = 4,
    Anywhere = WhileWalking | WhileFlying | InTheMenu,
};

struct ActionInfo {
    Action Id;
    const char* Name;     // the key in the settings file's [keys]
    const char* Defaults; // the keys without settings, as the file would spell them
    std::uint8_t Places;  // ActionPlace bits
    const char* What;     // for --help
};
// One line per action, in the order of Action.
extern const ActionInfo ActionTable[ActionCount];

// Keys no action may take: Return presses the menu's highlighted button (Alt+Enter, Alt and F10
// never reach the game at all).
constexpr std::uint8_t MenuPressKey = Platform::VkReturn;

struct KeyBindings {
    std::array<std::vector<std::uint8_t>, ActionCount> Keys;
    const std::vector<std::uint8_t>& operator[](Action action) const {
        return Keys[static_cast<std::size_t>(action)];
    }
    std::vector<std::uint8_t>& operator[](Action action) { return Keys[static_cast<std::size_t>(action)]; }
    // Is any key of `action` down in the 256-entry key table?
    bool Held(const bool* keyState, Action action) const;
};

// The keys as they are without settings: arrows or W, A, S, D, Shift, Space, End, Escape, F2,
// Space and C while flying, F5, F12.
const KeyBindings& DefaultKeyBindings();

// "W, Up" into virtual keys, in order, without repeats. "Shift" (or either Shift's own name) is the
// one Shift the engine knows. False with the reason in `error` when the list is empty or a name is
// no key the engine can act on (unknown, or one of the window system's Alt and F10).
bool ParseKeyList(const std::string& text, std::vector<std::uint8_t>& keys, std::string& error);

// The name a player would write for a virtual key ("Shift", "W", "Up"); "" for none.
std::string KeyName(std::uint8_t virtualKey);

// The first key two actions of a common place share, or that an action of the menu shares with
// the menu's own Return: `second` is the later action in the table (or equal to `first` for
// Return). False when there is none.
bool FindKeyCollision(const KeyBindings& bindings, Action& first, Action& second, std::uint8_t& key);
