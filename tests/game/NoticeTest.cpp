// Notices expire by the engine clock, across its 32-bit wrap too; a long one wraps upwards onto
// at most three lines that stay inside the screen, and error notices reach standard error.
#include "game/Notice.h"

#include "common/Cp1251.h"
#include "game/Startup.h"
#include "platform/BitmapFont.h"
#include "platform/Clock.h"
#include "render/GLState.h"
#include "render/ScreenText.h"

#include "GLFixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(Notice, ShowsForItsDurationThenClears) {
    ResetNotice();
    EXPECT_EQ(CurrentNotice(Platform::GetTickCount()), "");
    ShowNotice("Saved", 2000);
    const std::uint32_t at = Notice().ShownAt;
    EXPECT_EQ(CurrentNotice(at), "Saved");
    EXPECT_EQ(CurrentNotice(at + 1999), "Saved");
    EXPECT_EQ(CurrentNotice(at + 2000), "");
    // Once expired it stays gone even if the clock is read at an earlier time again.
    EXPECT_EQ(CurrentNotice(at), "");
}

TEST(Notice, ANewNoticeReplacesTheOldAndTheWrapDoesNotEndIt) {
    ResetNotice();
    ShowNotice("first", 5000);
    ShowNotice("second", 5000);
    Notice().ShownAt = 0xFFFFFF00u; // posted just before the clock wraps
    EXPECT_EQ(CurrentNotice(0x00000100u), "second");
    EXPECT_EQ(CurrentNotice(0xFFFFFF00u + 5000u), "");
}

// Only an error notice goes to standard error, in UTF-8 although the notice itself is drawn from
// Windows-1251 codes, and it stays up for the error time. A UTF-8 message reaches standard error
// exactly, even where the screen has to show '?'.
TEST(Notice, ErrorNoticesAndOnlyThemAreWrittenToStandardError) {
    const std::string russian = "Карта не сохранена: нет места";
    const std::string path = "Save failed: /home/игрок/日本/drask: Permission denied";
    enum class Post { Plain, Error, ErrorUtf8 };
    const struct {
        Post How;
        std::string Text;
        std::string Shown;
        std::string Written;
        std::uint32_t Duration;
    } cases[] = {
        {Post::Plain, "Gamepad connected", "Gamepad connected", "", ShortNoticeMs},
        {Post::Error, Utf8ToCp1251(russian), Utf8ToCp1251(russian), russian + "\n", ErrorNoticeMs},
        {Post::ErrorUtf8, path, Utf8ToCp1251("Save failed: /home/игрок/?\?/drask: Permission denied"),
         path + "\n", ErrorNoticeMs},
    };
    for (const auto& c : cases) {
        ResetNotice();
        testing::internal::CaptureStderr();
        if (c.How == Post::Plain) ShowNotice(c.Text, ShortNoticeMs);
        if (c.How == Post::Error) ShowErrorNotice(c.Text);
        if (c.How == Post::ErrorUtf8) ShowErrorNoticeUtf8(c.Text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Written) << c.Written;
        EXPECT_EQ(Notice().Text, c.Shown) << c.Written;
        EXPECT_EQ(Notice().Duration, c.Duration) << c.Written;
    }
}

// An F5 data error of 150 characters, and 400 characters of words.
const std::string Error150 = "Maps/castle_01.draskmap:207: expected the name of a model in the object list, "
                             "found \"crate_large_002\"; the previous world, models and start point stay";
std::string Words400() {
    std::string text;
    while (text.size() < 400)
        text += "the quick brown fox jumps over a lazy dog ";
    return text.substr(0, 400);
}

NoticeCharWidths Uniform(float width) {
    NoticeCharWidths widths;
    widths.fill(width);
    return widths;
}

float Measure(const std::string& line, const NoticeCharWidths& widths) {
    float sum = 0;
    for (const char c : line)
        sum += widths[static_cast<unsigned char>(c)];
    return sum;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : " ") + line;
    return text;
}

