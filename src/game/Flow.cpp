// The game flow: the mode, the frame hook, the mode keys and the commands. A screen switched to
// in a frame shows from the next frame.
#include "game/Flow.h"

#include "common/Cp1251.h"
#include "common/DataError.h"
#include "editor/EditInput.h"
#include "editor/Editor.h"
#include "game/Clicks.h"
#include "game/Controls.h"
#include "game/GameFrame.h"
#include "game/GameLight.h"
#include "game/GameSound.h"
#include "game/LoadProgress.h"
#include "game/Menu.h"
#include "game/Notice.h"
#include "game/OptionsScreen.h"
#include "game/SaveGame.h"
#include "game/Startup.h"
#include "map/Map.h"
#include "platform/Window.h"
#include "shell/Shell.h"
#include "textures/TextureReload.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <vector>

namespace {
GameFlowState GameFlowData;

// The scene load of New game, Load and F5, with pictures of its progress when it runs long (over
// `backdrop`). No input is read and no physics runs meanwhile: the load is inside one frame.
void LoadSceneWithProgress(TRender& world, std::function<void()> backdrop) {
    struct Progress {
        explicit Progress(std::function<void()> b) { BeginLoadProgress(std::move(b)); }
        ~Progress() { EndLoadProgress(); }
    } progress(std::move(backdrop));
    LoadScene(world, ObjectListBase, MapBase, ShowLoadProgress);
}

// Notices are drawn with a bitmap font of Windows-1251 codes; messages are UTF-8.
void ShowOnScreen(const std::string& utf8, std::uint32_t durationMs) {
    ShowNotice(Utf8ToCp1251(utf8), durationMs);
}

// The one place a scene load or reload is recorded, so a save made afterwards names the scene
// that is really loaded.
void SceneWasLoaded() {
    GameFlowState& flow = GameFlow();
    flow.SceneLoaded = true;
    ++flow.ScenesLoaded;
    NoteSceneLoaded();
    // Edit mode's history starts with the map as loaded; a load drops any edit warned of.
    EditorSceneLoaded(Engine().World);
    flow.Warned = DiscardStep::None;
    // The sound list belongs to the scene: edited with it, reloaded with it.
    LoadGameSounds();
    // So does its baked light, checked against the world just built.
    LoadGameLight(Engine().World);
}

// A pad connected or removed is said on screen, so a player knows the game has noticed it.
void NotePadChanges() {
    GameFlowState& flow = GameFlow();
    const std::int32_t now = Input().PadsConnected;
    if (now == flow.PadsSeen) return;
    ShowNotice(now > flow.PadsSeen ? "Gamepad connected" : "Gamepad removed", ShortNoticeMs);
    flow.PadsSeen = now;
}

SaveRecord PlayerRecord() {
    const TCamera& camera = Engine().MainCamera;
    SaveRecord r;
    r.Position = camera.Position;
    r.Yaw = camera.Yaw;
    r.Pitch = camera.Pitch;
    r.FallSpeed = camera.FallSpeed;
    r.JumpSpeed = camera.JumpSpeed;
    r.OnGround = Player().OnGround;
    return r;
}

void RestorePlayer(const SaveRecord& r) {
    TCamera& camera = Engine().MainCamera;
    camera.Position = r.Position;
    camera.Yaw = r.Yaw;
    camera.Pitch = r.Pitch;
    camera.FallSpeed = r.FallSpeed;
    camera.JumpSpeed = r.JumpSpeed;
    Player().OnGround = r.OnGround;
    // The pointer still lies on the Load button: turning by its distance from the centre in the
    // first game frame would lose the saved view.
    camera.IgnoreNextLook = true;
}

// The flow reads its own keys ahead of the game frame: none of the frame's work before the
// click step depends on them. Escape may put the menu up; the frame still runs to its end,
// and a click pending in it then works the menu's buttons, which run once the frame is done.
void PlayFrame() {
    GameFlowState& flow = GameFlow();
    if (!flow.SceneLoaded) return; // nothing to draw and nothing presented
    HandleMapMakerKeys();
    if (flow.Mode == PlayMode::Edit && !flow.InMenu) HandleEditKeys();
    HandleEscape();
    HandleOptionsKey();
    GameFrameStep step;
    step.FrameTime = flow.FrameTime;
    step.Flying = flow.Mode != PlayMode::Walk;
    step.Editing = flow.Mode == PlayMode::Edit;
    step.MenuShown = flow.InMenu;
    step.ContinueShown = !flow.NoGameStarted;
    GameFrame(step);
    flow.FrameTime = step.FrameTime;
    PressMenuButton(step.Click);
}
} // namespace

