// The pictures a long scene load shows while it runs: a backdrop (for a load from the menu, the
// menu the player clicked in), dimmed, with a bar and the name of the load's step over it. A load
// that ends within DelayMs shows nothing. The pictures are presented as no frame (nothing
// counted, no input read, no physics, the clock still), so the frame after the load is the first
// game frame as always. Context thread only.
//
// The backdrop is drawn again rather than read back: this driver gives nothing back from the
// front buffer once a frame is presented, and a game frame cannot be drawn again while its world
// is being replaced, so F5 shows the bar on black.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

struct LoadProgressState {
    // A load shorter than this is not worth a picture: it is over before anyone waits for it.
    std::uint32_t DelayMs = 250;
    std::chrono::steady_clock::time_point Start;
    bool Running = false;
    std::function<void()> Backdrop; // draws in the 2D projection; none: black
    std::uint32_t Shown = 0;        // pictures this load presented
};

LoadProgressState& LoadProgress();
void ResetLoadProgress();

// A load begins now, to be shown over `backdrop` (may be empty).
void BeginLoadProgress(std::function<void()> backdrop);
// The load begins step `index` of `steps`, named `step`: from DelayMs on, presents the backdrop
// dimmed, with the bar filled to index / steps and the step's name over it.
void ShowLoadProgress(const char* step, int index, int steps);
// The picture ShowLoadProgress presents, drawn into the back buffer over what it held.
void DrawLoadPicture(const char* step, int index, int steps);
// The load is over: if pictures were shown, the back buffer is cleared again as the frame had it.
void EndLoadProgress();

// Where the bar and the step's name lie on the 800 x 600 screen, below the menu's buttons.
constexpr float ProgressBarLeft = 200, ProgressBarTop = 568, ProgressBarWidth = 400, ProgressBarHeight = 14;
constexpr float ProgressTextY = 560;
// The backdrop keeps this share of its brightness under the bar.
constexpr float BackdropBrightness = 0.45f;
