// F5 and F2 for map makers: reload where you stand, fly where walls would stop you.
#include "game/Editor.h"

#include "common/Cp1251.h"
#include "common/DataError.h"
#include "game/Menu.h"
#include "game/Notice.h"
#include "game/Startup.h"
#include "map/Map.h"
#include "platform/Platform.h"
#include "shell/Shell.h"
#include "textures/TextureReload.h"

#include <cmath>
#include <iostream>

namespace {
// Holds the one fly flag: ToggleFly flips it, ResetEditorState clears it, and Editor() hands out a
// reference, so callers see changes at once.
EditorState EditorData;

constexpr double DegreesToRadians = 3.14159265358979323846 / 180.0;

// Adds to v instead of replacing it, so the moves of several held keys sum up. The sum is worked
// out in double and narrowed to float on each call.
void AddScaled(TVector3& v, double x, double y, double z, double amount) {
    v.x = static_cast<float>(v.x + x * amount);
    v.y = static_cast<float>(v.y + y * amount);
    v.z = static_cast<float>(v.z + z * amount);
}

// Notices are drawn with a bitmap font of Windows-1251 codes; messages are UTF-8.
void ShowOnScreen(const std::string& utf8, std::uint32_t durationMs) {
    ShowNotice(Utf8ToCp1251(utf8), durationMs);
}
} // namespace

EditorState& Editor() {
    return EditorData;
}
void ResetEditorState() {
    EditorData = EditorState{};
}

void ReadFlyKeys(const bool* keys, float frameTime, TCamera& camera) {
    camera.Heading = camera.Yaw;
    // Must be cleared first: the keys below only add to it, and last frame's move would otherwise
    // carry on.
    camera.Move = TVector3{0, 0, 0};
    if (keys[Platform::VkEnd]) camera.Position = EndKeyPosition;
    // The larger divisor is the slower one: a frame time of 20 gives 20 / 40 = 0.5 units, or 20 /
    // 10 = 2 with Shift.
    const double speed =
        frameTime / static_cast<double>(keys[Platform::VkShift] ? FastFlyDivisor : FlyDivisor);
    const double h = camera.Yaw * DegreesToRadians;
    const double p = camera.Pitch * DegreesToRadians;
    // Yaw 0 looks along -z; a positive pitch looks down.
    const double fx = std::sin(h) * std::cos(p), fy = -std::sin(p), fz = -std::cos(h) * std::cos(p);
    // Right of the view without pitch, so strafing stays level: yaw 0 gives (1, 0, 0), yaw 90
    // gives (0, 0, 1).
    const double rx = std::cos(h), rz = std::sin(h);
    // Opposite keys cancel out. The sum is not normalised, so forward and right together move
    // about 1.41 times as far.
    if (keys[Platform::VkUp] || keys['W']) AddScaled(camera.Move, fx, fy, fz, speed);
    if (keys[Platform::VkDown] || keys['S']) AddScaled(camera.Move, fx, fy, fz, -speed);
    if (keys[Platform::VkRight] || keys['D']) AddScaled(camera.Move, rx, 0, rz, speed);
    if (keys[Platform::VkLeft] || keys['A']) AddScaled(camera.Move, rx, 0, rz, -speed);
    if (keys[Platform::VkSpace]) AddScaled(camera.Move, 0, 1, 0, speed);
    if (keys[KeySink]) AddScaled(camera.Move, 0, 1, 0, -speed);
}

void StepFly(TCamera& camera) {
    // Move is already scaled by the frame time, so this runs once after each ReadFlyKeys.
    camera.Position = VectorAdd(camera.Position, camera.Move);
}

void ToggleFly(TCamera& camera, PlayerState& player) {
    EditorData.Flying = !EditorData.Flying;
    // Neither way carries a fall or a jump across: flying has none, and walking starts afresh.
    camera.FallSpeed = 0;
    camera.JumpSpeed = 0;
    camera.Move = TVector3{0, 0, 0};
    player.OnGround = false;
    player.HeadContact = false;
    ShowNotice(EditorData.Flying ? "Fly mode on" : "Fly mode off", ShortNoticeMs);
}

bool ReloadInPlace() {
    try {
        // A DataError ends the reload here, before any texture is touched; other exceptions pass
        // through to the caller.
        LoadScene(Engine().World, ObjectListBase, MapBase);
    } catch (const DataError& error) {
        std::cerr << error.what() << std::endl;
        ShowOnScreen(error.what(), ErrorNoticeMs);
        return false;
    }
    const TextureReloadResult textures = ReloadChangedTextures();
    for (const std::string& failure : textures.Failures)
        std::cerr << failure << std::endl;
    // Standard error gets every failure, the screen just the first.
    if (!textures.Failures.empty()) {
        ShowOnScreen(textures.Failures.front(), ErrorNoticeMs);
    } else {
        const std::string count = std::to_string(textures.Reloaded);
        ShowNotice(textures.Reloaded == 0
                       ? "Map reloaded"
                       : "Map reloaded, " + count + (textures.Reloaded == 1 ? " texture" : " textures"),
                   ShortNoticeMs);
    }
    // True even when textures failed: the result speaks for the scene alone.
    return true;
}

void HandleEditorKeys() {
    if (GameFlow().InMenu) return;
    const bool* keys = Input().KeyState;
    // Each acts once per press, as Escape does.
    if (keys[KeyFly]) ToggleFly(Engine().MainCamera, Player());
    if (keys[KeyReload]) ReloadInPlace();
    // Cleared after both were read; a key left set would act again next frame.
    ConsumeKey(KeyFly);
    ConsumeKey(KeyReload);
}
