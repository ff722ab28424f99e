// The window's focus and visibility as the window system reports them. A window without the focus
// belongs to someone else's input: the engine lets go of the pointer, and of every key and button
// it holds, as releases through the queue so the game sees them released. A minimised or hidden
// window draws nothing (the queue waits instead). Coming back, or any change of the window's size,
// position or mode, makes the next frame's mouse look read no travel.
#include "platform/KeyMap.h"
#include "platform/PlatformState.h"

namespace Platform {

void FocusLost() {
    PlatformState& s = State();
    s.Focused = false;
    ReleasePointerHold();
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        if (!s.RealKeysHeld[scancode]) continue;
        s.RealKeysHeld[scancode] = false;
        const std::uint8_t vk = VirtualKeyFromScancode(scancode);
        if (vk != 0) QueueMessage(IsSystemKey(vk) ? MsgSysKeyUp : MsgKeyUp, vk);
    }
    const struct {
        std::uint32_t Mask, Message;
    } buttons[] = {
        {SDL_BUTTON_LMASK, MsgLButtonUp}, {SDL_BUTTON_RMASK, MsgRButtonUp}, {SDL_BUTTON_MMASK, MsgMButtonUp}};
    for (const auto& button : buttons)
        if (s.RealButtonsHeld & button.Mask)
            QueueMessage(button.Message, 0, PackWindowPosition(s.LastX, s.LastY));
    s.RealButtonsHeld = 0;
    ReleaseRealPads();
}

void FocusGained() {
    State().Focused = true;
    WindowChanged(); // the pointer comes back from wherever the player left it
}

void VisibilityChanged(bool visible) {
    PlatformState& s = State();
    if (visible && s.Minimised) WindowChanged();
    s.Minimised = !visible;
}

void WindowChanged() {
    State().DiscardLook = true;
}

} // namespace Platform
