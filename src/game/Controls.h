// The player's controls: the keys as bound, the gamepad's settings, and what the keyboard and the
// pads together ask of the viewer and of the menu in a frame. Everything else of the game reads
// actions from here, never a key code or a pad button of its own; edit mode's keys and the Shift
// of its click are read by the editor's input unit, from the key table the flow hands it.
#pragma once

#include "common/PadSettings.h"
#include "controls/KeyBindings.h"
#include "shell/Shell.h"

struct ControlSettings {
    KeyBindings Keys = DefaultKeyBindings();
    PadSettings Pad;
};
// The player's, set before the loop starts; the defaults are the keys without settings.
ControlSettings& Controls();
void ResetControls();

// What the player asks of the viewer in one frame. Each direction is a share of its full speed:
// 1 with one of its keys held, otherwise the left stick's tilt that way (0 inside the dead zone),
// so full tilt is a key and a diagonal tilt is two keys at their shares.
struct MoveIntent {
    double Forward = 0, Back = 0, Left = 0, Right = 0;
    bool Run = false;  // run, or fly faster
    bool Jump = false; // walking
    bool End = false;
    bool Rise = false, Sink = false; // flying
};
MoveIntent IntentFromKeys(const bool* keys, const KeyBindings& bindings);
// Keys and pads: the left stick moves, a shoulder button or the left stick pressed in runs, A
// jumps (rises while flying) and B sinks while flying.
MoveIntent ReadMoveIntent(const InputState& input, const ControlSettings& controls);

// A stick axis as a share of full tilt, -1..1, 0 inside `deadZone`. Past the dead zone the tilt
// counts as it is, so half tilt is half speed.
double StickShare(std::int32_t axis, double deadZone);

// The right stick's turn for a frame of `frameTime` ms, in degrees: right and down positive, as
// the mouse turns (down is up with invert_y).
void PadLook(const InputState& input, const PadSettings& pad, float frameTime, double& yaw, double& pitch);

// The menu key pressed (a key bound to "menu"), or Start or Back of a pad when `padToggles`;
// whichever were pressed are consumed, so each acts once per press.
bool TakeMenuToggle(bool padToggles);

// The menu's own steps from the keyboard (the keys of forward and back, Return) and the pads (the
// D-pad, the left stick pushed up or down, A). What was used is consumed: the game ignores a key
// or button that acted in the menu until it is released.
enum class MenuStep { None, Up, Down, Press };
MenuStep TakeMenuStep();
// The options screen's steps besides the menu's, each a press that arrived since the last frame
// and consumed: left or right (-1, 1, 0 for neither: the keys of left and right, the D-pad), the
// options key, and a fixed key or pad button of the screen's own (Tab, Delete, Escape, B).
int TakeMenuSideStep();
bool TakeOptionsToggle();
bool TakeFreshKeyPress(std::uint8_t key);
bool TakeFreshPadPress(Platform::PadButton button);
// Called in game frames: the left stick's push is followed there too, so a stick already pushed
// when the menu comes up is no new push.
void FollowMenuStick();
