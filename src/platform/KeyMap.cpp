// Physical key (SDL scancode, named as on a US layout) to the engine's virtual-key code, so the
// movement keys stay under the same fingers whatever the keyboard layout.
#include "platform/KeyMap.h"

#include <SDL.h>

namespace Platform {

std::uint8_t VirtualKeyFromScancode(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<std::uint8_t>('A' + (scancode - SDL_SCANCODE_A));
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<std::uint8_t>('1' + (scancode - SDL_SCANCODE_1));
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<std::uint8_t>(VkF1 + (scancode - SDL_SCANCODE_F1));
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return static_cast<std::uint8_t>(VkF1 + 12 + (scancode - SDL_SCANCODE_F13));
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return static_cast<std::uint8_t>(97 + (scancode - SDL_SCANCODE_KP_1)); // numpad 1..9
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
        return 189;
    case SDL_SCANCODE_EQUALS:
        return 187;
    case SDL_SCANCODE_LEFTBRACKET:
        return 219;
    case SDL_SCANCODE_RIGHTBRACKET:
        return 221;
    case SDL_SCANCODE_BACKSLASH:
        return 220;
    case SDL_SCANCODE_NONUSHASH:
        return 220;
    case SDL_SCANCODE_SEMICOLON:
        return 186;
    case SDL_SCANCODE_APOSTROPHE:
        return 222;
    case SDL_SCANCODE_GRAVE:
        return 192;
    case SDL_SCANCODE_COMMA:
        return 188;
    case SDL_SCANCODE_PERIOD:
        return 190;
    case SDL_SCANCODE_SLASH:
        return 191;
    case SDL_SCANCODE_CAPSLOCK:
        return VkCapital;
    case SDL_SCANCODE_PRINTSCREEN:
        return 44;
    case SDL_SCANCODE_SCROLLLOCK:
        return 145;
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
        return 144;
    case SDL_SCANCODE_KP_DIVIDE:
        return 111;
    case SDL_SCANCODE_KP_MULTIPLY:
        return 106;
    case SDL_SCANCODE_KP_MINUS:
        return 109;
    case SDL_SCANCODE_KP_PLUS:
        return 107;
    case SDL_SCANCODE_KP_ENTER:
        return VkReturn;
    case SDL_SCANCODE_KP_0:
        return 96;
    case SDL_SCANCODE_KP_PERIOD:
        return 110;
    case SDL_SCANCODE_NONUSBACKSLASH:
        return 226;
    case SDL_SCANCODE_APPLICATION:
        return 93;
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
        return 91;
    case SDL_SCANCODE_RGUI:
        return 92;
    default:
        return 0;
    }
}

bool IsSystemKey(std::uint8_t virtualKey) {
    return virtualKey == VkMenu || virtualKey == VkF10;
}

} // namespace Platform
