// The keyboard as bound and the pads, read into actions.
#include "game/Controls.h"

#include <algorithm>
#include <cmath>

namespace {
ControlSettings ControlData;

// The left stick steps the menu's highlight once per push past this share, and again only
// after it came back inside it.
constexpr double MenuStickShare = 0.5;
// Milliseconds per second: the look speed is per second, frame times are in milliseconds.
constexpr double MsPerSecond = 1000.0;

struct MenuStickState {
    int Direction = 0; // -1 pushed up, 1 pushed down, 0 near rest
};
MenuStickState MenuStick;

bool PadHeld(const InputState& input, Platform::PadButton button) {
    return input.PadButtons[button];
}

// Consumes every key of `action` that is down; true when one was.
bool TakeAction(Action action) {
    bool taken = false;
    for (const KeyChord& chord : Controls().Keys[action]) {
        taken = taken || Input().KeyState[chord.Key];
        ConsumeKey(chord.Key);
    }
    return taken;
}

bool TakePad(Platform::PadButton button) {
    const bool taken = Input().PadButtons[button];
    ConsumePadButton(button);
    return taken;
}

// The menu's steps act on presses that arrived since the last frame: a key still held from the
// game (walking when Escape was pressed) moves nothing, and keeps walking after Continue. What
// acted is consumed.
bool TakeFreshKey(std::uint8_t key) {
    const bool fresh = Input().KeyState[key] && Input().KeyUnseen[key];
    if (fresh) ConsumeKey(key);
    return fresh;
}
bool TakeFreshAction(Action action) {
    bool taken = false;
    for (const KeyChord& chord : Controls().Keys[action])
        taken = TakeFreshKey(chord.Key) || taken;
    return taken;
}
bool TakeFreshPad(Platform::PadButton button) {
    const bool fresh = Input().PadButtons[button] && Input().PadButtonUnseen[button];
    if (fresh) ConsumePadButton(button);
    return fresh;
}
} // namespace

ControlSettings& Controls() {
    return ControlData;
}
void ResetControls() {
    ControlData = ControlSettings{};
    MenuStick = MenuStickState{};
}

MoveIntent IntentFromKeys(const bool* keys, const KeyBindings& bindings) {
    MoveIntent intent;
    intent.Forward = bindings.Held(keys, Action::Forward) ? 1 : 0;
    intent.Back = bindings.Held(keys, Action::Back) ? 1 : 0;
    intent.Left = bindings.Held(keys, Action::Left) ? 1 : 0;
    intent.Right = bindings.Held(keys, Action::Right) ? 1 : 0;
    intent.Run = bindings.Held(keys, Action::Run);
    intent.Jump = bindings.Held(keys, Action::Jump);
    intent.End = bindings.Held(keys, Action::End);
    intent.Rise = bindings.Held(keys, Action::FlyUp);
    intent.Sink = bindings.Held(keys, Action::FlyDown);
    return intent;
}

double StickShare(std::int32_t axis, double deadZone) {
    const double share = std::clamp(axis / static_cast<double>(Platform::PadAxisMax), -1.0, 1.0);
    return std::abs(share) > deadZone ? share : 0.0;
}

MoveIntent ReadMoveIntent(const InputState& input, const ControlSettings& controls) {
    using namespace Platform;
    MoveIntent intent = IntentFromKeys(input.KeyState, controls.Keys);
    const double x = StickShare(input.PadAxes[PadLeftX], controls.Pad.LeftDeadZone);
    const double y = StickShare(input.PadAxes[PadLeftY], controls.Pad.LeftDeadZone);
    // A held key is the full speed already; the stick only adds where no key is held.
    intent.Forward = std::max(intent.Forward, -y);
    intent.Back = std::max(intent.Back, y);
    intent.Left = std::max(intent.Left, -x);
    intent.Right = std::max(intent.Right, x);
    intent.Run = intent.Run || PadHeld(input, PadLeftStick) || PadHeld(input, PadLeftShoulder) ||
                 PadHeld(input, PadRightShoulder);
    intent.Jump = intent.Jump || PadHeld(input, PadA);
    intent.Rise = intent.Rise || PadHeld(input, PadA);
    intent.Sink = intent.Sink || PadHeld(input, PadB);
    return intent;
}

void PadLook(const InputState& input, const PadSettings& pad, float frameTime, double& yaw, double& pitch) {
    const double degrees = pad.LookSpeed * frameTime / MsPerSecond;
    yaw = StickShare(input.PadAxes[Platform::PadRightX], pad.RightDeadZone) * degrees;
    pitch =
        StickShare(input.PadAxes[Platform::PadRightY], pad.RightDeadZone) * degrees * (pad.InvertY ? -1 : 1);
}

bool TakeMenuToggle(bool padToggles) {
    bool toggled = TakeAction(Action::Menu);
    // Start and Back never quit: before any game they are used up and do nothing.
    const bool pad = TakePad(Platform::PadStart) | TakePad(Platform::PadBack);
    return toggled || (pad && padToggles);
}

bool TakeOptionsToggle() {
    return TakeAction(Action::Options);
}

int TakeMenuSideStep() {
    using namespace Platform;
    const bool left = TakeFreshAction(Action::Left) | TakeFreshPad(PadDpadLeft);
    const bool right = TakeFreshAction(Action::Right) | TakeFreshPad(PadDpadRight);
    return left == right ? 0 : left ? -1 : 1;
}

bool TakeFreshKeyPress(std::uint8_t key) {
    return TakeFreshKey(key);
}
bool TakeFreshPadPress(Platform::PadButton button) {
    return TakeFreshPad(button);
}

namespace {
int MenuStickDirection() {
    const double y = StickShare(Input().PadAxes[Platform::PadLeftY], Controls().Pad.LeftDeadZone);
    return y <= -MenuStickShare ? -1 : y >= MenuStickShare ? 1 : 0;
}
} // namespace

void FollowMenuStick() {
    MenuStick.Direction = MenuStickDirection();
}

MenuStep TakeMenuStep() {
    using namespace Platform;
    const int stick = MenuStickDirection();
    const bool stickUp = stick == -1 && MenuStick.Direction != -1;
    const bool stickDown = stick == 1 && MenuStick.Direction != 1;
    MenuStick.Direction = stick;

    // Every fresh key and button is taken even when another acted, so none of them acts later.
    const bool up = TakeFreshAction(Action::Forward) | TakeFreshPad(PadDpadUp) | stickUp;
    const bool down = TakeFreshAction(Action::Back) | TakeFreshPad(PadDpadDown) | stickDown;
    const bool press = TakeFreshKey(MenuPressKey) | TakeFreshPad(PadA);
    if (press) return MenuStep::Press;
    if (up && !down) return MenuStep::Up;
    if (down && !up) return MenuStep::Down;
    return MenuStep::None;
}
