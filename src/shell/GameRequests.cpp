// The requests the game may make of the shell; everything else of the shell's state it only reads.
#include "shell/Shell.h"

void RequestQuit() {
    Shell().QuitRequested = true;
}

void ConsumeMouseButton() {
    Input().MouseButton = ButtonNone;
}

void ConsumeKey(std::uint8_t virtualKey) {
    Input().KeyState[virtualKey] = false;
}

void ConsumePadButton(Platform::PadButton button) {
    Input().PadButtons[button] = false;
}

void ConsumeWheel() {
    Input().WheelNotches = 0;
}