// Ten codes to the line, except that a W takes three.
TEST(NoticeWrap, BreaksAtSpacesBreaksLongWordsHardAndEndsAnOverflowInAnEllipsis) {
    NoticeCharWidths widths = Uniform(10);
    widths['W'] = 30;
    const std::string e(1, NoticeEllipsis);
    const struct {
        const char* Name;
        std::string Text;
        std::vector<std::string> Lines;
    } cases[] = {
        {"nothing", "", {}},
        {"a short notice", "short", {"short"}},
        {"a full line", "0123456789", {"0123456789"}},
        {"spaces, even at the end, are not broken for", "0123456789   ", {"0123456789   "}},
        {"a break at a space", "aaaa bbbb cccc", {"aaaa bbbb", "cccc"}},
        {"the spaces at a break are swallowed", "aaaa bbbb    cccc dddd", {"aaaa bbbb", "cccc dddd"}},
        {"a word longer than a line", "abcdefghijklmnopqrstuvwxy", {"abcdefghij", "klmnopqrst", "uvwxy"}},
        {"a short word before a long one shares its line", "go abcdefghijklmno", {"go abcdefg", "hijklmno"}},
        {"a word that fits a line moves to the next", "go abcdefghij", {"go", "abcdefghij"}},
        {"wide glyphs take their own width", "WWWW aa", {"WWW", "W aa"}},
        {"three full lines", "aaaa bbbb cccc dddd eeee ffff", {"aaaa bbbb", "cccc dddd", "eeee ffff"}},
        {"a fourth line", "aaaa bbbb cccc dddd eeee ffff gggg", {"aaaa bbbb", "cccc dddd", "eeee ffff" + e}},
        {"no space ahead of the ellipsis",
         "aaaa bbbb cccc dddd eeeeeeee ffff",
         {"aaaa bbbb", "cccc dddd", "eeeeeeee" + e}},
        {"the ellipsis cuts a word",
         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ",
         {"abcdefghij", "klmnopqrst", "uvwxyzABC" + e}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = WrapNotice(c.Text, widths, 100);
        EXPECT_EQ(lines, c.Lines) << c.Name;
    }
}

// The HUD font's own glyph widths: a 150-character error fits whole on three lines at most, a
// 400-character one is cut with the ellipsis, and no line reaches past the right edge even in
// the widest capitals of the Cyrillic half.
TEST(NoticeWrap, LongNoticesFitTheScreenInTheHudFont) {
    NoticeCharWidths widths;
    ASSERT_TRUE(
        Platform::GetCharWidths(Platform::CreateFont(24, Platform::FwBold, Platform::RussianCharset, "Arial"),
                                0, 256, widths.data()));
    ASSERT_GT(widths['W'], widths['i']) << "measured, not a fixed width";

    ASSERT_EQ(Error150.size(), 150u);
    ASSERT_EQ(Words400().size(), 400u);
    std::string wide;
    for (int i = 0; i < 12; ++i)
        wide += Utf8ToCp1251("ЩШЖЮ ЖЩШЮ ");
    const struct {
        const char* Name;
        std::string Text;
        bool Whole;
    } cases[] = {
        {"a 150-character data error", Error150, true},
        {"400 characters", Words400(), false},
        {"wide Cyrillic capitals", wide.substr(0, wide.size() - 1), true},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = WrapNotice(c.Text, widths, NoticeLineWidth);
        ASSERT_FALSE(lines.empty()) << c.Name;
        EXPECT_GT(lines.size(), 1u) << c.Name << ": too long for one line";
        EXPECT_LE(lines.size(), 3u) << c.Name;
        for (const std::string& line : lines)
            EXPECT_LE(NoticeX + Measure(line, widths), ScreenWidth - NoticeX) << c.Name << ": " << line;
        const std::string shown = Join(lines);
        if (c.Whole) {
            EXPECT_EQ(shown, c.Text) << c.Name;
        } else {
            EXPECT_EQ(lines.size(), 3u) << c.Name;
            ASSERT_EQ(shown.back(), NoticeEllipsis) << c.Name;
            EXPECT_EQ(c.Text.rfind(shown.substr(0, shown.size() - 1), 0), 0u) << c.Name << ": " << shown;
        }
    }
    EXPECT_EQ(WrapNotice("Map reloaded", widths, NoticeLineWidth), std::vector<std::string>{"Map reloaded"});
}

// What DrawNotice puts on the screen, read back from a real context.
class NoticePicture : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        SetProjection(ScreenProjection, ScreenWidth, ScreenHeight);
        ResetNotice();
        // The HUD font as start-up makes it: 24-pixel bold Arial.
        Engine().HudFont.Setup("", 24, "Arial", TColor4{1, 1, 0.1f, 1});
    }

    // The lit pixels, row by row from the top.
    static std::vector<bool> Picture() {
        std::vector<unsigned char> rgba(ScreenWidth * ScreenHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, ScreenWidth, ScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<bool> lit(ScreenWidth * ScreenHeight);
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x)
                lit[y * ScreenWidth + x] = rgba[((ScreenHeight - 1 - y) * ScreenWidth + x) * 4] > 127;
        return lit;
    }
    static bool AnyLit(const std::vector<bool>& lit, int top, int bottom, int left = 0,
                       int right = ScreenWidth) {
        for (int y = std::max(top, 0); y < std::min(bottom, ScreenHeight); ++y)
            for (int x = left; x < right; ++x)
                if (lit[y * ScreenWidth + x]) return true;
        return false;
    }
};

