// Actions, their default keys, and key lists read and written with the modifiers of a chord. The
// keys' own names are the window system's (platform/KeyMap.h).
#include "controls/KeyBindings.h"

#include "platform/KeyMap.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

// Lists the actions and turns key lists into chords and back. ParseKeyList splits a list at its
// commas, lets TakeModifiers strip each name's modifiers and has the platform look up the rest;
// KeyListText goes the other way through ChordName. The defaults below are plain text that takes
// the same path through the parser, once, when DefaultKeyBindings is first called. Held and
// Pressed then test the chords against key tables, and FindKeyCollision compares the rows
// pairwise, so the order of the rows decides which collision it reports first.
const ActionInfo ActionTable[ActionCount] = {
    {Action::Forward, "forward", "W, Up", WhileWalking | WhileFlying | WhileEditing | InTheMenu,
     "walk forward; flying: along the view; menu: highlight up"},
    {Action::Back, "back", "S, Down", WhileWalking | WhileFlying | WhileEditing | InTheMenu,
     "walk back; flying: against the view; menu: highlight down"},
    {Action::Left, "left", "A, Left", WhileWalking | WhileFlying | WhileEditing, "step left"},
    {Action::Right, "right", "D, Right", WhileWalking | WhileFlying | WhileEditing, "step right"},
    {Action::Run, "run", "Shift", WhileWalking | WhileFlying | WhileEditing, "run (fly faster) while held"},
    {Action::Jump, "jump", "Space", WhileWalking, "jump"},
    {Action::End, "end", "End", WhileWalking | WhileFlying | WhileEditing, "put the viewer at (0, 10, 0)"},
    {Action::Menu, "menu", "Escape", Anywhere, "menu and back; quits before any New game"},
    {Action::Fly, "fly", "F2", WhileWalking | WhileFlying, "fly mode on and off"},
    {Action::FlyUp, "fly_up", "Space", WhileFlying | WhileEditing, "rise while flying"},
    {Action::FlyDown, "fly_down", "C", WhileFlying | WhileEditing, "sink while flying"},
    {Action::Reload, "reload", "F5", WhileWalking | WhileFlying | WhileEditing, "reload the map in place"},
    {Action::Screenshot, "screenshot", "F12", Anywhere, "save a screenshot"},
    {Action::Edit, "edit", "E", WhileWalking | WhileFlying | WhileEditing, "edit mode on and off"},
    // Not F10: F10, like Alt, is one of the system's keys that never reach the key table.
    {Action::Options, "options", "F9", Anywhere, "the options screen and back"},
    {Action::EditMoveForward, "edit_move_forward", "Ctrl+Up", WhileEditing,
     "edit: move the selection a grid step along the axis nearest the view"},
    {Action::EditMoveBack, "edit_move_back", "Ctrl+Down", WhileEditing, "edit: move it a step back"},
    {Action::EditMoveRight, "edit_move_right", "Ctrl+Right", WhileEditing,
     "edit: move it a step along the axis nearest the view's right"},
    {Action::EditMoveLeft, "edit_move_left", "Ctrl+Left", WhileEditing, "edit: move it a step left"},
    {Action::EditMoveUp, "edit_move_up", "Ctrl+PageUp", WhileEditing, "edit: move it a step up"},
    {Action::EditMoveDown, "edit_move_down", "Ctrl+PageDown", WhileEditing, "edit: move it a step down"},
    {Action::EditGrid, "edit_grid", "Ctrl+G", WhileEditing, "edit: the next grid step (1, 2, 4, 8, 16)"},
    {Action::EditDuplicate, "edit_duplicate", "Ctrl+D", WhileEditing,
     "edit: duplicate the selection a step aside"},
    {Action::EditDelete, "edit_delete", "Delete", WhileEditing, "edit: delete the selection"},
    {Action::EditPaletteNext, "edit_palette_next", "Ctrl+]", WhileEditing,
     "edit: the next model to place (the wheel too)"},
    {Action::EditPalettePrevious, "edit_palette_previous", "Ctrl+[", WhileEditing,
     "edit: the previous model to place"},
    {Action::EditPlace, "edit_place", "Insert", WhileEditing, "edit: place the model at the crosshair"},
    {Action::EditStartPoint, "edit_start_point", "Ctrl+P", WhileEditing,
     "edit: the next New game starts where you stand"},
    {Action::EditUndo, "edit_undo", "Ctrl+Z", WhileEditing, "edit: undo"},
    {Action::EditRedo, "edit_redo", "Ctrl+Y", WhileEditing, "edit: redo"},
    {Action::EditRedoShifted, "edit_redo_shifted", "Ctrl+Shift+Z", WhileEditing, "edit: redo"},
    {Action::EditSave, "edit_save", "Ctrl+S", WhileEditing, "edit: save the map"},
    {Action::EditRecover, "edit_recover", "Ctrl+R", WhileEditing,
     "edit: bring back unsaved edits kept when the last session ended"},
    {Action::EditBake, "edit_bake", "Ctrl+L", WhileEditing,
     "edit: bake the light list's light in the background and draw it when done"},
};

