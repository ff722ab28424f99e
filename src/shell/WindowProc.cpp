// The window procedure: turns messages into the polled input state; acts itself only on close,
// the frames-per-second title and the working-set trim. A press released before any frame saw
// it stays down for one frame, so quick taps and touchpad clicks are not lost.
#include "shell/Shell.h"

#include "platform/Messages.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"

#include <cmath>

namespace {
// Ctrl and Shift as the fingers hold them now: a quick tap already released still shows in the
// key table until a frame has seen it, but it is no longer held for the next key.
std::uint8_t ModifiersDown(const InputState& input) {
    const auto down = [&input](std::uint8_t key) { return input.KeyState[key] && !input.KeyReleaseDue[key]; };
    return (down(Platform::VkControl) ? CtrlModifier : NoModifier) |
           (down(Platform::VkShift) ? ShiftModifier : NoModifier);
}

void PressKey(std::uint8_t key) {
    InputState& input = Input();
    // Auto-repeat of a key already down is no new press.
    if (!input.KeyState[key]) {
        input.KeyUnseen[key] = true;
        input.KeyPressModifiers[key] = ModifiersDown(input);
    }
    input.KeyState[key] = true;
    input.KeyReleaseDue[key] = false;
}

void ReleaseKey(std::uint8_t key) {
    InputState& input = Input();
    if (input.KeyUnseen[key])
        input.KeyReleaseDue[key] = true;
    else
        input.KeyState[key] = false;
}

// Pad buttons follow the keys' rules: a tap between two frames is seen by one.
void PressPadButton(std::uintptr_t button) {
    if (button >= Platform::PadButtonCount) return;
    InputState& input = Input();
    if (!input.PadButtons[button]) input.PadButtonUnseen[button] = true;
    input.PadButtons[button] = true;
    input.PadButtonReleaseDue[button] = false;
}

void ReleasePadButton(std::uintptr_t button) {
    if (button >= Platform::PadButtonCount) return;
    InputState& input = Input();
    if (input.PadButtonUnseen[button])
        input.PadButtonReleaseDue[button] = true;
    else
        input.PadButtons[button] = false;
}

void PressButton(Platform::Handle window, std::int32_t code) {
    Platform::ReleaseCapture();
    Platform::SetCapture(window);
    InputState& input = Input();
    input.MouseButton = code;
    input.ButtonUnseen = true;
    input.ButtonReleaseDue = false; // the new press replaces the code a waiting release would clear
}

void ReleaseButton() {
    Platform::ReleaseCapture();
    Input().MouseButton = ButtonNone; // whichever button was pressed last
}

void ReleaseButtonOnceSeen() {
    InputState& input = Input();
    if (input.ButtonUnseen)
        input.ButtonReleaseDue = true;
    else
        ReleaseButton();
}

// Every mouse message carries where the pointer was: a press right after the window moved or
// changed size, before any motion, acts where it happened, not at the last motion's spot.
void NotePosition(std::intptr_t longParam) {
    InputState& input = Input();
    input.MouseX = static_cast<float>(static_cast<std::uint32_t>(longParam) & 0xFFFFu);
    input.MouseY = static_cast<float>((static_cast<std::uint32_t>(longParam) >> 16) & 0xFFFFu);
}

void ShowFramesPerSecond(Platform::Handle window) {
    ShellState& shell = Shell();
    const std::int32_t fps = static_cast<std::int32_t>(
        std::lround(static_cast<double>(shell.FrameCount) * 1000.0 / FpsTimerInterval));
    Platform::SetWindowText(window, std::string(EngineTitle) + "   [" + IntegerText(fps) + " FPS]");
    shell.FrameCount = 0;
}
} // namespace

std::int32_t EngineWindowProc(Platform::Handle window, std::uint32_t message, std::uintptr_t wordParam,
                              std::intptr_t longParam) {
    switch (message) {
    case Platform::MsgCreate:
    case Platform::MsgSize:
        // Nothing to do here: the platform layer maps the screen into the window whenever the
        // window is made or resized, and every frame sets its viewport from that mapping.
        return 0;
    case Platform::MsgClose:
        if (Shell().Hooks.MayClose && !Shell().Hooks.MayClose()) return 0;
        Platform::PostQuitMessage(0);
        return 0;
    case Platform::MsgEndSession:
        if (Shell().Hooks.EndSession) Shell().Hooks.EndSession();
        Platform::PostQuitMessage(0);
        return 0;
    case Platform::MsgKeyDown:
        PressKey(static_cast<std::uint8_t>(wordParam & 0xFF));
        return 0;
    case Platform::MsgKeyUp:
        ReleaseKey(static_cast<std::uint8_t>(wordParam & 0xFF));
        return 0;
    case Platform::MsgMouseMove:
        NotePosition(longParam);
        return 0;
    case Platform::MsgLButtonDown:
        NotePosition(longParam);
        PressButton(window, ButtonLeft);
        return 0;
    case Platform::MsgRButtonDown:
        NotePosition(longParam);
        PressButton(window, ButtonRight);
        return 0;
    case Platform::MsgMButtonDown:
        NotePosition(longParam);
        PressButton(window, ButtonMiddle);
        return 0;
    case Platform::MsgLButtonUp:
    case Platform::MsgRButtonUp:
    case Platform::MsgMButtonUp:
        NotePosition(longParam);
        ReleaseButtonOnceSeen();
        return 0;
    case Platform::MsgMouseWheel:
        Input().WheelNotches += static_cast<std::int32_t>(static_cast<std::uint32_t>(wordParam));
        return 0;
    case Platform::MsgPadButtonDown:
        PressPadButton(wordParam);
        return 0;
    case Platform::MsgPadButtonUp:
        ReleasePadButton(wordParam);
        return 0;
    case Platform::MsgPadAxis:
        if (wordParam < Platform::PadAxisCount)
            Input().PadAxes[wordParam] = static_cast<std::int32_t>(longParam);
        return 0;
    case Platform::MsgPadsChanged:
        Input().PadsConnected = static_cast<std::int32_t>(wordParam);
        return 0;
    case Platform::MsgTimer:
        if (wordParam == FpsTimerId)
            ShowFramesPerSecond(window);
        else if (wordParam == TrimTimerId)
            TrimWorkingSet();
        return 0;
    default:
        return Platform::DefWindowProc(window, message, wordParam, longParam);
    }
}

void InputFrameRan() {
    InputState& input = Input();
    input.WheelNotches = 0;
    for (int key = 0; key < 256; ++key) {
        input.KeyUnseen[key] = false;
        if (input.KeyReleaseDue[key]) {
            input.KeyState[key] = false;
            input.KeyReleaseDue[key] = false;
        }
    }
    for (int button = 0; button < Platform::PadButtonCount; ++button) {
        input.PadButtonUnseen[button] = false;
        if (input.PadButtonReleaseDue[button]) {
            input.PadButtons[button] = false;
            input.PadButtonReleaseDue[button] = false;
        }
    }
    input.ButtonUnseen = false;
    if (input.ButtonReleaseDue) {
        input.ButtonReleaseDue = false;
        ReleaseButton();
    }
}

void TrimWorkingSet() {
    Platform::TrimWorkingSet();
}

std::string IntegerText(std::int32_t value) {
    return std::to_string(value);
}