TEST_F(NoticePicture, ALongNoticeStacksUpwardsInsideTheScreenAndAShortOneKeepsItsPlace) {
    const struct {
        const char* Name;
        std::string Text;
        int Lines;
    } cases[] = {
        {"short", "Map reloaded", 1},
        {"150 characters", Error150, 3},
        {"400 characters", Words400(), 3},
    };
    // A line's glyphs stand within 20 pixels above its baseline and 6 below it.
    const auto band = [](int line, int lines) {
        const int baseline =
            static_cast<int>(NoticeY - NoticeLineHeight * static_cast<float>(lines - 1 - line));
        return std::pair<int, int>{baseline - 20, baseline + 7};
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ShowNotice(c.Text, ErrorNoticeMs);
        DrawNotice();
        const std::vector<bool> lit = Picture();
        for (int line = 0; line < c.Lines; ++line) {
            const auto [top, bottom] = band(line, c.Lines);
            EXPECT_TRUE(AnyLit(lit, top, bottom, 40, 60)) << c.Name << ": line " << line << " starts at x 40";
        }
        EXPECT_FALSE(AnyLit(lit, 0, band(0, c.Lines).first)) << c.Name << ": nothing above the first line";
        EXPECT_FALSE(AnyLit(lit, band(c.Lines - 1, c.Lines).second, ScreenHeight))
            << c.Name << ": nothing below the usual place";
        // A line cut by the edge would light the last columns; a wrapped one keeps the margin.
        EXPECT_FALSE(AnyLit(lit, 0, ScreenHeight, ScreenWidth - 30)) << c.Name;
        EXPECT_FALSE(AnyLit(lit, 0, ScreenHeight, 0, 38)) << c.Name;

        // Exactly the wrapped lines, top first, each where it belongs.
        NoticeCharWidths widths;
        ASSERT_TRUE(Engine().HudFont.CharWidths(widths));
        const std::vector<std::string> lines = WrapNotice(c.Text, widths, NoticeLineWidth);
        ASSERT_EQ(static_cast<int>(lines.size()), c.Lines) << c.Name;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        for (int line = 0; line < c.Lines; ++line)
            PrintText(Engine().HudFont.ListBase, lines[line], NoticeX,
                      NoticeY - NoticeLineHeight * static_cast<float>(c.Lines - 1 - line), NoticeDepth);
        EXPECT_EQ(Picture(), lit) << c.Name;
    }
    EXPECT_EQ(Engine().HudFont.Text, "") << "the HUD's own text is put back";
}

} // namespace
