// SDL's events into the engine's own messages, in one place: keys by physical position to
// virtual-key codes, mouse positions through the screen mapping, the window system's own keys
// (Alt+Enter) acted on here, gamepads handed to Pads.cpp, the window's focus, visibility and geometry handed
// to Focus.cpp, and a quit request as a close.
#include "platform/Messages.h"
#include "platform/Window.h"

#include "platform/KeyMap.h"
#include "platform/PlatformState.h"

namespace Platform {
namespace {

bool IsAltEnter(const SDL_Event& event) {
    const SDL_Scancode key = event.key.keysym.scancode;
    return event.type == SDL_KEYDOWN && (event.key.keysym.mod & KMOD_ALT) &&
           (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER);
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
    // Focus and visibility belong to real input: a script is the only input while it runs.
    const bool real = !ScriptRunning();
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        QueueMessage(MsgClose);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        MatchWindowSystemGeometry();
        UpdateScreenMapping();
        WindowChanged();
        QueueMessage(MsgSize, 0, PackPosition(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_MOVED:
        WindowChanged();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (real) FocusGained();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (real) FocusLost();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        if (real) VisibilityChanged(false);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
        if (real) VisibilityChanged(true);
        break;
    default:
        break;
    }
}

void TranslateKey(const SDL_KeyboardEvent& event) {
    PlatformState& s = State();
    const bool down = event.type == SDL_KEYDOWN;
    // Auto-repeat, or a press of a key already down: the key stays held and nothing new happens,
    // so a held key acts once (Alt+Enter included).
    const SDL_Scancode scancode = event.keysym.scancode;
    const bool known = scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES;
    if (down && (event.repeat || (known && s.RealKeysHeld[scancode]))) return;
    if (known) s.RealKeysHeld[scancode] = down;
    // The window system's own full-screen switch; the game never sees these keys.
    SDL_Event whole{};
    whole.key = event;
    if (IsAltEnter(whole)) {
        ToggleFullscreen();
        return;
    }
    const std::uint8_t vk = VirtualKeyFromScancode(scancode);
    if (vk == 0) return;
    if (IsSystemKey(vk))
        QueueMessage(down ? MsgSysKeyDown : MsgSysKeyUp, vk);
    else
        QueueMessage(down ? MsgKeyDown : MsgKeyUp, vk);
}

void TranslateButton(const SDL_MouseButtonEvent& event) {
    PlatformState& s = State();
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    std::uint32_t id = MsgNone;
    if (event.button == SDL_BUTTON_LEFT)
        id = down ? MsgLButtonDown : MsgLButtonUp;
    else if (event.button == SDL_BUTTON_RIGHT)
        id = down ? MsgRButtonDown : MsgRButtonUp;
    else if (event.button == SDL_BUTTON_MIDDLE)
        id = down ? MsgMButtonDown : MsgMButtonUp;
    if (id == MsgNone) return;
    const std::uint32_t mask = SDL_BUTTON(event.button);
    s.RealButtonsHeld = down ? s.RealButtonsHeld | mask : s.RealButtonsHeld & ~mask;
    s.LastX = event.x;
    s.LastY = event.y;
    QueueMessage(id, 0, PackWindowPosition(event.x, event.y));
}

void TranslateEvent(const SDL_Event& event) {
    const bool input = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP ||
                       event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
                       event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL;
    if (input && ScriptRunning()) return; // the script is the only input while it runs
    PlatformState& s = State();
    switch (event.type) {
    case SDL_QUIT:
        QueueMessage(MsgClose);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_MOUSEMOTION:
        // Relative motion is kept for mouse look where the pointer cannot be put back.
        s.RelativeX += event.motion.xrel;
        s.RelativeY += event.motion.yrel;
        s.LastX = event.motion.x;
        s.LastY = event.motion.y;
        QueueMessage(MsgMouseMove, 0, PackWindowPosition(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button);
        break;
    case SDL_MOUSEWHEEL: {
        const std::int32_t notches =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (notches != 0)
            QueueMessage(MsgMouseWheel, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(notches)));
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        TranslatePadEvent(event); // a script's pads count while it runs; Pads.cpp tells them apart
        break;
    default:
        break;
    }
}

} // namespace

void PumpEvents() {
    QueueEndOfSession();
    if (!State().VideoStarted) return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        TranslateEvent(event);
}

} // namespace Platform
