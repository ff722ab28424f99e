// Gamepads through the window system's controller layer, which knows the button layout of each
// model from its mapping database: connected and removed at any time, any number of them, all
// together one pad for the engine. A script's pads are virtual devices of the same layer, so
// automation drives exactly the road a player's pad takes.
#include "platform/Pads.h"

#include "common/DataError.h"
#include "common/Files.h"
#include "platform/PlatformState.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace Platform {
namespace {

// The engine's pad controls in the controller layer's terms, in the engine's order.
constexpr SDL_GameControllerButton SdlButtons[PadButtonCount] = {SDL_CONTROLLER_BUTTON_A,
                                                                 SDL_CONTROLLER_BUTTON_B,
                                                                 SDL_CONTROLLER_BUTTON_X,
                                                                 SDL_CONTROLLER_BUTTON_Y,
                                                                 SDL_CONTROLLER_BUTTON_BACK,
                                                                 SDL_CONTROLLER_BUTTON_GUIDE,
                                                                 SDL_CONTROLLER_BUTTON_START,
                                                                 SDL_CONTROLLER_BUTTON_LEFTSTICK,
                                                                 SDL_CONTROLLER_BUTTON_RIGHTSTICK,
                                                                 SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                                 SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                                 SDL_CONTROLLER_BUTTON_DPAD_UP,
                                                                 SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                                                 SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                                                 SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
constexpr SDL_GameControllerAxis SdlAxes[PadAxisCount] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};

template <typename T, std::size_t N> int EngineIndex(const T (&table)[N], int sdlValue) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == sdlValue) return static_cast<int>(i);
    return -1; // a control the engine has no use for (paddles, the touchpad)
}

// While a script runs its pads are the only ones, as its keys are the only keys.
bool Counts(const PadDevice& pad) {
    return !ScriptRunning() || pad.Script;
}

PadDevice* FindPad(SDL_JoystickID id) {
    for (PadDevice& pad : State().Pads)
        if (pad.Id == id) return &pad;
    return nullptr;
}

// Tells the engine what changed of all pads together: a button is down while any pad holds it,
// an axis is the value furthest from rest of any pad.
void SendChanges() {
    PlatformState& s = State();
    for (int b = 0; b < PadButtonCount; ++b) {
        bool down = false;
        for (const PadDevice& pad : s.Pads)
            down = down || (Counts(pad) && pad.Buttons[b]);
        if (down == s.PadButtonsSent[b]) continue;
        s.PadButtonsSent[b] = down;
        QueueMessage(down ? MsgPadButtonDown : MsgPadButtonUp, static_cast<std::uintptr_t>(b));
    }
    for (int a = 0; a < PadAxisCount; ++a) {
        int value = 0;
        for (const PadDevice& pad : s.Pads)
            if (Counts(pad) && std::abs(pad.Axes[a]) > std::abs(value)) value = pad.Axes[a];
        if (value == s.PadAxesSent[a]) continue;
        s.PadAxesSent[a] = value;
        QueueMessage(MsgPadAxis, static_cast<std::uintptr_t>(a), value);
    }
}

void SendPadCount() {
    QueueMessage(MsgPadsChanged, static_cast<std::uintptr_t>(ConnectedPads()));
}

bool IsScriptPad(SDL_JoystickID id) {
    const PlatformState& s = State();
    return std::find(std::begin(s.ScriptPads), std::end(s.ScriptPads), id) != std::end(s.ScriptPads);
}

void Connect(int deviceIndex) {
    PlatformState& s = State();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || FindPad(id)) return;
    // A real pad that arrives while a script runs is left alone: the script is the only input.
    if (ScriptRunning() && !IsScriptPad(id)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        std::fprintf(stderr, "drask: warning: a gamepad could not be opened (%s)\n", SDL_GetError());
        return;
    }
    PadDevice pad;
    pad.Controller = controller;
    pad.Id = id;
    pad.Script = IsScriptPad(id);
    s.Pads.push_back(pad);
    SendPadCount();
}

void Disconnect(SDL_JoystickID id) {
    PlatformState& s = State();
    const auto found =
        std::find_if(s.Pads.begin(), s.Pads.end(), [&](const PadDevice& p) { return p.Id == id; });
    if (found == s.Pads.end()) return;
    SDL_GameControllerClose(found->Controller);
    s.Pads.erase(found);
    SendChanges(); // what it held is let go
    SendPadCount();
}

