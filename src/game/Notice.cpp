// On-screen notices, drawn with the HUD font so no extra font lists are built.
#include "game/Notice.h"

#include "common/Cp1251.h"
#include "game/HudText.h"
#include "platform/Clock.h"

#include <iostream>

namespace {
NoticeState NoticeData;
const TColor4 NoticeColor{1, 1, 1, 1};

float CharWidth(const NoticeCharWidths& widths, char c) {
    return widths[static_cast<unsigned char>(c)];
}

std::size_t TrimSpacesBack(const std::string& text, std::size_t from, std::size_t to) {
    while (to > from && text[to - 1] == ' ')
        --to;
    return to;
}

std::size_t SkipSpaces(const std::string& text, std::size_t at) {
    while (at < text.size() && text[at] == ' ')
        ++at;
    return at;
}

// Where the line starting at `from` ends: at the last space before the first character that
// does not fit, unless that character's word is wider than a whole line (a long path, say): such
// a word breaks where the line is full instead of leaving the rest of the line empty. One
// character at least, so every line moves on. A line that needs no break ends with the text.
std::size_t LineEnd(const NoticeCharWidths& widths, const std::string& text, std::size_t from,
                    float lineWidth) {
    float used = 0;
    std::size_t lastBreak = std::string::npos;
    bool wordSeen = false; // spaces before the first word are no place to break
    for (std::size_t i = from; i < text.size(); ++i) {
        used += CharWidth(widths, text[i]);
        if (text[i] == ' ') {
            if (wordSeen) lastBreak = i;
            continue; // spaces never need a break of their own: the break swallows them
        }
        wordSeen = true;
        if (used <= lineWidth) continue;
        const std::size_t wordStart = lastBreak == std::string::npos ? from : SkipSpaces(text, lastBreak);
        float word = 0;
        for (std::size_t j = wordStart; j < text.size() && text[j] != ' '; ++j)
            word += CharWidth(widths, text[j]);
        if (lastBreak != std::string::npos && word <= lineWidth) return lastBreak;
        return i > from ? i : i + 1;
    }
    return text.size();
}

// The start of the rest from `from` that fits in `room`, spaces at its end left off.
std::string FittingPart(const NoticeCharWidths& widths, const std::string& text, std::size_t from,
                        float room) {
    float used = 0;
    std::size_t end = from;
    while (end < text.size() && used + CharWidth(widths, text[end]) <= room)
        used += CharWidth(widths, text[end++]);
    return text.substr(from, TrimSpacesBack(text, from, end) - from);
}
} // namespace

NoticeState& Notice() {
    return NoticeData;
}
void ResetNotice() {
    NoticeData = NoticeState{};
}

void ShowNotice(const std::string& text, std::uint32_t durationMs) {
    NoticeData.Text = text;
    NoticeData.ShownAt = Platform::GetTickCount();
    NoticeData.Duration = durationMs;
}

void ShowErrorNotice(const std::string& text) {
    std::cerr << Cp1251ToUtf8(text) << std::endl;
    ShowNotice(text, ErrorNoticeMs);
}

void ShowErrorNoticeUtf8(const std::string& utf8) {
    std::cerr << utf8 << std::endl;
    ShowNotice(Utf8ToCp1251(utf8), ErrorNoticeMs);
}

std::string CurrentNotice(std::uint32_t now) {
    if (NoticeData.Text.empty()) return {};
    if (now - NoticeData.ShownAt >= NoticeData.Duration) NoticeData.Text.clear();
    return NoticeData.Text;
}

std::vector<std::string> WrapNotice(const std::string& text, const NoticeCharWidths& widths, float lineWidth,
                                    int maxLines) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size() && static_cast<int>(lines.size()) < maxLines) {
        const std::size_t end = LineEnd(widths, text, from, lineWidth);
        if (end == text.size()) {
            lines.push_back(text.substr(from));
            break;
        }
        const std::size_t next = SkipSpaces(text, end);
        if (next < text.size() && static_cast<int>(lines.size()) == maxLines - 1) {
            // More text than lines: the last one shows what fits beside the ellipsis.
            lines.push_back(FittingPart(widths, text, from, lineWidth - CharWidth(widths, NoticeEllipsis)) +
                            NoticeEllipsis);
            break;
        }
        lines.push_back(text.substr(from, TrimSpacesBack(text, from, end) - from));
        from = next;
    }
    return lines;
}

void DrawNotice() {
    const std::string text = CurrentNotice(Platform::GetTickCount());
    if (text.empty()) return;
    HudFontLoan loan;
    TDraskFont& font = loan.Font;
    NoticeCharWidths widths;
    if (!font.CharWidths(widths)) widths.fill(NoticeFallbackCharWidth);
    const std::vector<std::string> lines = WrapNotice(text, widths, NoticeLineWidth);
    font.Color = NoticeColor;
    float y = NoticeY - NoticeLineHeight * static_cast<float>(lines.size() - 1);
    for (const std::string& line : lines) {
        font.Text = line;
        font.Draw(NoticeX, y, NoticeDepth);
        y += NoticeLineHeight;
    }
}
