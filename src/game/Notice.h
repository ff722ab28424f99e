// Short on-screen notices for what the player or map maker just did ("Saved", a reload error):
// a line in the bottom-left corner for a few seconds, apart from the eight HUD lines. A notice too
// long for the line wraps upwards onto at most three, so the end of a message is never cut off.
#pragma once

#include "common/Screen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct NoticeState {
    std::string Text;          // empty: no notice
    std::uint32_t ShownAt = 0; // engine clock when it was posted
    std::uint32_t Duration = 0;
};

constexpr std::uint32_t ShortNoticeMs = 2000; // a confirmation
constexpr std::uint32_t ErrorNoticeMs = 5000; // something to read and act on
// Where the notice sits in the 800 x 600 screen: above the bottom edge, clear of the watermark.
// A wrapped notice keeps its last line here and stacks the earlier ones above it.
constexpr float NoticeX = 40, NoticeY = 560, NoticeDepth = 0;
// The HUD lines' own spacing; three lines then reach up to y 500, far below the last HUD line.
constexpr float NoticeLineHeight = 30;
constexpr int NoticeMaxLines = 3;
// A line ends as far from the right edge as it starts from the left: the margin takes a bold
// glyph's overhang past its advance, so no pixel reaches x 800.
constexpr float NoticeLineWidth = ScreenWidth - 2 * NoticeX;
// Windows-1251's horizontal ellipsis: it ends a notice too long for its lines.
constexpr char NoticeEllipsis = '\x85';
// Each code's width when the font cannot be measured: about 60 characters to the line.
constexpr float NoticeFallbackCharWidth = NoticeLineWidth / 60;

// How far each of the 256 codes of a bitmap font moves the text along, in screen pixels.
using NoticeCharWidths = std::array<float, 256>;

NoticeState& Notice();
void ResetNotice();

// Replaces any notice on screen; it shows until `durationMs` have passed on the engine clock.
// `text` is Windows-1251, as the font draws it.
void ShowNotice(const std::string& text, std::uint32_t durationMs = ShortNoticeMs);
// A notice of something that went wrong: shown for ErrorNoticeMs and written to standard error
// (in UTF-8) as one line, so a run's log keeps what the screen showed for only a few seconds.
void ShowErrorNotice(const std::string& text);
// The same for a message made in UTF-8 (a path, a system's reason): standard error gets it
// exactly, the screen in Windows-1251, with '?' for what that code page lacks.
void ShowErrorNoticeUtf8(const std::string& utf8);

// The text to draw now, or empty once it has expired (the clock wraps; the difference does not).
std::string CurrentNotice(std::uint32_t now);

// Splits Windows-1251 `text` into lines no wider than `lineWidth` by `widths`, top line first.
// Lines break at spaces, which the break swallows; a word wider than a whole line breaks where
// the line is full, after whatever stands before it on that line. Text that needs more than `maxLines` lines
// keeps `maxLines`, the last cut where it and a closing NoticeEllipsis still fit. Text that fits comes back
// unchanged as the only line; empty text gives no lines.
std::vector<std::string> WrapNotice(const std::string& text, const NoticeCharWidths& widths, float lineWidth,
                                    int maxLines = NoticeMaxLines);

// Draws the current notice with the HUD font in the 2D projection; both frames call it last.
void DrawNotice();