namespace {

// Only spaces and tabs count as blank. Text made of nothing else has no first character to keep
// and gives "".
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The characters go through unsigned char because tolower is undefined for negative values, which
// a plain char can hold for bytes outside ASCII.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A chord's modifiers come first, each followed by "+": "Ctrl+Shift+Z". "Keypad +" has no
// modifier before it, so only a leading "Ctrl+" or "Shift+" is taken.
std::uint8_t TakeModifiers(std::string& name) {
    std::uint8_t modifiers = NoModifier;
    // Repeats until a whole pass takes nothing, so the modifiers may stand in either order:
    // "Shift+Ctrl+Z" loses "Shift+" in the first pass and "Ctrl+" in the second, and leaves "Z"
    // with both bits set.
    for (bool more = true; more;) {
        more = false;
        for (const auto& [prefix, bit] : {std::pair<const char*, KeyModifier>{"ctrl", CtrlModifier},
                                          std::pair<const char*, KeyModifier>{"shift", ShiftModifier}}) {
            const std::size_t length = std::char_traits<char>::length(prefix);
            const std::size_t plus = name.find_first_not_of(" \t", length);
            // The prefix must be followed by "+", with blanks allowed around it, and by something
            // more. "Ctrl + S" is therefore taken apart, while "Ctrl" and "Ctrl+" stay whole and
            // are looked up as key names.
            if (name.size() > length && Lower(name.substr(0, length)) == prefix &&
                plus != std::string::npos && name[plus] == '+' &&
                name.find_first_not_of(" \t", plus + 1) != std::string::npos) {
                modifiers |= bit;
                name = Trim(name.substr(plus + 1));
                more = true;
            }
        }
    }
    return modifiers;
}

KeyBindings MakeDefaults() {
    KeyBindings bindings;
    for (const ActionInfo& info : ActionTable) {
        // Dropped after each row. TakesChords decides row by row whether modifiers may stand:
        // "Ctrl+S" parses for edit_save, whose only place is edit mode, but would be refused for
        // run.
        std::string error;
        // The table's own names always parse.
        ParseKeyList(info.Defaults, bindings[info.Id], error, TakesChords(info));
    }
    return bindings;
}

} // namespace

// Asks only that no modifier of the chord is missing; further ones do no harm. Plain W has no
// modifier bits, so nothing can be missing and it holds with Shift or Ctrl down.
bool KeyBindings::Held(const bool* keyState, Action action) const {
    const std::uint8_t held = HeldModifiers(keyState);
    for (const KeyChord& chord : (*this)[action])
        if (keyState[chord.Key] && (chord.Modifiers & ~held) == 0) return true;
    return false;
}

// Compares the modifiers for equality, unlike Held: a press of Z with Ctrl and Shift matches
// Ctrl+Shift+Z but not Ctrl+Z, and a plain key does not match while a modifier is held.
bool KeyBindings::Pressed(const bool* pressed, const std::uint8_t* pressModifiers, Action action) const {
    for (const KeyChord& chord : (*this)[action])
        if (pressed[chord.Key] && chord.Modifiers == pressModifiers[chord.Key]) return true;
    return false;
}

std::uint8_t HeldModifiers(const bool* keyState) {
    return (keyState[Platform::VkControl] ? CtrlModifier : NoModifier) |
           (keyState[Platform::VkShift] ? ShiftModifier : NoModifier);
}

// Built on the first call and kept until the program ends, so the reference stays valid and
// callers share one object.
const KeyBindings& DefaultKeyBindings() {
    static const KeyBindings defaults = MakeDefaults();
    return defaults;
}

