// The hooks this executable gives the shell: the game's start-up and frame, with the trace,
// the timedemo clock, the recording and the replay's checks wrapped around the frame.
#include "EngineHooks.h"

#include "FrameTrace.h"
#include "GameHooksState.h"
#include "PlayerScreenshot.h"
#include "game/Flow.h"
#include "game/Movement.h"
#include "game/Startup.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "shell/Shell.h"

#include <algorithm>
#include <cstdio>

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
    // The time this frame steps with, as measured: the game frame caps it, the recording not.
    const float frameTime = Shell().FrameTime;
    NoteScreenshotKey();
    RunFrame();
    SaveScreenshotTaken();
    const std::uint32_t frame = Platform::PresentedFrames();
    // A frame that presented nothing (no scene yet) is not a rendered frame.
    if (frame == before) return;
    a.LastPresented = std::chrono::steady_clock::now();
    const TCamera& camera = Engine().MainCamera;
    const RecordedViewer viewer{
        {camera.Position.x, camera.Position.y, camera.Position.z, camera.Yaw, camera.Pitch}};
    if (a.Recording.IsOpen()) {
        double lookX = 0, lookY = 0;
        const bool looked = Platform::TakeRecordedLook(lookX, lookY);
        a.Recording.EndFrame(frame, static_cast<std::uint32_t>(std::max(frameTime, 0.0f)), looked, lookX,
                             lookY, viewer);
        // Play goes on; the player hears of it now and the run's status says it at the end.
        if (!a.Recording.WriteError().empty() && !a.RecordingFailureShown) {
            a.RecordingFailureShown = true;
            std::fprintf(stderr, "drask: %s\n", a.Recording.WriteError().c_str());
        }
    }
    std::string report;
    if (!a.Checks.Compare(frame, viewer, report)) {
        a.Divergence = report;
        std::fprintf(stderr, "drask: %s\n", report.c_str());
    }
    if (!a.Trace.IsOpen()) return;
    a.Trace.WriteRow(frame, menuFrame, camera.Position.x, camera.Position.y, camera.Position.z, camera.Yaw,
                     camera.Pitch, Player().OnGround, GameFlow().FrameTime,
                     GameFlow().Mode != PlayMode::Walk);
}
} // namespace

void RecordMessage(const Platform::WindowMessage& message) {
    AutomationData.Recording.NoteMessage(message);
}

AutomationState& Automation() {
    return AutomationData;
}

EngineHooks GameHooks() {
    // Closing the window with unsaved map edits says so once, and closes when asked again.
    return EngineHooks{StartupInit, Frame, [] { return MayDiscardEdits(DiscardStep::Quit); }, EndSession};
}