GameFlowState& GameFlow() {
    return GameFlowData;
}
void ResetGameFlow() {
    GameFlowData = GameFlowState{};
}

void RunFrame() {
    GameFlowState& flow = GameFlow();
    flow.FrameTime = Shell().FrameTime;
    NotePadChanges();
    if (!flow.InMenu && !flow.InOptions) {
        flow.Highlight = MenuButton::None; // hidden until used in the next menu
        FollowMenuStick();
    }
    if (flow.SceneLoaded) {
        const std::string kept = EditorFrame(flow.FrameTime);
        if (!kept.empty()) ShowErrorNoticeUtf8(kept);
    }
    if (flow.SceneLoaded && Editor().WatchWanted) {
        std::string notice;
        bool lightOnly = false;
        if (WatchedFilesChanged(notice, lightOnly)) {
            // A new bake, or a changed light list, is no reason to rebuild the world.
            if (lightOnly)
                LoadGameLight(Engine().World);
            else
                ReloadInPlace();
        } else if (!notice.empty())
            ShowErrorNoticeUtf8(notice);
    }
    if (flow.SceneLoaded) GameLightFrame(Engine().World);
    const bool gameFrame = !flow.InMenu && !flow.InOptions && flow.SceneLoaded;
    if (flow.InOptions) {
        if (!OptionsFrame(!flow.NoGameStarted)) {
            flow.InOptions = false;
            // The pointer rests wherever the screen left it: no turn of the view from there.
            if (!flow.InMenu) Engine().MainCamera.IgnoreNextLook = true;
        }
    } else if (flow.InMenu)
        MenuFrame();
    else
        PlayFrame();
    // The sound runs on the game's time: a long stall in the menu (a debugger, a suspended laptop)
    // renders no more than a game frame would.
    GameSoundFrame(gameFrame, GameFlow().InMenu || GameFlow().InOptions, GameFlow().Mode != PlayMode::Walk,
                   std::min(GameFlow().FrameTime, MaxFrameTime));
}

void MenuFrame() {
    BeginMenuFrame();
    HandleEscape();
    HandleOptionsKey();
    // Before anything is drawn: a command chosen now has run by the time the menu is drawn, and
    // after New game or Load the next frame is already a game frame.
    const MenuButton keyed = StepMenuHighlight();
    const MenuButton clicked = ProcessClick(true, !GameFlow().NoGameStarted);
    PressMenuButton(keyed != MenuButton::None ? keyed : clicked);
    // A key or a pad button has no pointer in it: wherever the pointer happens to rest must not
    // turn the view the game opens with. A click keeps its turn.
    if (keyed != MenuButton::None && !GameFlow().InMenu) Engine().MainCamera.IgnoreNextLook = true;
    DrawMenu(!GameFlow().NoGameStarted, GameFlow().InMenu ? GameFlow().Highlight : MenuButton::None);
}

