// Where the 800 x 600 screen lies in the window: the letterboxed viewport, the mapping of window
// pixels to screen pixels that pointer positions go through, and the fonts' scale that follows it.
// Whatever the window's size (the player's scale, full screen, a window manager's resize, a
// high-density display), the picture fills the largest centred 4:3 rectangle of the drawable; an
// 800 x 600 window is the identity.
#include "platform/Window.h"

#include "platform/BitmapFont.h"
#include "platform/PlatformState.h"

#include <algorithm>
#include <cmath>

namespace Platform {
namespace {
// The letterboxed viewport grows in steps of this many 4:3 units (8 x 6 pixels): its centre,
// where mouse look puts the pointer back, then lies on a whole pixel.
constexpr int ViewportStep = 2;
} // namespace

void UpdateScreenMapping() {
    PlatformState& s = State();
    if (!s.Window) return;
    int windowWidth = 0, windowHeight = 0, width = 0, height = 0;
    SDL_GetWindowSize(s.Window, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(s.Window, &width, &height);
    if (width <= 0 || height <= 0 || windowWidth <= 0 || windowHeight <= 0) return;
    ScreenMapping m;
    int units = std::min(width / 4, height / 3);
    units -= units % ViewportStep;
    units = std::max(units, ViewportStep);
    m.ViewWidth = 4 * units;
    m.ViewHeight = 3 * units;
    m.ViewX = (width - m.ViewWidth) / 2;
    m.ViewY = (height - m.ViewHeight) / 2;
    m.DrawableWidth = width;
    m.DrawableHeight = height;
    // The pointer comes in window units, which a high-density display makes coarser than the
    // drawable's pixels.
    const double perPixel = static_cast<double>(windowWidth) / width;
    m.Left = m.ViewX * perPixel;
    m.Top = (height - m.ViewY - m.ViewHeight) * perPixel;
    m.Scale = m.ViewWidth * perPixel / ScreenWidth;
    s.Mapping = m;
    const double fontScale = static_cast<double>(m.ViewHeight) / ScreenHeight;
    SetFontScale(fontScale, s.Context != nullptr && s.CurrentDC != 0);
}

double ScreenX(double windowX) {
    return (windowX - State().Mapping.Left) / State().Mapping.Scale;
}
double ScreenY(double windowY) {
    return (windowY - State().Mapping.Top) / State().Mapping.Scale;
}

std::intptr_t PackPosition(int x, int y) {
    // Unsigned 16-bit fields: a captured pointer left of the window arrives near 65535.
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                                      ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}

std::intptr_t PackWindowPosition(int x, int y) {
    return PackPosition(static_cast<int>(std::floor(ScreenX(x))), static_cast<int>(std::floor(ScreenY(y))));
}

void GetScreenViewport(int& x, int& y, int& width, int& height) {
    const ScreenMapping& m = State().Mapping;
    x = m.ViewX;
    y = m.ViewY;
    width = m.ViewWidth;
    height = m.ViewHeight;
}

} // namespace Platform
