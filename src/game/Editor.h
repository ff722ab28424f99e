// Map makers' keys in the game: F5 reloads the scene where the viewer stands, F2 flies through
// the world without gravity or collision. Neither changes anything until its key is pressed.
#pragma once

#include "game/Camera.h"
#include "game/Movement.h"
#include "platform/Platform.h"

#include <cstdint>
#include <string>

struct EditorState {
    bool Flying = false; // F2: the fly step replaces walking and physics
};
EditorState& Editor();
void ResetEditorState();

constexpr std::uint8_t KeyReload = Platform::VkF1 + 4; // F5
constexpr std::uint8_t KeyFly = Platform::VkF1 + 1;    // F2
constexpr std::uint8_t KeySink = 'C';                  // Space rises, C sinks while flying

// Flying speeds in units per frame are frame time / divisor: a little faster than running,
// and with Shift fast enough to cross the demo arena in about two seconds.
constexpr float FlyDivisor = 40.0f;
constexpr float FastFlyDivisor = 10.0f;

// The fly move of one frame over explicit state: W/S (or up/down arrows) along the view
// direction including pitch, A/D (or left/right arrows) strafe level, Space up, C down,
// Shift faster. Writes camera.Move; the End key still puts the viewer at its fixed spot.
void ReadFlyKeys(const bool* keys, float frameTime, TCamera& camera);
// The fly step: the move is applied as it is, through anything.
void StepFly(TCamera& camera);

// Switches fly mode and says so on screen. Leaving it starts the next physics step from rest,
// so a viewer left inside a solid is pushed out as any step pushes, and then falls.
void ToggleFly(TCamera& camera, PlayerState& player);

// F5: the all-or-nothing scene load of New game and Load, but the viewer stays where it is.
// On a data error the old world stays, and the message goes to standard error and to the
// notice line (no message box: editing and pressing F5 is a loop without clicks). After a
// load that succeeded, the texture list's images whose files changed are loaded again.
// Returns whether the scene was replaced.
bool ReloadInPlace();

// Acts on F2 and F5 once per press, in the game only. Called with the game frame's keys.
void HandleEditorKeys();