MenuButton StepMenuHighlight() {
    GameFlowState& flow = GameFlow();
    const MenuStep step = TakeMenuStep();
    if (step == MenuStep::None) return MenuButton::None;
    const bool continueShown = !flow.NoGameStarted;
    std::vector<MenuButton> shown;
    if (continueShown) shown.push_back(MenuButton::Continue);
    shown.insert(shown.end(), {MenuButton::NewGame, MenuButton::Save, MenuButton::Load, MenuButton::Exit});
    // The topmost button, but last in the round (which wraps, so the order on screen holds): the
    // first use still shows the game's own first button, the one a player most likely wants.
    if (OptionsButtonShown()) shown.push_back(MenuButton::Options);
    const auto at = std::find(shown.begin(), shown.end(), flow.Highlight);
    if (at == shown.end()) {
        // The first use only shows where the highlight is, so nothing is pressed unseen.
        flow.Highlight = shown.front();
        return MenuButton::None;
    }
    const std::size_t index = static_cast<std::size_t>(at - shown.begin());
    switch (step) {
    case MenuStep::Up:
        flow.Highlight = shown[(index + shown.size() - 1) % shown.size()];
        return MenuButton::None;
    case MenuStep::Down:
        flow.Highlight = shown[(index + 1) % shown.size()];
        return MenuButton::None;
    case MenuStep::Press:
        return flow.Highlight;
    case MenuStep::None:
        break;
    }
    return MenuButton::None;
}

void PressMenuButton(MenuButton button) {
    switch (button) {
    case MenuButton::Continue:
        GameFlow().InMenu = false;
        break;
    case MenuButton::NewGame:
    case MenuButton::Save:
    case MenuButton::Load:
        ExecuteMenuCommand(button);
        break;
    case MenuButton::Exit:
        if (MayDiscardEdits(DiscardStep::Quit)) RequestQuit();
        break;
    case MenuButton::Options:
        OpenOptions();
        break;
    case MenuButton::None:
        return;
    }
    // After the command: New game and Load have loaded the scene's sounds by now.
    PlayMenuClick();
}

void ExecuteMenuCommand(MenuButton command) {
    GameFlowState& flow = GameFlow();
    switch (command) {
    case MenuButton::Save:
        // The next game frame's HUD replaces this before drawing.
        Engine().HudFont.Text = "OK";
        if (flow.SceneLoaded) SaveGame(PlayerRecord()); // with saves on; nothing to save before a scene
        return;
    case MenuButton::Load:
        if (!MayDiscardEdits(DiscardStep::Load)) return;
        if (LoadScene()) {
            SaveRecord saved;
            if (RestoreSave(saved)) RestorePlayer(saved);
            // A Load starts a game as New game does: Escape then brings the menu with Save up
            // instead of quitting and losing the play since the Load.
            flow.NoGameStarted = false;
            flow.InMenu = false;
        }
        return;
    case MenuButton::NewGame:
        if (!MayDiscardEdits(DiscardStep::NewGame)) return;
        if (LoadScene()) {
            flow.NoGameStarted = false;
            flow.InMenu = false;
        }
        return;
    case MenuButton::None:
    case MenuButton::Continue:
    case MenuButton::Exit:
    case MenuButton::Options:
        return;
    }
}

bool LoadScene() {
    EngineObjects& e = Engine();
    try {
        // From the menu: the menu the player clicked in is the picture they wait over.
        const bool continueShown = !GameFlow().NoGameStarted;
        LoadSceneWithProgress(e.World, [continueShown] { DrawMenuPicture(continueShown); });
    } catch (const DataError& error) {
        // Nothing was replaced: the author can fix the file and choose Load again.
        Platform::MessageBox(error.what(), "Error", Platform::Icon::Error);
        return false;
    }
    // The map's start point is where the feet would be; the sphere's centre sits one radius up.
    const TVector3 start = MapModule().StartPoint;
    e.MainCamera.Position = TVector3{start.x, start.y + ViewerRadius, start.z};
    SceneWasLoaded();
    return true;
}

