// The process's own part of the engine: the window and its context, the main loop with frame
// timing, the window procedure with the input state it fills. It knows the game only through
// the hooks of EngineHooks below.
#pragma once

#include "common/Version.h"
#include "platform/Handle.h"
#include "platform/Pads.h"

#include <cstdint>
#include <string>

constexpr const char* EngineClassName = "DraskEngine";
constexpr const char* EngineTitle = "Drask 3D Engine Alpha " DRASK_VERSION;
constexpr std::uintptr_t FpsTimerId = 10;
constexpr std::uint32_t FpsTimerInterval = 1000;
constexpr std::uintptr_t TrimTimerId = 0;

struct EngineHooks {
    void (*StartupInit)() = nullptr; // once, with the context current, before the window shows
    void (*RunFrame)() = nullptr;    // once per idle loop iteration
    // Asked when the window system asks to close (the window's close button, Alt+F4): false
    // keeps the engine running. None: always closes.
    bool (*MayClose)() = nullptr;
    // The session ends from outside (SIGTERM, SIGHUP, SIGINT): the engine keeps what it must;
    // the loop ends after it, with nothing asked.
    void (*EndSession)() = nullptr;
};

struct ShellState {
    EngineHooks Hooks;
    Platform::Handle EngineWindow = 0;
    Platform::Handle EngineDC = 0;
    Platform::Handle EngineRC = 0;
    bool QuitRequested = false;
    std::int32_t FrameCount = 0;
    float FrameTime = 0;        // milliseconds of the last rendered iteration
    std::uint32_t LastTick = 0; // clock reading after the previous frame
};

constexpr std::int32_t ButtonNeverPressed = -1;
constexpr std::int32_t ButtonNone = 0;
constexpr std::int32_t ButtonLeft = 1;
constexpr std::int32_t ButtonRight = 2;
constexpr std::int32_t ButtonMiddle = 3;

struct InputState {
    bool KeyState[256] = {};
    float MouseX = 0, MouseY = 0;
    // The last press (ButtonLeft, ButtonRight, ButtonMiddle); ButtonNone once released or
    // consumed; ButtonNeverPressed before the first press.
    std::int32_t MouseButton = ButtonNeverPressed;
    // Wheel notches since the last frame ran (away from the user positive); read by that frame.
    std::int32_t WheelNotches = 0;

    // A quick tap delivers its press and its release between the same two frames. Such a
    // release waits until a frame has seen the press (see InputFrameRan), so the tap acts once.
    bool KeyUnseen[256] = {};     // pressed since the last frame ran
    bool KeyReleaseDue[256] = {}; // released before any frame saw the press
    bool ButtonUnseen = false;
    bool ButtonReleaseDue = false;
    // The modifiers (KeyModifier bits) physically held when each key last went down. A chord
    // tapped between two frames may have its Ctrl released before the frame that reads its key;
    // the press still carries the Ctrl it was made with.
    std::uint8_t KeyPressModifiers[256] = {};

    // Every connected gamepad together: buttons held (a quick tap kept for one frame, as keys
    // are), each axis at its latest value (-32768..32767, 0 at rest), and how many are connected.
    bool PadButtons[Platform::PadButtonCount] = {};
    bool PadButtonUnseen[Platform::PadButtonCount] = {};
    bool PadButtonReleaseDue[Platform::PadButtonCount] = {};
    std::int32_t PadAxes[Platform::PadAxisCount] = {};
    std::int32_t PadsConnected = 0;
};

// The shell's own state. The game reads it and changes it only through the requests below.
ShellState& Shell();
InputState& Input();
void ResetShellState();

// What the game may ask of the shell: end the loop after this iteration, and mark a mouse press,
// a key-down, a pad button or the wheel's notches as handled, so the frames after it do not act
// on them again.
void RequestQuit();
void ConsumeMouseButton();
void ConsumeKey(std::uint8_t virtualKey);
void ConsumePadButton(Platform::PadButton button);
void ConsumeWheel();

void SetEngineHooks(const EngineHooks& hooks);

// False when the window could not be opened; its message has been shown by then.
bool OpenEngineWindow(std::int32_t width, std::int32_t height);
void CloseEngineWindow();
void ApplyWindowSize(std::int32_t width, std::int32_t height);

// Runs until a quit is requested. False when the window never opened (the process then ends
// with status 1), true after a normal quit.
bool RunMainLoop();

std::int32_t EngineWindowProc(Platform::Handle window, std::uint32_t message, std::uintptr_t wordParam,
                              std::intptr_t longParam);

// Called by the main loop after every frame: presses are now seen, and releases that waited
// for a frame take effect.
void InputFrameRan();

void TrimWorkingSet();
std::string IntegerText(std::int32_t value);

// "Error" box with the error icon, as every window and context failure is reported.
void ShowError(const std::string& text);
