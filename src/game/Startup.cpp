// The start-up sequence: GL state, fonts, the texture list, the menu and cursor images, the
// camera, the sky and the empty world, in that order so texture indexes come out the same on
// every run.
#include "game/Startup.h"

#include "common/Cp1251.h"
#include "common/DataError.h"
#include "common/Files.h"
#include "common/GameFolder.h"
#include "platform/Window.h"
#include "render/GLState.h"
#include "shell/Shell.h"
#include "textures/ImageReaders.h"
#include "textures/TextureList.h"

#include <filesystem>

namespace {
EngineObjects EngineData;

constexpr std::uint8_t HudFontSize = 24;
constexpr std::uint8_t WatermarkFontSize = 14;
const char* const FontFace = "Arial";

// Built-in image paths are written on Windows: Windows-1251 names with backslash folders.
std::string DataPath(const char* utf8) {
    return Utf8ToCp1251(utf8);
}

// A list that cannot be read at all most often means drask was started outside its game
// folder: say which folder it took, and how to choose another.
std::string GameFolderHint(const DataError& error) {
    if (error.Line() != 0) return ""; // the file is there; its line says what is wrong
    std::error_code failed;
    // Something is there by that name (a device, a file over its cap): the folder was right.
    if (std::filesystem::exists(std::filesystem::symlink_status(error.File(), failed))) return "";
    const std::string folder = std::filesystem::current_path(failed).string();
    return "\nThe game folder was taken to be \"" + (failed ? std::string(".") : folder) +
           "\"; start drask in its game folder, or choose the folder with --data DIR.";
}
} // namespace

EngineObjects& Engine() {
    return EngineData;
}
void ResetEngineObjects() {
    EngineData = EngineObjects{};
}

void StartupInit() {
    EngineObjects& e = Engine();
    InitGLState();

    // The game frame turns the HUD white before drawing; yellow is only its starting colour.
    e.HudFont.Setup("", HudFontSize, FontFace, MakeColor(1, 1, 0.1f, 1));
    e.WatermarkFont.Setup(e.Watermark, WatermarkFontSize, FontFace, MakeColor(1, 1, 1, 1));

    try {
        LoadTextureList(TextureListBase);
    } catch (const DataError& error) {
        // Without the list no object's texture index means anything: stop before the first frame.
        Platform::MessageBox(error.what() + GameFolderHint(error), "Error", Platform::Icon::Error);
        e.StartupFailed = true;
        RequestQuit();
        return;
    }

    e.MainCamera = TCamera();
    e.MainCamera.EyeHeight = 2.0f;
    // Mouse look puts the pointer back at the middle of the screen every game frame and turns
    // by how far it travelled from there; the middle leaves equal room to move every way.
    e.MainCamera.CenterX = ScreenCenterX;
    e.MainCamera.CenterY = ScreenCenterY;
    e.Sky = TSkybox();

    // A missing image has been reported by its reader; its entry stays empty and the menu then
    // draws that quad untextured.
    std::int32_t* const targets[StartupImageCount] = {
        &e.MenuBackgroundTexture,
        &e.CursorTexture,
        &e.NewButtonTexture,
        &e.ContinueButtonTexture,
        &e.LoadButtonTexture,
        &e.SaveButtonTexture,
        &e.ExitButtonTexture,
        &e.SampleTexture,
        &e.Sky.TexFront,
        &e.Sky.TexBack,
        &e.Sky.TexLeft,
        &e.Sky.TexRight,
        &e.Sky.TexUp,
        &e.Sky.TexDown,
    };
    for (int i = 0; i < StartupImageCount; ++i)
        LoadTexture(DataPath(StartupImages[i].Path), *targets[i], StartupImages[i].ColorKey);
    // After the table, so every index above stays as it was; a folder without the picture is
    // not wrong, so its absence is not reported.
    std::error_code failed;
    if (std::filesystem::is_regular_file(ResolvePath(DataPath(OptionsButtonImagePath)), failed))
        LoadTexture(DataPath(OptionsButtonImagePath), e.OptionsButtonTexture, true);

    e.World = TRender();
    LoadExtensions();
}
