// The menu frame's drawing and the buttons' hit test.
#include "game/Menu.h"

#include "game/Notice.h"
#include "game/Startup.h"
#include "render/BlendModes.h"
#include "render/GLState.h"
#include "render/ScreenText.h"
#include "shell/Shell.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>

namespace {
// Raster positions of the watermark, drawn in this order.
constexpr float WatermarkSpots[4][2] = {{680, 580}, {0, 580}, {680, 20}, {0, 20}};

const TColor4 White{1, 1, 1, 1};
// Warm yellow: stands out on the menu's dark background and its grey buttons alike.
const TColor4 HighlightColour{1.0f, 0.85f, 0.2f, 1.0f};
constexpr float HighlightDepth = 5; // in front of the buttons, behind the cursor

bool StrictlyInside(float value, float low, float length) {
    return low < value && value < low + length;
}
bool InRows(float y, const MenuRect& rect) {
    return StrictlyInside(y, rect.Top, rect.Height);
}

void DrawMenuQuad(std::int32_t texture, const MenuRect& rect, float depth) {
    BindTexture(texture);
    DrawQuad2D(AnchorTopLeft, White, rect.Left, rect.Top, rect.Width, rect.Height, depth, BlendOff);
}

// Four untextured bars just outside the button, so its picture stays whole.
void DrawHighlight(const MenuRect& r) {
    BindTexture(-1);
    const float w = HighlightWidth;
    const float bars[4][4] = {{r.Left - w, r.Top - w, r.Width + 2 * w, w},
                              {r.Left - w, r.Top + r.Height, r.Width + 2 * w, w},
                              {r.Left - w, r.Top, w, r.Height},
                              {r.Left + r.Width, r.Top, w, r.Height}};
    for (const auto& bar : bars)
        DrawQuad2D(AnchorTopLeft, HighlightColour, bar[0], bar[1], bar[2], bar[3], HighlightDepth, BlendOff);
}
} // namespace

bool InButtonColumn(float x) {
    return StrictlyInside(x, NewGameRect.Left, NewGameRect.Width);
}

bool OptionsButtonShown() {
    return Engine().OptionsButtonTexture >= 0;
}

MenuButton ButtonAt(float y, bool continueShown) {
    // The rows do not overlap, so at most one holds y.
    if (InRows(y, OptionsRect) && OptionsButtonShown()) return MenuButton::Options;
    if (continueShown && InRows(y, ContinueRect)) return MenuButton::Continue;
    if (InRows(y, NewGameRect)) return MenuButton::NewGame;
    if (InRows(y, SaveRect)) return MenuButton::Save;
    if (InRows(y, LoadRect)) return MenuButton::Load;
    if (InRows(y, ExitRect)) return MenuButton::Exit;
    return MenuButton::None;
}

void BeginMenuFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetScreenViewport();
    SetProjection(ScreenProjection, ScreenWidth, ScreenHeight);
    glPushMatrix();
}

void DrawMenuPicture(bool continueShown) {
    EngineObjects& e = Engine();
    // Nearest to the viewer, so the background and buttons drawn later stay behind it.
    for (const auto& spot : WatermarkSpots)
        e.WatermarkFont.Draw(spot[0], spot[1], WatermarkDepth);

    DrawMenuQuad(e.MenuBackgroundTexture, BackgroundRect, BackgroundDepth);
    if (continueShown) DrawMenuQuad(e.ContinueButtonTexture, ContinueRect, ButtonDepth);
    DrawMenuQuad(e.NewButtonTexture, NewGameRect, ButtonDepth);
    DrawMenuQuad(e.SaveButtonTexture, SaveRect, ButtonDepth);
    DrawMenuQuad(e.LoadButtonTexture, LoadRect, ButtonDepth);
    DrawMenuQuad(e.ExitButtonTexture, ExitRect, ButtonDepth);
    if (OptionsButtonShown()) DrawMenuQuad(e.OptionsButtonTexture, OptionsRect, ButtonDepth);
}

void DrawMenu(bool continueShown, MenuButton highlight) {
    EngineObjects& e = Engine();
    const InputState& input = Input();
    DrawMenuPicture(continueShown);
    if (highlight != MenuButton::None) DrawHighlight(ButtonRect(highlight));
    BindTexture(e.CursorTexture);
    DrawQuad2D(AnchorCentre, White, input.MouseX, input.MouseY, CursorSize, CursorSize, CursorDepth,
               BlendAlpha);
    DrawNotice();
    EndFrame();
}