// Collects into a local list and hands it over only once every name has been read, so a refused
// list leaves `keys` as it was. Parsing stops at the first bad name, and `error` speaks of that
// one alone.
bool ParseKeyList(const std::string& text, std::vector<KeyChord>& keys, std::string& error, bool chords) {
    std::vector<KeyChord> parsed;
    if (Trim(text).empty()) {
        error = "no key named";
        return false;
    }
    // An action the player took every key from; a forgotten list stays an error.
    if (Trim(text) == "none") {
        keys.clear();
        return true;
    }
    // Every comma separates two names: "W," names an empty key, as ",W" and "W,,Up" do.
    for (std::size_t start = 0; start <= text.size();) {
        // The last name has no comma after it, so the end of the text stands in for one. That puts
        // `start` one past the size and ends the loop, whereas a real comma at the end leaves
        // `start` equal to the size and allows one more, empty name.
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string name = Trim(text.substr(start, comma - start));
        start = comma + 1;
        // TakeModifiers cuts the modifiers out of `name`, so the messages that must quote them use
        // this copy.
        const std::string written = name;
        const std::uint8_t modifiers = TakeModifiers(name);
        // TakeModifiers never strips a prefix that has nothing behind it, so an empty name here
        // means a blank between commas.
        if (name.empty()) {
            error = "an empty key name";
            return false;
        }
        if (modifiers != NoModifier && !chords) {
            error = "\"" + written + "\": only edit mode's keys take Ctrl or Shift";
            return false;
        }
        const std::uint8_t vk = Platform::VirtualKeyFromName(name);
        // Zero is the lookup's answer for an unknown name, so it can never stand for a key in a
        // chord.
        if (vk == 0) {
            error = "no key is named \"" + name + "\"";
            return false;
        }
        if (Platform::IsSystemKey(vk)) {
            error = "\"" + name + "\" belongs to the window system and never reaches the game";
            return false;
        }
        // In "Ctrl+Shift" the "Ctrl+" is taken as a modifier and "Shift" is left as the key, which
        // is refused. "Shift" alone has no modifier bits and passes, as run needs.
        if (modifiers != NoModifier && (vk == Platform::VkControl || vk == Platform::VkShift)) {
            error = "\"" + written + "\" has no key after its modifiers";
            return false;
        }
        const KeyChord chord{vk, modifiers};
        // Key and modifiers are compared together, so "Z, Ctrl+Z" keeps both while "W, W" keeps
        // one. The first mention sets the position, which matters because BoundKeyName shows the
        // front of the list.
        if (std::find(parsed.begin(), parsed.end(), chord) == parsed.end()) parsed.push_back(chord);
    }
    keys = std::move(parsed);
    return true;
}

// Writes Ctrl before Shift whatever order the player used, so a chord read from "Shift+Ctrl+Z" is
// shown as "Ctrl+Shift+Z".
std::string ChordName(KeyChord chord) {
    std::string name;
    if (chord.Modifiers & CtrlModifier) name += "Ctrl+";
    if (chord.Modifiers & ShiftModifier) name += "Shift+";
    return name + Platform::KeyName(chord.Key);
}

std::string KeyListText(const std::vector<KeyChord>& keys) {
    std::string text;
    for (const KeyChord& key : keys)
        text += (text.empty() ? "" : ", ") + ChordName(key);
    return text.empty() ? std::string("none") : text;
}

// Takes each pair of rows once, with the earlier row as `first`. The three outputs are written
// only when a collision is found.
bool FindKeyCollision(const KeyBindings& bindings, Action& first, Action& second, KeyChord& key) {
    for (std::size_t a = 0; a < ActionCount; ++a) {
        const ActionInfo& one = ActionTable[a];
        if (one.Places & InTheMenu) {
            const auto& keys = bindings[one.Id];
            // Only Return without modifiers is reserved. The menu's press is not a row of the
            // table, so the comparison of pairs below could not find it.
            const KeyChord press{MenuPressKey, NoModifier};
            if (std::find(keys.begin(), keys.end(), press) != keys.end()) {
                first = second = one.Id;
                key = press;
                return true;
            }
        }
        for (std::size_t b = a + 1; b < ActionCount; ++b) {
            const ActionInfo& other = ActionTable[b];
            // Jump and fly_up both default to Space and pass here: one works while walking, the
            // other while flying or editing, and the two have no place bit in common.
            if ((one.Places & other.Places) == 0) continue;
            for (const KeyChord& k : bindings[one.Id]) {
                const auto& keys = bindings[other.Id];
                // Whole chords are compared, so forward's Up and edit_move_forward's Ctrl+Up do
                // not collide although both work in edit mode.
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