void HandleEscape() {
    GameFlowState& flow = GameFlow();
    const bool keyed = Controls().Keys.Held(Input().KeyState, Action::Menu);
    // Taken (and cleared), so the frames after this one do not act again on the same press.
    if (TakeMenuToggle(!flow.NoGameStarted)) {
        if (flow.NoGameStarted && keyed) {
            if (MayDiscardEdits(DiscardStep::Quit)) RequestQuit();
        } else if (!flow.NoGameStarted)
            flow.InMenu = !flow.InMenu;
    }
}

void HandleOptionsKey() {
    if (TakeOptionsToggle()) OpenOptions();
}

void OpenOptions() {
    if (OpenOptionsScreen()) GameFlow().InOptions = true;
}

void HandleMapMakerKeys() {
    if (GameFlow().InMenu) return;
    const bool* keys = Input().KeyState;
    const KeyBindings& bindings = Controls().Keys;
    const bool editing = GameFlow().Mode == PlayMode::Edit;
    const bool fly = bindings.Held(keys, Action::Fly);
    const bool reload = bindings.Held(keys, Action::Reload);
    // Ctrl+E is no way out of edit mode: Ctrl is edit mode's layer of keys, also when the Ctrl of a
    // quick chord was let go before this frame.
    bool toggleEdit = false;
    for (const KeyChord& chord : bindings[Action::Edit])
        toggleEdit = toggleEdit || (keys[chord.Key] && !EditModifierHeld(keys) &&
                                    (Input().KeyPressModifiers[chord.Key] & CtrlModifier) == 0);
    // Cleared like Escape, so each acts once per key-down.
    for (Action action : {Action::Fly, Action::Reload})
        for (const KeyChord& chord : bindings[action])
            ConsumeKey(chord.Key);
    if (toggleEdit)
        for (const KeyChord& chord : bindings[Action::Edit])
            ConsumeKey(chord.Key);
    // Fly mode is edit mode's way of moving already; F2 leaves it alone.
    if (fly && !editing) ToggleFly(Engine().MainCamera, Player());
    if (reload && MayDiscardEdits(DiscardStep::Reload)) ReloadInPlace();
    if (toggleEdit) ToggleEdit(Engine().MainCamera, Player());
}

void SetFileWatch(bool on) {
    WantFileWatch(on);
    if (on && GameFlow().SceneLoaded) WatchSceneFiles();
}

bool MayDiscardEdits(DiscardStep step) {
    GameFlowState& flow = GameFlow();
    const std::uint64_t revision = Editor().History.Revision;
    if (!EditUnsaved()) {
        flow.Warned = DiscardStep::None;
        return true;
    }
    if (flow.Warned == step && flow.WarnedRevision == revision) {
        flow.Warned = DiscardStep::None;
        // Asked twice: quitting drops the edits and their recovery copy with them. A load drops
        // the copy once it has replaced the scene (a load that fails keeps both), and walking on
        // out of edit mode keeps the edits, unsaved, in the world.
        if (step == DiscardStep::Quit) DropRecovery();
        return true;
    }
    flow.Warned = step;
    flow.WarnedRevision = revision;
    const KeyBindings& keys = Controls().Keys;
    const std::string again =
        step == DiscardStep::LeaveEdit
            ? "press " + BoundKeyName(keys, Action::Edit) + " again to leave edit mode with them unsaved"
        : step == DiscardStep::Reload ? "press " + BoundKeyName(keys, Action::Reload) + " again to drop them"
        : step == DiscardStep::Quit   ? std::string("quit again to drop them")
                                      : std::string("choose it again to drop them");
    ShowNotice("Unsaved map changes (" + BoundKeyName(keys, Action::EditSave) + " saves them); " + again,
               ErrorNoticeMs);
    return false;
}

