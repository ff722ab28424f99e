// Short on-screen notices for what the player or map maker just did ("Saved", a reload error):
// one line in the bottom-left corner for a few seconds, apart from the eight HUD lines.
#pragma once

#include <cstdint>
#include <string>

struct NoticeState {
    std::string Text;          // empty: no notice
    std::uint32_t ShownAt = 0; // engine clock when it was posted
    std::uint32_t Duration = 0;
};

constexpr std::uint32_t ShortNoticeMs = 2000; // a confirmation
constexpr std::uint32_t ErrorNoticeMs = 5000; // something to read and act on
// Where the notice sits in the 800 x 600 screen: above the bottom edge, clear of the watermark.
constexpr float NoticeX = 40, NoticeY = 560, NoticeDepth = 0;

NoticeState& Notice();
void ResetNotice();

// Replaces any notice on screen; it shows until `durationMs` have passed on the engine clock.
void ShowNotice(const std::string& text, std::uint32_t durationMs = ShortNoticeMs);

// The text to draw now, or empty once it has expired (the clock wraps; the difference does not).
std::string CurrentNotice(std::uint32_t now);

// Draws the current notice with the HUD font in the 2D projection; both frames call it last.
void DrawNotice();
