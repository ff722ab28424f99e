// The game's flow: which screen is up and how the viewer moves, the frame hook that runs the
// menu frame or the game frame accordingly, the keys that change the mode (Escape, and the map
// makers' F2 and F5), and the commands: New game, Continue, Save, Load, Exit and the reload.
// Every other unit of the game is called from here or below; none calls back up.
#pragma once

#include "game/Camera.h"
#include "game/Menu.h"
#include "game/Movement.h"
#include "platform/Platform.h"

#include <cstdint>

// How the viewer moves while the game is shown.
enum class PlayMode : std::uint8_t {
    Walk, // the movement keys and physics
    Fly,  // map makers (F2): no gravity, no collision
};

struct GameFlowState {
    bool InMenu = true;        // the menu frame runs instead of the game frame
    bool NoGameStarted = true; // no New game yet: Continue is hidden and Escape quits
    bool SceneLoaded = false;  // the game frame draws nothing until a scene exists
    PlayMode Mode = PlayMode::Walk;
    // This frame's time as the game steps with it: the shell's measurement, which the game
    // frame caps at MaxFrameTime.
    float FrameTime = 0;
    // Scene loads and reloads that succeeded; each is noted for saves exactly once.
    std::uint32_t ScenesLoaded = 0;
    // The menu button the keyboard or a pad has highlighted; None (nothing drawn) until one of
    // them is used in the menu, and again whenever the menu comes up.
    MenuButton Highlight = MenuButton::None;
    std::int32_t PadsSeen = 0; // pads connected as the last frame knew it
};
GameFlowState& GameFlow();
void ResetGameFlow();

// The default keys of reload and fly (the bindings decide).
constexpr std::uint8_t KeyReload = Platform::VkF1 + 4; // F5
constexpr std::uint8_t KeyFly = Platform::VkF1 + 1;    // F2

// The frame hook: the menu frame while InMenu, otherwise the game frame.
void RunFrame();
void MenuFrame();

// What a menu button does.
void PressMenuButton(MenuButton button);
// "new", "save" or "load"; any other name does nothing.
void ExecuteMenuCommand(const char* name);
// Reads the scene and places the camera at its start. All or nothing: on a data error the
// message is shown, the previous world and start point stay, and the result is false.
bool LoadScene();
// Escape (the keys bound to "menu") once per key-down: quits before any New game, otherwise
// toggles the menu. A pad's Start or Back toggles it too, but never quits: before any New game
// they do nothing.
void HandleEscape();
// The menu's keyboard and pad steps: the first use shows the highlight on the first button,
// then up and down move it (round the ends) and Return or A presses it. Returns the button
// pressed, None otherwise.
MenuButton StepMenuHighlight();

// F2 and F5, in the game only, each once per key-down. Read before each game frame.
void HandleMapMakerKeys();
// F2: switches between walking and flying and says so on screen; neither way carries a fall or
// a jump across.
void ToggleFly(TCamera& camera, PlayerState& player);
// F5: the all-or-nothing scene load of New game and Load, but the viewer stays where it is.
// On a data error the old world stays, and the message goes to standard error and to the
// notice line (no message box: editing and pressing F5 is a loop without clicks). After a
// load that succeeded, the texture list's images whose files changed are loaded again.
// Returns whether the scene was replaced.
bool ReloadInPlace();
