// SDL's events into the engine's own messages, in one place: keys by physical position to
// virtual-key codes, mouse positions through the screen mapping, the window system's own keys
// (Alt+Enter) acted on here, and a quit request as a close.
#include "platform/Platform.h"

#include "platform/KeyMap.h"
#include "platform/PlatformState.h"

namespace Platform {
namespace {

bool IsAltEnter(const SDL_Event& event) {
    const SDL_Scancode key = event.key.keysym.scancode;
    return event.type == SDL_KEYDOWN && (event.key.keysym.mod & KMOD_ALT) &&
           (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER);
}

void TranslateEvent(const SDL_Event& event) {
    const bool input = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP ||
                       event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
                       event.type == SDL_MOUSEBUTTONUP;
    if (input && ScriptRunning()) return; // the script is the only input while it runs
    switch (event.type) {
    case SDL_QUIT:
        QueueMessage(MsgClose);
        break; // also what SIGTERM and SIGINT become
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            QueueMessage(MsgClose);
        else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            if (State().FollowWindow) MatchWindowSystemGeometry();
            UpdateScreenMapping();
            QueueMessage(MsgSize, 0, PackPosition(event.window.data1, event.window.data2));
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // The window system's own full-screen switch; the game never sees these keys.
        if (IsAltEnter(event)) {
            if (!event.key.repeat) ToggleFullscreen();
            break;
        }
        const std::uint8_t vk = VirtualKeyFromScancode(event.key.keysym.scancode);
        if (vk == 0) break;
        const bool down = event.type == SDL_KEYDOWN;
        if (IsSystemKey(vk))
            QueueMessage(down ? MsgSysKeyDown : MsgSysKeyUp, vk);
        else
            QueueMessage(down ? MsgKeyDown : MsgKeyUp, vk);
        break;
    }
    case SDL_MOUSEMOTION:
        QueueMessage(MsgMouseMove, 0, PackWindowPosition(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        std::uint32_t id = MsgNone;
        if (event.button.button == SDL_BUTTON_LEFT)
            id = down ? MsgLButtonDown : MsgLButtonUp;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            id = down ? MsgRButtonDown : MsgRButtonUp;
        else if (event.button.button == SDL_BUTTON_MIDDLE)
            id = down ? MsgMButtonDown : MsgMButtonUp;
        if (id != MsgNone) QueueMessage(id, 0, PackWindowPosition(event.button.x, event.button.y));
        break;
    }
    default:
        break;
    }
}

} // namespace

void PumpEvents() {
    if (!State().VideoStarted) return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        TranslateEvent(event);
}

} // namespace Platform
