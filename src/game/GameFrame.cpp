// The game frame: the picture shows where the previous step left the viewer, turned by this
// frame's mouse; the keys read here move it in the step after the present.
#include "game/GameFrame.h"

#include "editor/Editor.h"
#include "game/Clicks.h"
#include "game/Controls.h"
#include "game/GameLight.h"
#include "game/HudText.h"
#include "game/Movement.h"
#include "game/Notice.h"
#include "game/Startup.h"
#include "geometry/MeshDrawing.h"
#include "render/BlendModes.h"
#include "render/GLState.h"
#include "render/Lighting.h"
#include "shell/Shell.h"

#include <GL/gl.h>

namespace {
// How strongly the (switched off) motion blur would keep the previous frame: opacity 1 - 1/3.
constexpr std::uint8_t MotionBlurAmount = 3;
// Lines for values nothing in the engine sets; they stay on the HUD as fixed zeros.
const char* const UnsetValue = "0";
// Edit mode's panel sits right of the HUD lines, clear of their longest text.
constexpr float EditPanelX = 440, EditPanelLineHeight = 30;

} // namespace

std::array<HudLine, HudLineCount> HudLines(float frameTime) {
    const EngineObjects& e = Engine();
    const PlayerState& player = Player();
    return {{
        {90, "Cam.Y = " + RealText(e.MainCamera.Position.y)},
        {120, "On Ground = " + BooleanText(player.OnGround)},
        {150, "TIme = " + RealText(frameTime)},
        {180, "SpeedT = " + RealText(player.SpeedT)},
        {210, std::string("FT = ") + UnsetValue},
        {240, std::string("LAstTime1 = ") + UnsetValue},
        {270, std::string("ElapsedTime = ") + UnsetValue},
        {300, "MAP_GRAVITY = " + RealText(player.MapGravity)},
    }};
}

EditView EditViewOf(const TCamera& camera) {
    EditView view;
    view.Eye = TVector3{camera.Position.x, camera.Position.y + camera.EyeHeight, camera.Position.z};
    view.Centre = camera.Position;
    view.Yaw = camera.Yaw;
    view.Pitch = camera.Pitch;
    return view;
}

void GameFrame(GameFrameStep& step) {
    EngineObjects& e = Engine();
    if (step.FrameTime > MaxFrameTime) step.FrameTime = MaxFrameTime;
    const float frameTime = step.FrameTime;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetScreenViewport();
    SetProjection(PerspectiveProjection, ScreenWidth, ScreenHeight);
    glPushMatrix();
    // Ctrl belongs to edit mode's keys there: Ctrl+S must not also fly backwards.
    const MoveIntent intent = step.Editing && EditModifierHeld(Input().KeyState)
                                  ? MoveIntent{}
                                  : ReadMoveIntent(Input(), Controls());
    if (step.Flying)
        ReadFly(intent, frameTime, e.MainCamera);
    else
        ReadMovement(intent, frameTime, e.MainCamera, Player());
    // Under the identity model-view matrix: the lights stay fixed to the eye.
    glLightfv(GL_LIGHT0, GL_POSITION, Lights().Light0Position);
    glLightfv(GL_LIGHT1, GL_POSITION, Lights().Light1Position);
    double padYaw = 0, padPitch = 0;
    PadLook(Input(), Controls().Pad, frameTime, padYaw, padPitch);
    e.MainCamera.UpdateView(e.Mouse, padYaw, padPitch);
    step.Click = ProcessClick(step.MenuShown, step.ContinueShown);
    const TVector3 eye = e.MainCamera.Position;
    e.Sky.Draw(eye.x, eye.y, eye.z);
    LightEditedChunks(e.World);
    DrawMesh(e.World, TVector3{0, 0, 0});
    if (step.Editing) DrawEditOverlay(EditViewOf(e.MainCamera));

    glPushMatrix();
    SetScreenViewport();
    SetProjection(ScreenProjection, ScreenWidth, ScreenHeight);
    e.HudFont.Color = TColor4{1, 1, 1, 1};
    for (const HudLine& line : HudLines(frameTime)) {
        e.HudFont.Text = line.Text;
        e.HudFont.Draw(HudX, line.Y, HudDepth);
    }
    if (step.Editing) {
        float y = HudLines(frameTime)[0].Y;
        std::vector<std::string> panel = EditPanelLines();
        if (std::string bake = LightBakeLine(); !bake.empty()) panel.push_back(bake);
        for (const std::string& line : panel) {
            e.HudFont.Text = line;
            e.HudFont.Draw(EditPanelX, y, HudDepth);
            y += EditPanelLineHeight;
        }
        DrawCrosshair(ScreenCenterX, ScreenCenterY);
    }
    DrawNotice();
    if (MotionBlur) DrawMotionBlur(MotionBlurAmount, BlendAlpha);
    glPopMatrix();
    EndFrame();

    if (step.Flying)
        StepFly(e.MainCamera);
    else
        StepPhysics(e.World, frameTime, e.MainCamera, Player());
}
