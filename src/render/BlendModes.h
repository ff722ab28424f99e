// The blend-mode table, the screen texture and the motion-blur overlay built on it.
#pragma once

#include <cstdint>

// Off: the game frame draws no overlay.
constexpr bool MotionBlur = false;

struct ScreenEffectsState {
    std::uint32_t ScreenTexture = 0; // raw GL name, not a registry entry
};
ScreenEffectsState& ScreenEffects();

// 0 disables blending and keeps the function; 1..11 enable it with the table's factors;
// 12..255 enable it and keep the function. The two modes the engine itself uses by name:
constexpr std::uint8_t BlendOff = 0;
constexpr std::uint8_t BlendAlpha = 2; // source alpha, one minus source alpha
void SetBlendMode(std::uint8_t blendMode);

void CreateScreenTexture();
// The current 800 x 600 frame into the screen texture, bottom row first.
void CopyFrameToTexture();
// Draws the previous frame over this one at opacity 1 - 1/amount, then copies the result.
void DrawMotionBlur(std::uint8_t amount, std::uint8_t blendMode);
