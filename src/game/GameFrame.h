// One frame of the 3D scene: keys, view, click, sky, world, the debug HUD, the present, and
// only then the physics step.
#pragma once

#include "game/Menu.h"

#include <array>
#include <string>

struct EditView;
class TCamera;

// Frame times above this are used as this, so a stall moves the viewer at most one such step.
constexpr float MaxFrameTime = 100.0f;

struct HudLine {
    float Y;
    std::string Text;
};
constexpr int HudLineCount = 8;
constexpr float HudX = 40, HudDepth = 0;
// The eight lines of the HUD as they stand now, top to bottom, with this frame's time.
std::array<HudLine, HudLineCount> HudLines(float frameTime);

// What the game flow hands a game frame, and what the frame hands back.
struct GameFrameStep {
    float FrameTime = 0;    // in: the shell's measurement; out: as the frame used it, capped
    bool Flying = false;    // the fly keys and step replace walking and physics
    bool Editing = false;   // edit mode: its overlay and panel, and no movement while Ctrl is held
    bool MenuShown = false; // the menu went up this frame: a pending click works its buttons
    bool ContinueShown = false;
    MenuButton Click = MenuButton::None; // out: the menu button this frame's click worked
};

// Where edit mode sees from: the camera's eye, its sphere's centre and its angles. The flow's
// click and keys and the frame's overlay use this one view.
EditView EditViewOf(const TCamera& camera);

// Runs one game frame on the engine's objects. The flow has read its own keys (Escape, the map
// makers' keys) before; everything else of the frame happens here, in order.
void GameFrame(GameFrameStep& step);