// Lines for other systems are skipped, as the window system's own reader does; any other line
// the controller layer refuses is a warning naming the file and the line.
void AddPlayerMappings(const std::string& file) {
    if (file.empty()) return;
    std::string text, reason;
    if (!ReadFileBytes(file, text, reason)) {
        // No file is the usual case: the window system's own database serves.
        if (FileExists(file))
            std::fprintf(stderr, "drask: warning: %s: cannot be read (%s); its mappings are not used\n",
                         file.c_str(), reason.c_str());
        return;
    }
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    const std::string platform = std::string("platform:") + SDL_GetPlatform() + ",";
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto platformField = line.find("platform:");
        if (platformField != std::string::npos && line.compare(platformField, platform.size(), platform) != 0)
            continue;
        if (SDL_GameControllerAddMapping(line.c_str()) < 0)
            std::fprintf(stderr,
                         "drask: warning: %s:%d: not a controller mapping (%s): \"%s\"; line ignored\n",
                         file.c_str(), number, SDL_GetError(), EscapeControlBytes(line).c_str());
    }
}

} // namespace

void StartPads() {
    PlatformState& s = State();
    if (s.PadsStarted) return;
    // The window system drops pad input while another window has the focus; a script's pads are
    // its input whatever has the focus, like its keys.
    if (ScriptRunning()) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "drask: warning: gamepads cannot be used (%s)\n", SDL_GetError());
        return;
    }
    s.PadsStarted = true;
    AddPlayerMappings(s.Settings.ControllerDatabase);
    // Pads connected before the start arrive as connection events, like any connected later.
}

void StopPads() {
    PlatformState& s = State();
    if (!s.PadsStarted) return;
    for (PadDevice& pad : s.Pads)
        SDL_GameControllerClose(pad.Controller);
    s.Pads.clear();
    for (SDL_JoystickID& id : s.ScriptPads) {
        for (int i = 0; id >= 0 && i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        id = -1;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s.PadsStarted = false;
    std::fill(std::begin(s.PadButtonsSent), std::end(s.PadButtonsSent), false);
    std::fill(std::begin(s.PadAxesSent), std::end(s.PadAxesSent), 0);
}

int ConnectedPads() {
    const std::vector<PadDevice>& pads = State().Pads;
    return static_cast<int>(std::count_if(pads.begin(), pads.end(), Counts));
}

void TranslatePadEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        Connect(event.cdevice.which); // a device index here, an instance everywhere else
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        Disconnect(event.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        PadDevice* pad = FindPad(event.cbutton.which);
        const int button = EngineIndex(SdlButtons, event.cbutton.button);
        if (!pad || button < 0) return;
        pad->Buttons[button] = event.type == SDL_CONTROLLERBUTTONDOWN;
        SendChanges();
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        PadDevice* pad = FindPad(event.caxis.which);
        const int axis = EngineIndex(SdlAxes, event.caxis.axis);
        if (!pad || axis < 0) return;
        pad->Axes[axis] = event.caxis.value;
        SendChanges();
        break;
    }
    default:
        break;
    }
}

void ReleaseRealPads() {
    for (PadDevice& pad : State().Pads) {
        if (pad.Script) continue;
        std::fill(std::begin(pad.Buttons), std::end(pad.Buttons), false);
        std::fill(std::begin(pad.Axes), std::end(pad.Axes), 0);
    }
    SendChanges();
}

void ApplyScriptPadEvent(const ScriptPadEvent& event) {
    PlatformState& s = State();
    if (!s.PadsStarted || event.Pad < 0 || event.Pad >= MaxScriptPads) return;
    SDL_JoystickID& id = s.ScriptPads[event.Pad];
    if (event.Action == ScriptPadAction::Disconnect) {
        for (int i = 0; id >= 0 && i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        id = -1;
        PumpEvents(); // the removal reaches the engine in this frame
        return;
    }
    if (id < 0) {
        // A pad of the usual layout, which the controller layer maps by itself.
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "drask script pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) {
            std::fprintf(stderr, "drask: warning: the script's pad %d cannot be connected (%s)\n", event.Pad,
                         SDL_GetError());
            return;
        }
        id = SDL_JoystickGetDeviceInstanceID(index);
        PumpEvents(); // opens it, so the events below have a device to move
    }
    PadDevice* pad = FindPad(id);
    if (!pad) return;
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(pad->Controller);
    if (event.Action == ScriptPadAction::Button && event.Control >= 0 && event.Control < PadButtonCount)
        SDL_JoystickSetVirtualButton(joystick, SdlButtons[event.Control],
                                     event.Value ? SDL_PRESSED : SDL_RELEASED);
    else if (event.Action == ScriptPadAction::Axis && event.Control >= 0 && event.Control < PadAxisCount)
        SDL_JoystickSetVirtualAxis(joystick, SdlAxes[event.Control], static_cast<Sint16>(event.Value));
}

} // namespace Platform
