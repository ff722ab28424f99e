// The game's flow: which screen is up and how the viewer moves, the frame hook that runs the
// menu frame or the game frame accordingly, the keys that change the mode (Escape, and the map
// makers' F2 and F5), and the commands: New game, Continue, Save, Load, Exit and the reload.
// Every other unit of the game is called from here or below; none calls back up.
#pragma once

#include "editor/EditResult.h"
#include "game/Camera.h"
#include "game/Menu.h"
#include "game/Movement.h"

#include <cstdint>

// How the viewer moves while the game is shown.
enum class PlayMode : std::uint8_t {
    Walk, // the movement keys and physics
    Fly,  // map makers (F2): no gravity, no collision
    Edit, // edit mode (E): flies like F2, and the editor's keys and clicks change the map
};

// A step that would drop unsaved edits; asked for once, it only says so, and goes ahead when the
// same step is asked for again.
enum class DiscardStep : std::uint8_t { None, LeaveEdit, NewGame, Load, Reload, Quit };

struct GameFlowState {
    bool InMenu = true; // the menu frame runs instead of the game frame
    // The options screen runs instead of either frame; opened from the game it pauses it as the
    // menu does, and closing it returns to whichever it was opened from.
    bool InOptions = false;
    bool NoGameStarted = true; // no New game yet: Continue is hidden and Escape quits
    bool SceneLoaded = false;  // the game frame draws nothing until a scene exists
    PlayMode Mode = PlayMode::Walk;
    // This frame's time as the game steps with it: the shell's measurement, which the game
    // frame caps at MaxFrameTime.
    float FrameTime = 0;
    // Scene loads and reloads that succeeded; each is noted for saves exactly once.
    std::uint32_t ScenesLoaded = 0;
    // The step the last "unsaved changes" notice warned of, and the edits it warned of (the
    // history's revision): after another edit it warns again.
    DiscardStep Warned = DiscardStep::None;
    std::uint64_t WarnedRevision = 0;
    // The menu button the keyboard or a pad has highlighted; None (nothing drawn) until one of
    // them is used in the menu, and again whenever the menu comes up.
    MenuButton Highlight = MenuButton::None;
    std::int32_t PadsSeen = 0; // pads connected as the last frame knew it
};
GameFlowState& GameFlow();
void ResetGameFlow();

// Turns watching the scene's files on (settings or --watch): a change by another program
// reloads the scene in place like F5.
void SetFileWatch(bool on);
// Whether `step` may drop unsaved edits now: true with none, or when it was warned of just
// before; otherwise the warning is shown and the step waits for its repetition.
bool MayDiscardEdits(DiscardStep step);

// The session ends from outside (SIGTERM, SIGHUP): no question is asked; unsaved map edits are
// kept in the recovery file, for edit mode to offer the next time.
void EndSession();

// The frame hook: the options screen's frame while InOptions, else the menu frame while InMenu,
// otherwise the game frame.
void RunFrame();
void MenuFrame();

// What a menu button does.
void PressMenuButton(MenuButton button);
// The command of New game, Save or Load; the other buttons (Continue, Exit) are no command here,
// and PressMenuButton works them itself.
void ExecuteMenuCommand(MenuButton command);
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

// The options key (F9 by default) in the menu and the game, once per key-down: the options
// screen opens when the program has handed it a model.
void HandleOptionsKey();
// The options screen opens over the screen shown now.
void OpenOptions();

// F2, F5 and E, in the game only, each once per key-down. Read before each game frame.
void HandleMapMakerKeys();
// F2: switches between walking and flying and says so on screen; neither way carries a fall or
// a jump across.
void ToggleFly(TCamera& camera, PlayerState& player);
// E: into edit mode and out of it (back to walking, pushed out of solids as after flying).
void ToggleEdit(TCamera& camera, PlayerState& player);
// Edit mode's keys, wheel and clicks, once per key-down; read before each game frame in edit
// mode. The flow only gathers the input for the editor's input unit, has the shell consume what
// it used and shows its notice.
void HandleEditKeys();
// An edit operation's notice where its kind says: a failure is an error notice (ErrorNoticeMs,
// and standard error); what was done or refused for want of anything to do it on is a short
// notice, on screen only.
void ShowEditResult(const EditResult& result);
// F5: the all-or-nothing scene load of New game and Load, but the viewer stays where it is.
// On a data error the old world stays, and the message goes to standard error and to the
// notice line (no message box: editing and pressing F5 is a loop without clicks). After a
// load that succeeded, the texture list's images whose files changed are loaded again.
// Returns whether the scene was replaced.
bool ReloadInPlace();
