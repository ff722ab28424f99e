// The process's own part of the engine: the window and its context, the main loop with frame
// timing, the window procedure with the input state it fills. It knows the game only through
// the two hooks below.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <string>

constexpr const char* EngineClassName = "DraskEngine";
constexpr const char* EngineTitle = "Drask 3D Engine Alpha 0.0.3";
constexpr std::uintptr_t FpsTimerId = 10;
constexpr std::uint32_t FpsTimerInterval = 1000;
constexpr std::uintptr_t TrimTimerId = 0;

struct EngineHooks {
    void (*StartupInit)() = nullptr; // once, with the context current, before the window shows
    void (*RunFrame)() = nullptr;    // once per idle loop iteration
};

struct ShellState {
    EngineHooks Hooks;
    Platform::Handle EngineWindow = 0;
    Platform::Handle EngineDC = 0;
    Platform::Handle EngineRC = 0;
    bool EngineInstance = false; // the class registration the window belongs to
    bool QuitRequested = false;
    std::int32_t FrameCount = 0;
    float FrameTime = 0;        // milliseconds of the last rendered iteration
    std::uint32_t LastTick = 0; // clock reading after the previous frame
};

struct InputState {
    bool KeyState[256] = {};
    float MouseX = 0, MouseY = 0;
    // 1 left, 2 right, 3 middle: the last press; 0 released or consumed; -1 no press yet.
    std::int32_t MouseButton = -1;

    // A quick tap delivers its press and its release between the same two frames. Such a
    // release waits until a frame has seen the press (see InputFrameRan), so the tap acts once.
    bool KeyUnseen[256] = {};     // pressed since the last frame ran
    bool KeyReleaseDue[256] = {}; // released before any frame saw the press
    bool ButtonUnseen = false;
    bool ButtonReleaseDue = false;
};

ShellState& Shell();
InputState& Input();
void ResetShellState();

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
