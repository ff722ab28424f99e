// The main loop: every waiting message first, then exactly one frame, then its time.
// After the frame, releases that arrived before it saw their press take effect. A script's
// `frametime` stands in for the measured time of its frame.
#include "shell/Shell.h"

#include "common/Screen.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Window.h"

namespace {
ShellState ShellData;
InputState InputData;
} // namespace

ShellState& Shell() {
    return ShellData;
}
InputState& Input() {
    return InputData;
}

void ResetShellState() {
    const EngineHooks hooks = ShellData.Hooks;
    ShellData = ShellState{};
    ShellData.Hooks = hooks;
    InputData = InputState{};
}

void SetEngineHooks(const EngineHooks& hooks) {
    ShellData.Hooks = hooks;
}

bool RunMainLoop() {
    ShellState& shell = Shell();
    shell.QuitRequested = false;
    if (!OpenEngineWindow(ScreenWidth, ScreenHeight)) return false;
    shell.LastTick = Platform::GetTickCount();
    while (!shell.QuitRequested) {
        Platform::WindowMessage message;
        if (Platform::PeekMessage(message)) {
            if (message.Id == Platform::MsgQuit)
                shell.QuitRequested = true;
            else
                Platform::DispatchMessage(message);
            continue;
        }
        ++shell.FrameCount;
        if (shell.Hooks.RunFrame) shell.Hooks.RunFrame();
        InputFrameRan();
        const std::uint32_t now = Platform::GetTickCount();
        // Unsigned difference: stays small across the wrap of the 32-bit clock.
        shell.FrameTime = static_cast<float>(static_cast<std::uint32_t>(now - shell.LastTick));
        shell.LastTick = Platform::GetTickCount();
        // A recording replays the time each frame had when it was played.
        std::uint32_t recorded = 0;
        if (Platform::ScriptFrameTime(Platform::PresentedFrames() + 1, recorded))
            shell.FrameTime = static_cast<float>(recorded);
    }
    CloseEngineWindow();
    return true;
}
