// One frame of the 3D scene: keys, view, click, sky, world, the debug HUD, the present, and
// only then the physics step.
#pragma once

#include <array>
#include <string>

// Frame times above this are used as this, so a stall moves the viewer at most one such step.
constexpr float MaxFrameTime = 100.0f;

struct HudLine {
    float Y;
    std::string Text;
};
constexpr int HudLineCount = 8;
constexpr float HudX = 40, HudDepth = 0;
// The eight lines of the HUD as they stand now, top to bottom.
std::array<HudLine, HudLineCount> HudLines();

// The game-frame hook RunFrame uses while the menu is hidden.
void GameFrame();
