// The menu screen and everything that switches between menu and game: the flags, the clicks of
// both screens with the fire slots, the menu commands with the scene load, and Escape. Supplies
// the shell's frame hook RunFrame.
#pragma once

#include "common/Screen.h"

#include <array>
#include <cstdint>

constexpr int SlotCount = 9; // fire slots 1..9

struct GameFlowState {
    bool InMenu = true;        // the menu frame runs instead of the game frame
    bool NoGameStarted = true; // no New game yet: Continue is hidden and Escape quits
    bool SceneLoaded = false;  // the game frame draws nothing until a scene exists
    // This frame's time as the game steps with it: the shell's measurement, which the game
    // frame caps at MaxFrameTime.
    float FrameTime = 0;

    std::uint8_t CurrentSlot = 0; // 0: no slot chosen (nothing chooses one yet)
    std::int8_t SlotState = 1;    // 1 ready to fire, 2 fired
    std::int8_t ShotTimerId = 11;
    // Indexed by slot 1..9; entry 0 is never a slot.
    std::array<std::int32_t, SlotCount + 1> SlotAmmo{};
    std::array<std::int32_t, SlotCount + 1> SlotDelay{}; // ms for the shot timer, x10 for the slot's
    std::array<bool, SlotCount + 1> SlotAuto{};          // a held button keeps firing
};
GameFlowState& GameFlow();
void ResetGameFlow();

// Where the menu's pieces lie, in window pixels. Click areas are strict: a click on
// an edge hits nothing.
struct MenuRect {
    float Left, Top, Width, Height;
};
constexpr MenuRect BackgroundRect{0, 0, ScreenWidth, ScreenHeight};
constexpr MenuRect ContinueRect{300, 260, 200, 50};
constexpr MenuRect NewGameRect{300, 320, 200, 50};
constexpr MenuRect SaveRect{300, 380, 200, 50};
constexpr MenuRect LoadRect{300, 440, 200, 50};
constexpr MenuRect ExitRect{300, 500, 200, 50};
constexpr float CursorSize = 32;
constexpr float BackgroundDepth = 11, ButtonDepth = 10, CursorDepth = 1, WatermarkDepth = 0;

// The frame hook: the menu frame while InMenu, otherwise the game frame.
void RunFrame();
void MenuFrame();

// Acts on the input's mouse button code once per frame, in either screen.
void ProcessClick();
// "new", "save" or "load"; any other name does nothing.
void ExecuteMenuCommand(const char* name);
// Reads the scene and places the camera at its start. All or nothing: on a data error the
// message is shown, the previous world and start point stay, and the result is false.
bool LoadScene();
// Escape once per press: quits before any New game, otherwise toggles the menu.
void HandleEscape();

bool TakeRound();
void FireFromSlot();
