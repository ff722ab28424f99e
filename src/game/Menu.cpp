// The menu frame, the clicks of both screens, the menu commands with the scene load, Escape and
// the fire slots.
#include "game/Menu.h"

#include "common/DataError.h"
#include "game/GameFrame.h"
#include "game/Notice.h"
#include "game/SaveGame.h"
#include "game/Startup.h"
#include "map/Map.h"
#include "platform/Platform.h"
#include "render/BlendModes.h"
#include "render/GLState.h"
#include "render/ScreenText.h"
#include "shell/Shell.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>

#include <cstring>

namespace {
GameFlowState GameFlowData;

constexpr float SlotTimerFactor = 10; // the slot timer runs ten times the shot delay
// The scene's start point is where the feet would be; the sphere centre sits one radius higher.
constexpr float StartLift = 4.0f;

// Raster positions of the watermark, drawn in this order.
constexpr float WatermarkSpots[4][2] = {{680, 580}, {0, 580}, {680, 20}, {0, 20}};

const TColor4 White{1, 1, 1, 1};

bool StrictlyInside(float value, float low, float length) {
    return low < value && value < low + length;
}
bool InButtonColumn(float x) {
    return StrictlyInside(x, NewGameRect.Left, NewGameRect.Width);
}
bool InRows(float y, const MenuRect& rect) {
    return StrictlyInside(y, rect.Top, rect.Height);
}

// Every test runs, in this order; the rows do not overlap, so at most one acts.
void RunButtonTests(float y) {
    GameFlowState& flow = GameFlow();
    if (!flow.NoGameStarted && InRows(y, ContinueRect)) flow.InMenu = false;
    if (InRows(y, NewGameRect)) ExecuteMenuCommand("new");
    if (InRows(y, SaveRect)) ExecuteMenuCommand("save");
    if (InRows(y, LoadRect)) ExecuteMenuCommand("load");
    if (InRows(y, ExitRect)) RequestQuit();
}

void DrawMenuQuad(std::int32_t texture, const MenuRect& rect, float depth) {
    BindTexture(texture);
    DrawQuad2D(AnchorTopLeft, White, rect.Left, rect.Top, rect.Width, rect.Height, depth, BlendOff);
}

bool ValidSlot(std::uint8_t slot) {
    return slot >= 1 && slot <= SlotCount;
}

std::uint32_t TimerInterval(double ms) {
    return ms > 0 ? static_cast<std::uint32_t>(ms) : 0;
}
} // namespace

GameFlowState& GameFlow() {
    return GameFlowData;
}
void ResetGameFlow() {
    GameFlowData = GameFlowState{};
}

void RunFrame() {
    GameFlow().FrameTime = Shell().FrameTime;
    if (GameFlow().InMenu)
        MenuFrame();
    else
        GameFrame();
}

void MenuFrame() {
    EngineObjects& e = Engine();
    const InputState& input = Input();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetScreenViewport();
    SetProjection(ScreenProjection, ScreenWidth, ScreenHeight);
    glPushMatrix();
    HandleEscape();
    // Before anything is drawn: a command chosen now has run by the time the menu is drawn, and
    // after New game or Load the next frame is already a game frame.
    ProcessClick();

    // Nearest to the viewer, so the background and buttons drawn later stay behind it.
    for (const auto& spot : WatermarkSpots)
        e.WatermarkFont.Draw(spot[0], spot[1], WatermarkDepth);

    DrawMenuQuad(e.MenuBackgroundTexture, BackgroundRect, BackgroundDepth);
    if (!GameFlow().NoGameStarted) DrawMenuQuad(e.ContinueButtonTexture, ContinueRect, ButtonDepth);
    DrawMenuQuad(e.NewButtonTexture, NewGameRect, ButtonDepth);
    DrawMenuQuad(e.SaveButtonTexture, SaveRect, ButtonDepth);
    DrawMenuQuad(e.LoadButtonTexture, LoadRect, ButtonDepth);
    DrawMenuQuad(e.ExitButtonTexture, ExitRect, ButtonDepth);

    BindTexture(e.CursorTexture);
    DrawQuad2D(AnchorCentre, White, input.MouseX, input.MouseY, CursorSize, CursorSize, CursorDepth,
               BlendAlpha);
    DrawNotice();
    EndFrame();
}

void ProcessClick() {
    const InputState& input = Input();
    const bool inMenu = GameFlow().InMenu;
    switch (input.MouseButton) {
    case ButtonLeft:
        if (!inMenu) {
            FireFromSlot();
            return;
        }
        // Outside the column the press stays pending: moving into a button while holding it
        // still works that button.
        if (!InButtonColumn(input.MouseX)) return;
        RunButtonTests(input.MouseY);
        ConsumeMouseButton();
        return;
    case ButtonRight:
        if (inMenu && InButtonColumn(input.MouseX)) RunButtonTests(input.MouseY);
        ConsumeMouseButton();
        return;
    case ButtonMiddle:
        ConsumeMouseButton();
        return;
    default:
        return;
    }
}

void ExecuteMenuCommand(const char* name) {
    GameFlowState& flow = GameFlow();
    if (std::strcmp(name, "save") == 0) {
        // The next game frame's HUD replaces this before drawing.
        Engine().HudFont.Text = "OK";
        SaveGame(); // only with saves on and a scene loaded
    } else if (std::strcmp(name, "load") == 0) {
        if (LoadScene()) {
            RestoreSave();
            flow.InMenu = false;
        }
    } else if (std::strcmp(name, "new") == 0) {
        if (LoadScene()) {
            flow.NoGameStarted = false;
            flow.InMenu = false;
        }
    }
}

bool LoadScene() {
    EngineObjects& e = Engine();
    try {
        LoadScene(e.World, ObjectListBase, MapBase);
    } catch (const DataError& error) {
        // Nothing was replaced: the author can fix the file and choose Load again.
        Platform::MessageBox(error.what(), "Error", Platform::Icon::Error);
        return false;
    }
    const TVector3 start = MapModule().StartPoint;
    e.MainCamera.Position = TVector3{start.x, start.y + StartLift, start.z};
    GameFlow().SceneLoaded = true;
    NoteSceneLoaded();
    return true;
}

void HandleEscape() {
    GameFlowState& flow = GameFlow();
    if (Input().KeyState[Platform::VkEscape]) {
        if (flow.NoGameStarted)
            RequestQuit();
        else
            flow.InMenu = !flow.InMenu;
    }
    // A held key acts once until it is pressed again.
    ConsumeKey(Platform::VkEscape);
}

bool TakeRound() {
    GameFlowState& flow = GameFlow();
    // No slot chosen is the same as an empty one.
    if (!ValidSlot(flow.CurrentSlot)) return false;
    std::int32_t& ammo = flow.SlotAmmo[flow.CurrentSlot];
    if (ammo == 0) return false;
    --ammo;
    return true;
}

void FireFromSlot() {
    GameFlowState& flow = GameFlow();
    // Either way the press stays pending until the button is released.
    if (flow.SlotState != 1) return;
    if (!TakeRound()) return;
    const std::uint8_t slot = flow.CurrentSlot;
    if (!flow.SlotAuto[slot]) ConsumeMouseButton();
    flow.SlotState = 2;
    const Platform::Handle window = Shell().EngineWindow;
    Platform::SetTimer(window, slot,
                       TimerInterval(flow.SlotDelay[slot] * static_cast<double>(SlotTimerFactor)));
    Platform::SetTimer(window, static_cast<std::uintptr_t>(flow.ShotTimerId),
                       TimerInterval(flow.SlotDelay[slot]));
}
