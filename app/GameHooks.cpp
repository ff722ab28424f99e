// The hooks this executable gives the shell: the game's start-up and frame, with the trace
// and the timedemo clock wrapped around the frame.
#include "EngineHooks.h"

#include "FrameTrace.h"
#include "GameHooksState.h"
#include "PlayerScreenshot.h"
#include "game/Flow.h"
#include "game/Movement.h"
#include "game/Startup.h"
#include "platform/Platform.h"

namespace {
AutomationState AutomationData;

void Frame() {
    AutomationState& a = AutomationData;
    if (!a.Started) {
        a.Started = true;
        a.FirstFrame = std::chrono::steady_clock::now();
    }
    // The row says which screen this frame drew, even when the frame switched screens.
    const bool menuFrame = GameFlow().InMenu;
    const std::uint32_t before = Platform::PresentedFrames();
    NoteScreenshotKey();
    RunFrame();
    SaveScreenshotTaken();
    const std::uint32_t frame = Platform::PresentedFrames();
    // A frame that presented nothing (no scene yet) is not a rendered frame.
    if (frame == before || !a.Trace.IsOpen()) return;
    const TCamera& camera = Engine().MainCamera;
    a.Trace.WriteRow(frame, menuFrame, camera.Position.x, camera.Position.y, camera.Position.z, camera.Yaw,
                     camera.Pitch, Player().OnGround, GameFlow().FrameTime,
                     GameFlow().Mode != PlayMode::Walk);
}
} // namespace

AutomationState& Automation() {
    return AutomationData;
}

EngineHooks GameHooks() {
    // Closing the window with unsaved map edits says so once, and closes when asked again.
    return EngineHooks{StartupInit, Frame, [] { return MayDiscardEdits(DiscardStep::Quit); }};
}
