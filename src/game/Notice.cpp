// On-screen notices, drawn with the HUD font so no extra font lists are built.
#include "game/Notice.h"

#include "game/Startup.h"
#include "platform/Platform.h"

namespace {
NoticeState NoticeData;
const TColor4 NoticeColor{1, 1, 1, 1};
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

std::string CurrentNotice(std::uint32_t now) {
    if (NoticeData.Text.empty()) return {};
    if (now - NoticeData.ShownAt >= NoticeData.Duration) NoticeData.Text.clear();
    return NoticeData.Text;
}

void DrawNotice() {
    const std::string text = CurrentNotice(Platform::GetTickCount());
    if (text.empty()) return;
    TDraskFont& font = Engine().HudFont;
    // The HUD font's text and colour belong to the HUD lines; put them back for the next frame.
    const std::string hudText = font.Text;
    const TColor4 hudColor = font.Color;
    font.Text = text;
    font.Color = NoticeColor;
    font.Draw(NoticeX, NoticeY, NoticeDepth);
    font.Text = hudText;
    font.Color = hudColor;
}
