// Physical key (SDL scancode, named as on a US layout) to the engine's virtual-key code, so the
// movement keys stay under the same fingers whatever the keyboard layout. The window system's own
// name table is the one the settings file speaks, so a name works exactly as its documentation
// lists it.
#include "platform/KeyMap.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace Platform {

// Translates SDL scancodes into virtual-key codes, and key names to and from those codes. Both
// name functions go through this mapping, so a key added here becomes available to input and to
// names together. Several physical keys may share one code, so going from a code back to a name
// yields just one of them. Contiguous scancode runs are handled by arithmetic and the rest by the
// switch.
std::uint8_t VirtualKeyFromScancode(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<std::uint8_t>('A' + (scancode - SDL_SCANCODE_A));
    // Zero is left to the switch because SDL places it after 9, while the character '0' comes
    // before '1'.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<std::uint8_t>('1' + (scancode - SDL_SCANCODE_1));
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<std::uint8_t>(VkF1 + (scancode - SDL_SCANCODE_F1));
    // SDL's F13 to F24 don't follow F12 directly, so they need their own range; the 12 continues
    // the codes, making F13 VkF1 + 12 and F24 VkF1 + 23.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return static_cast<std::uint8_t>(VkF1 + 12 + (scancode - SDL_SCANCODE_F13));
    // Keypad 8 becomes VkNumpad0 + 8. Keypad 0 follows 9 in SDL's order, so the switch handles it.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return static_cast<std::uint8_t>(VkNumpad0 + 1 + (scancode - SDL_SCANCODE_KP_1));
    switch (scancode) {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_RETURN:
        return VkReturn;
    case SDL_SCANCODE_ESCAPE:
        return VkEscape;
    case SDL_SCANCODE_BACKSPACE:
        return VkBack;
    case SDL_SCANCODE_TAB:
        return VkTab;
    case SDL_SCANCODE_SPACE:
        return VkSpace;
    case SDL_SCANCODE_MINUS:
        return VkMinus;
    case SDL_SCANCODE_EQUALS:
        return VkEquals;
    case SDL_SCANCODE_LEFTBRACKET:
        return VkLeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
        return VkRightBracket;
    case SDL_SCANCODE_BACKSLASH:
        return VkBackslash;
    // This key stands in for the backslash key on ISO keyboards, so both give one code.
    case SDL_SCANCODE_NONUSHASH:
        return VkBackslash;
    case SDL_SCANCODE_SEMICOLON:
        return VkSemicolon;
    case SDL_SCANCODE_APOSTROPHE:
        return VkApostrophe;
    case SDL_SCANCODE_GRAVE:
        return VkGrave;
    case SDL_SCANCODE_COMMA:
        return VkComma;
    case SDL_SCANCODE_PERIOD:
        return VkPeriod;
    case SDL_SCANCODE_SLASH:
        return VkSlash;
    case SDL_SCANCODE_CAPSLOCK:
        return VkCapital;
    case SDL_SCANCODE_PRINTSCREEN:
        return VkSnapshot;
    case SDL_SCANCODE_SCROLLLOCK:
        return VkScroll;
    case SDL_SCANCODE_PAUSE:
        return VkPause;
    case SDL_SCANCODE_INSERT:
        return VkInsert;
    case SDL_SCANCODE_HOME:
        return VkHome;
    case SDL_SCANCODE_PAGEUP:
        return VkPrior;
    case SDL_SCANCODE_DELETE:
        return VkDelete;
    case SDL_SCANCODE_END:
        return VkEnd;
    case SDL_SCANCODE_PAGEDOWN:
        return VkNext;
    case SDL_SCANCODE_RIGHT:
        return VkRight;
    case SDL_SCANCODE_LEFT:
        return VkLeft;
    case SDL_SCANCODE_DOWN:
        return VkDown;
    case SDL_SCANCODE_UP:
        return VkUp;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return VkNumLock;
    case SDL_SCANCODE_KP_DIVIDE:
        return VkDivide;
    case SDL_SCANCODE_KP_MULTIPLY:
        return VkMultiply;
    case SDL_SCANCODE_KP_MINUS:
        return VkSubtract;
    case SDL_SCANCODE_KP_PLUS:
        return VkAdd;
    // Sharing Return's code means that binding a menu action to the keypad's Enter also counts as
    // a collision with MenuPressKey.
    case SDL_SCANCODE_KP_ENTER:
        return VkReturn;
    case SDL_SCANCODE_KP_0:
        return VkNumpad0;
    case SDL_SCANCODE_KP_PERIOD:
        return VkDecimal;
    case SDL_SCANCODE_NONUSBACKSLASH:
        return VkNonUsBackslash;
    case SDL_SCANCODE_APPLICATION:
        return VkApps;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return VkControl;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return VkShift; // both Shift keys arrive as the generic code
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return VkMenu;
    case SDL_SCANCODE_LGUI:
        return VkLeftWin;
    case SDL_SCANCODE_RGUI:
        return VkRightWin;
    default:
        // Callers treat 0 as no key: event translation and the release on focus loss queue no
        // message for it.
        return 0;
    }
}

// Presses, releases and the releases made on focus loss all choose their message type through this
// test, so a key goes down and up as the same kind. ParseKeyList refuses these keys in bindings.
bool IsSystemKey(std::uint8_t virtualKey) {
    return virtualKey == VkMenu || virtualKey == VkF10;
}

std::uint8_t VirtualKeyFromName(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The engine's one Shift stands for both keys.
    if (lower == "shift") return VkShift;
    // SDL gets the name as written, since its own lookup ignores case; the lowered copy serves
    // only the Shift test.
    const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
    return scancode == SDL_SCANCODE_UNKNOWN ? 0 : VirtualKeyFromScancode(scancode);
}

std::string KeyName(std::uint8_t virtualKey) {
    // Answered before the search, which would otherwise find the left key first and return "Left
    // Shift".
    if (virtualKey == VkShift) return "Shift";
    // Scans upward and takes the first match, so VkControl yields the left Ctrl key's name.
    for (int scancode = SDL_SCANCODE_A; scancode < SDL_NUM_SCANCODES; ++scancode)
        if (VirtualKeyFromScancode(scancode) == virtualKey)
            return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    return "";
}

} // namespace Platform