void ToggleEdit(TCamera& camera, PlayerState& player) {
    GameFlowState& flow = GameFlow();
    if (flow.Mode == PlayMode::Edit) {
        if (!MayDiscardEdits(DiscardStep::LeaveEdit)) return;
        flow.Mode = PlayMode::Walk;
    } else {
        flow.Mode = PlayMode::Edit;
        Editor().SaveKey = BoundKeyName(Controls().Keys, Action::EditSave);
        Editor().RecoverKey = BoundKeyName(Controls().Keys, Action::EditRecover);
    }
    StopMotion(camera, player);
    ShowNotice(flow.Mode == PlayMode::Edit ? "Edit mode on" : "Edit mode off", ShortNoticeMs);
    if (flow.Mode != PlayMode::Edit) return;
    // Something to act on, not an error: on screen only, held as long as an error is.
    if (const std::string offer = RecoveryOffer(); !offer.empty()) ShowOnScreen(offer, ErrorNoticeMs);
}

void HandleEditKeys() {
    const InputState& input = Input();
    EditInput picture;
    picture.Keys = input.KeyState;
    picture.PressModifiers = input.KeyPressModifiers;
    picture.WheelNotches = input.WheelNotches;
    picture.LeftClick = input.MouseButton == ButtonLeft;
    picture.Bindings = &Controls().Keys;
    // The picture the click was made on is the last frame's, seen from the camera as it stands.
    picture.View = EditViewOf(Engine().MainCamera);
    const EditInputOutcome outcome = HandleEditInput(picture);
    if (outcome.ClickTaken) ConsumeMouseButton();
    if (outcome.WheelTaken) ConsumeWheel();
    for (std::uint8_t key : outcome.KeysTaken)
        ConsumeKey(key);
    // The map on disk is now the world in play: a game saved from here must name it, or the
    // next Load would take the save for one of another map and start over.
    if (outcome.MapWritten) NoteSceneLoaded();
    ShowEditResult(outcome.BakeAsked && Editor().Ready ? StartLightBake(Engine().World) : outcome.Notice);
}

void ShowEditResult(const EditResult& result) {
    if (result.Text.empty()) return;
    switch (result.Kind) {
    case EditKind::Failed:
        ShowErrorNoticeUtf8(result.Text);
        return;
    case EditKind::Done:
    case EditKind::Refused:
        ShowOnScreen(result.Text, ShortNoticeMs);
        return;
    }
}

void EndSession() {
    if (!GameFlow().SceneLoaded) return;
    const bool unsaved = EditUnsaved();
    const std::string error = KeepEditsForRecovery();
    if (!error.empty())
        std::cerr << "drask: the unsaved map edits could not be kept: " << error << std::endl;
    else if (unsaved)
        std::cerr << "drask: the unsaved map edits are kept in " << Editor().RecoveryPath
                  << "; edit mode offers them the next time" << std::endl;
}

void ToggleFly(TCamera& camera, PlayerState& player) {
    GameFlowState& flow = GameFlow();
    flow.Mode = flow.Mode == PlayMode::Fly ? PlayMode::Walk : PlayMode::Fly;
    StopMotion(camera, player);
    ShowNotice(flow.Mode == PlayMode::Fly ? "Fly mode on" : "Fly mode off", ShortNoticeMs);
}

bool ReloadInPlace() {
    try {
        LoadSceneWithProgress(Engine().World, nullptr);
    } catch (const DataError& error) {
        ShowErrorNoticeUtf8(error.what());
        return false;
    }
    SceneWasLoaded();
    const TextureReloadResult textures = ReloadChangedTextures();
    if (!textures.Failures.empty()) {
        ShowErrorNoticeUtf8(textures.Failures.front());
        for (std::size_t i = 1; i < textures.Failures.size(); ++i)
            std::cerr << textures.Failures[i] << std::endl;
    } else {
        const std::string count = std::to_string(textures.Reloaded);
        ShowNotice(textures.Reloaded == 0
                       ? "Map reloaded"
                       : "Map reloaded, " + count + (textures.Reloaded == 1 ? " texture" : " textures"),
                   ShortNoticeMs);
    }
    return true;
}
