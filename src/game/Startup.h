// The engine's long-lived objects and the start-up sequence that creates them, in a fixed order,
// once the rendering context is current. None is released before the process ends.
#pragma once

#include "common/MouseSettings.h"
#include "game/Camera.h"
#include "geometry/MeshStore.h"
#include "render/ScreenText.h"
#include "render/Skybox.h"

#include <cstdint>
#include <string>

struct EngineObjects {
    std::string Watermark = "Drask 3D demo"; // the corner text of the menu
    TDraskFont HudFont;
    TDraskFont WatermarkFont;
    std::int32_t MenuBackgroundTexture = -1;
    std::int32_t CursorTexture = -1;
    std::int32_t NewButtonTexture = -1;
    std::int32_t ContinueButtonTexture = -1;
    std::int32_t SaveButtonTexture = -1;
    std::int32_t LoadButtonTexture = -1;
    std::int32_t ExitButtonTexture = -1;
    std::int32_t OptionsButtonTexture = -1; // -1: the game folder has no Options picture
    std::int32_t SampleTexture = -1;        // loaded at start-up like the rest; nothing reads it
    TCamera MainCamera;
    // The player's, set before the loop starts (start-up leaves them alone); mouse look reads
    // them every game frame.
    MouseSettings Mouse;
    TSkybox Sky;
    TRender World;
    // The texture list could not be read: its message has been shown and the loop is asked to
    // end before the first frame; the process then ends with status 1.
    bool StartupFailed = false;
};
EngineObjects& Engine();
void ResetEngineObjects();

// The start-up hook of the shell.
void StartupInit();
