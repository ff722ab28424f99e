// The bar and step name drawn over a dimmed backdrop while a long load runs.
#include "game/LoadProgress.h"

#include "common/Color.h"
#include "common/Screen.h"
#include "game/HudText.h"
#include "platform/Window.h"
#include "render/BlendModes.h"
#include "render/GLState.h"
#include "render/ScreenText.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>
#include <string>

namespace {
LoadProgressState State;

const TColor4 Shade{0, 0, 0, 1 - BackdropBrightness};
const TColor4 TrackColor{0.15f, 0.15f, 0.15f, 1};
const TColor4 FillColor{0.95f, 0.75f, 0.2f, 1};
const TColor4 TextColor{1, 1, 1, 1};
// In front of everything a backdrop draws (the menu's nearest piece lies at depth 0).
constexpr float ShadeDepth = -0.4f, TrackDepth = -0.6f, FillDepth = -0.7f, TextDepth = -0.8f;

} // namespace

void DrawLoadPicture(const char* step, int index, int steps) {
    // The frame that runs the load goes on afterwards with its state as it was.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    SetProjection(ScreenProjection, ScreenWidth, ScreenHeight);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    if (State.Backdrop) State.Backdrop();

    glDisable(GL_TEXTURE_2D);
    DrawQuad2D(AnchorTopLeft, Shade, 0, 0, ScreenWidth, ScreenHeight, ShadeDepth, BlendAlpha);
    DrawQuad2D(AnchorTopLeft, TrackColor, ProgressBarLeft, ProgressBarTop, ProgressBarWidth,
               ProgressBarHeight, TrackDepth, BlendOff);
    const float done = steps > 0 ? static_cast<float>(index) / static_cast<float>(steps) : 0;
    if (done > 0)
        DrawQuad2D(AnchorTopLeft, FillColor, ProgressBarLeft, ProgressBarTop, ProgressBarWidth * done,
                   ProgressBarHeight, FillDepth, BlendOff);
    {
        HudFontLoan loan;
        loan.Font.Text = step;
        loan.Font.Color = TextColor;
        loan.Font.Draw(ProgressBarLeft, ProgressTextY, TextDepth);
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

LoadProgressState& LoadProgress() {
    return State;
}

void ResetLoadProgress() {
    State = LoadProgressState{};
}

void BeginLoadProgress(std::function<void()> backdrop) {
    State.Start = std::chrono::steady_clock::now();
    State.Running = true;
    State.Backdrop = std::move(backdrop);
    State.Shown = 0;
}

void ShowLoadProgress(const char* step, int index, int steps) {
    if (!State.Running) return;
    const auto waited = std::chrono::steady_clock::now() - State.Start;
    if (waited < std::chrono::milliseconds(State.DelayMs)) return;
    DrawLoadPicture(step, index, steps);
    glFlush();
    Platform::PresentLoadPicture();
    ++State.Shown;
}

void EndLoadProgress() {
    const bool shown = State.Running && State.Shown > 0;
    State.Running = false;
    State.Backdrop = nullptr;
    // The frame that ran the load had just cleared its buffers; it goes on from there.
    if (shown) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
