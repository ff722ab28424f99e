// Actions, their default keys and key names. The window system's own name table is the one the
// settings file speaks, so a name works exactly as its documentation lists it.
#include "platform/KeyBindings.h"

#include "platform/KeyMap.h"

#include <SDL.h>

#include <algorithm>

// Ties each action to its default keys and turns key names into virtual-key codes and back. The
// defaults pass through ParseKeyList as text, so they obey the same rules as any other list given
// to it. Bindings are indexed by an action's Id, while FindKeyCollision walks this table by row
// and uses the Places bits to decide which actions may share a key.
const ActionInfo ActionTable[ActionCount] = {
    {Action::Forward, "forward", "W, Up", WhileWalking | WhileFlying | InTheMenu,
     "walk forward; flying: along the view; menu: highlight up"},
    {Action::Back, "back", "S, Down", WhileWalking | WhileFlying | InTheMenu,
     "walk back; flying: against the view; menu: highlight down"},
    {Action::Left, "left", "A, Left", WhileWalking | WhileFlying, "step left"},
    {Action::Right, "right", "D, Right", WhileWalking | WhileFlying, "step right"},
    {Action::Run, "run", "Shift", WhileWalking | WhileFlying, "run (fly faster) while held"},
    {Action::Jump, "jump", "Space", WhileWalking, "jump"},
    {Action::End, "end", "End", WhileWalking | WhileFlying, "put the viewer at (0, 10, 0)"},
    {Action::Menu, "menu", "Escape", Anywhere, "menu and back; quits before any New game"},
    {Action::Fly, "fly", "F2", WhileWalking | WhileFlying, "fly mode on and off"},
    {Action::FlyUp, "fly_up", "Space", WhileFlying, "rise while flying"},
    {Action::FlyDown, "fly_down", "C", WhileFlying, "sink while flying"},
    {Action::Reload, "reload", "F5", WhileWalking | WhileFlying, "reload the map in place"},
    {Action::Screenshot, "screenshot", "F12", Anywhere, "save a screenshot"},
};

namespace {

// Strips spaces and tabs only. Blank text has no first character to keep and gives an empty
// string, which ParseKeyList relies on to detect missing names.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The engine's one Shift stands for both keys.
bool IsShiftName(const std::string& name) {
    std::string lower = name;
    // The unsigned char parameter keeps bytes above 0x7F from reaching tolower as negative values,
    // which would be undefined behaviour.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "shift";
}

KeyBindings MakeDefaults() {
    KeyBindings bindings;
    for (const ActionInfo& info : ActionTable) {
        std::string error;
        // The result is ignored: a default that failed to parse would leave its action without
        // keys and report nothing, so check new table rows against ParseKeyList's rules.
        ParseKeyList(info.Defaults, bindings[info.Id], error); // the table's own names always parse
    }
    return bindings;
}

} // namespace

bool KeyBindings::Held(const bool* keyState, Action action) const {
    // An action with an empty key list is never held.
    for (std::uint8_t key : (*this)[action])
        if (keyState[key]) return true;
    return false;
}

// Built on the first call and shared afterwards, so the reference stays valid for the rest of the
// program.
const KeyBindings& DefaultKeyBindings() {
    static const KeyBindings defaults = MakeDefaults();
    return defaults;
}

bool ParseKeyList(const std::string& text, std::vector<std::uint8_t>& keys, std::string& error) {
    // Names collect here and replace keys only once the whole list has parsed, so a failure leaves
    // the caller's binding unchanged.
    std::vector<std::uint8_t> parsed;
    if (Trim(text).empty()) {
        error = "no key named";
        return false;
    }
    // Every comma separates two names: "W," names an empty key, as ",W" and "W,,Up" do.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string name = Trim(text.substr(start, comma - start));
        // For "W, Up" start goes 0, 2, 6 and the loop ends past size 5. For "W," it becomes 2,
        // equal to the size, and the loop's <= grants one more pass that finds the empty name.
        start = comma + 1;
        if (name.empty()) {
            error = "an empty key name";
            return false;
        }
        std::uint8_t vk = 0;
        if (IsShiftName(name)) {
            vk = Platform::VkShift;
        } else {
            const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
            // A name SDL doesn't know and a key without a virtual-key code both end as 0 and share
            // one error.
            vk = scancode == SDL_SCANCODE_UNKNOWN ? 0 : Platform::VirtualKeyFromScancode(scancode);
        }
        if (vk == 0) {
            error = "no key is named \"" + name + "\"";
            return false;
        }
        if (Platform::IsSystemKey(vk)) {
            error = "\"" + name + "\" belongs to the window system and never reaches the game";
            return false;
        }
        // Different names can give one code: "Left Shift, Right Shift" stores VkShift once, at the
        // place of the first.
        if (std::find(parsed.begin(), parsed.end(), vk) == parsed.end()) parsed.push_back(vk);
    }
    keys = std::move(parsed);
    return true;
}

std::string KeyName(std::uint8_t virtualKey) {
    if (virtualKey == Platform::VkShift) return "Shift";
    // Several scancodes may share a code and the lowest wins, so VkReturn is named after the main
    // Return key, not the keypad's Enter.
    for (int scancode = SDL_SCANCODE_A; scancode < SDL_NUM_SCANCODES; ++scancode)
        if (Platform::VirtualKeyFromScancode(scancode) == virtualKey)
            return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    return "";
}

bool FindKeyCollision(const KeyBindings& bindings, Action& first, Action& second, std::uint8_t& key) {
    for (std::size_t a = 0; a < ActionCount; ++a) {
        const ActionInfo& one = ActionTable[a];
        // Return is checked only for actions that work in the menu; one limited to walking or
        // flying may use it.
        if (one.Places & InTheMenu) {
            const auto& keys = bindings[one.Id];
            if (std::find(keys.begin(), keys.end(), MenuPressKey) != keys.end()) {
                first = second = one.Id;
                key = MenuPressKey;
                return true;
            }
        }
        for (std::size_t b = a + 1; b < ActionCount; ++b) {
            const ActionInfo& other = ActionTable[b];
            // Jump and FlyUp both default to Space, but their places are 1 and 2, which share no
            // bit, so the pair is skipped.
            if ((one.Places & other.Places) == 0) continue;
            for (std::uint8_t k : bindings[one.Id]) {
                const auto& keys = bindings[other.Id];
                if (std::find(keys.begin(), keys.end(), k) != keys.end()) {
                    first = one.Id;
                    second = other.Id;
                    key = k;
                    return true;
                }
            }
        }
    }
    return false;
}
