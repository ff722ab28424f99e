// Bitmap-font text drawn in a real context: placement, the height convention, the Cyrillic code
// page, the defaults and the blending rules around the text's opacity.
#include "ScreenFixture.h"

#include "platform/BitmapFont.h"
#include "render/BlendModes.h"
#include "render/ScreenText.h"

#include <GL/gl.h>
#include <array>
#include <string>
#include <vector>

namespace {

const TColor4 White{1, 1, 1, 1};

class FontTest : public ScreenTest {
  protected:
    static TDraskFont MakeFont(const std::string& text, std::uint8_t size, const std::string& face,
                               TColor4 color = White) {
        TDraskFont font;
        font.Setup(text, size, face, color);
        return font;
    }

    // The lit pixels of `text` drawn with its baseline at (100, 100), as a picture to compare.
    std::vector<bool> Picture(TDraskFont& font, const std::string& text) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        font.Text = text;
        font.Draw(100, 100, 0);
        const Frame frame;
        std::vector<bool> lit;
        for (int y = 40; y < 140; ++y)
            for (int x = 90; x < 250; ++x)
                lit.push_back(frame.At(x, y).R > 127);
        return lit;
    }

    static int Differences(const std::vector<bool>& a, const std::vector<bool>& b) {
        int count = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            count += a[i] != b[i];
        return count;
    }
    static int Count(const std::vector<bool>& a) {
        return Differences(a, std::vector<bool>(a.size(), false));
    }
};

TEST_F(FontTest, LineLandsOnItsBaselineAndNothingDrawsInFrontOfTheNearPlane) {
    TDraskFont font = MakeFont("Drasky", 24, "Arial");
    font.Draw(40, 90, 0);
    const PixelBox box = Frame().LitBox();
    ASSERT_FALSE(box.Empty());
    EXPECT_GE(box.Left, 40);
    EXPECT_LE(box.Left, 43);
    // Capitals of a 24-pixel cell stand about 15 pixels high on the baseline at y 90.
    EXPECT_GE(box.Top, 90 - 18);
    EXPECT_LE(box.Top, 90 - 13);
    // The descender of the y hangs about 4 pixels below it.
    EXPECT_GE(box.Bottom, 90 + 3);
    EXPECT_LE(box.Bottom, 90 + 6);
    EXPECT_GE(box.Right, 40 + 55);
    EXPECT_LE(box.Right, 40 + 75);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    font.Draw(40, 90, 1); // eye distance 0: the raster position is invalid
    EXPECT_EQ(Frame().LitCount(), 0);
}

TEST_F(FontTest, PositiveSizeIsTheCellHeightNegativeTheCharacterHeight) {
    // Cap height is 0.716 em in an Arial-metric face, whose cell is 1.117 em.
    const struct {
        std::uint8_t Size;
        int MinCap, MaxCap;
    } cases[] = {
        {24, 14, 16},  // em 21.5
        {232, 16, 18}, // -24: em 24
        {48, 30, 32},  // em 43
        {208, 33, 35}, // -48: em 48
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        TDraskFont font = MakeFont("H", c.Size, "Arial");
        font.Draw(40, 90, 0);
        const PixelBox box = Frame().LitBox();
        EXPECT_EQ(box.Bottom, 90) << "size " << int(c.Size);
        EXPECT_GE(box.Bottom - box.Top, c.MinCap) << "size " << int(c.Size);
        EXPECT_LE(box.Bottom - box.Top, c.MaxCap) << "size " << int(c.Size);
    }
}

TEST_F(FontTest, UpperCodesAreWindows1251Letters) {
    TDraskFont font = MakeFont("", 24, "Arial");
    // Cyrillic letters that share their shape with a Latin one must draw that shape.
    const struct {
        const char* Cyrillic;
        const char* Latin;
    } twins[] = {{"\xC0", "A"}, {"\xD0", "P"}, {"\xD1", "C"}, {"\xE0", "a"}, {"\xEE", "o"}, {"\xF5", "x"}};
    for (const auto& t : twins)
        EXPECT_LE(Differences(Picture(font, t.Cyrillic), Picture(font, t.Latin)), 4) << t.Latin;

    // Letters of their own: drawn, and not the replacement mark an unconverted byte would give.
    const std::vector<bool> question = Picture(font, "?");
    for (const char* letter : {"\xC6", "\xCF", "\xFF", "\xA8", "\xC8\xE2"}) {
        const std::vector<bool> picture = Picture(font, letter);
        EXPECT_GT(Count(picture), 30) << int(static_cast<unsigned char>(letter[0]));
        EXPECT_GT(Differences(picture, question), 30) << int(static_cast<unsigned char>(letter[0]));
    }
}

TEST_F(FontTest, SizeZeroAndNoFaceGiveAnEightPixelArial) {
    TDraskFont defaults = MakeFont("", 0, "");
    TDraskFont explicitFont = MakeFont("", 8, "Arial");
    const std::vector<bool> picture = Picture(defaults, "Hello");
    EXPECT_GT(Count(picture), 10);
    EXPECT_EQ(Differences(picture, Picture(explicitFont, "Hello")), 0);
    const PixelBox box = Frame().LitBox();
    EXPECT_LE(box.Bottom - box.Top, 8);
}

TEST_F(FontTest, UnknownFaceStillDrawsText) {
    TDraskFont font = MakeFont("Drask", 24, "No Such Face 3000");
    font.Draw(40, 90, 0);
    EXPECT_GT(Frame().LitCount(), 50);

    // "Arial" itself resolves to a bold metric-compatible face.
    Platform::FontInfo info;
    ASSERT_TRUE(Platform::GetFontInfo(
        Platform::CreateFont(24, Platform::FwBold, Platform::RussianCharset, "Arial"), info));
    EXPECT_NE(info.File.find("LiberationSans-Bold"), std::string::npos) << info.File;
}

TEST_F(FontTest, NothingToDrawChangesNoState) {
    TDraskFont font = MakeFont("", 24, "Arial", TColor4{1, 1, 1, 1});
    TDraskFont hidden = MakeFont("Drask", 24, "Arial", TColor4{1, 1, 1, 1});
    hidden.Visible = false;
    for (TDraskFont* f : {&font, &hidden}) {
        SetBlendMode(5);
        glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
        glDisable(GL_TEXTURE_2D);
        f->Draw(40, 90, 0);
        GLint source = 0, destination = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &destination);
        GLfloat colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(source, GL_DST_COLOR);
        EXPECT_EQ(destination, GL_ZERO);
        EXPECT_FLOAT_EQ(colour[0], 0.2f);
        EXPECT_FLOAT_EQ(colour[3], 0.5f);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(Frame().LitCount(), 0);
    }
}

TEST_F(FontTest, OpacityDecidesTheBlendingAroundTheText) {
    const struct {
        float Alpha;
        std::uint8_t ModeBefore;
        int Brightness; // of the white text over black
        bool BlendAfter;
        GLint SourceAfter, DestinationAfter;
    } cases[] = {
        {1.0f, 0, 255, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {0.5f, 0, 128, false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        // At or below 0.1 the text keeps the current mode (here additive) and turns blending off.
        {0.05f, 3, 255, false, GL_ONE, GL_ONE},
        // A stored 0.1 is a little above the decimal 0.1, so it still blends.
        {0.1f, 3, 26, false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SetBlendMode(c.ModeBefore);
        TDraskFont font = MakeFont("H", 48, "Arial", TColor4{1, 1, 1, c.Alpha});
        font.Draw(40, 90, 0);
        // The middle of the cross-bar of the H.
        const Frame frame;
        const PixelBox box = frame.LitBox(5);
        ASSERT_FALSE(box.Empty()) << c.Alpha;
        int brightest = 0;
        for (int x = box.Left; x < box.Right; ++x)
            brightest = std::max(brightest, frame.At(x, (box.Top + box.Bottom) / 2).R);
        EXPECT_NEAR(brightest, c.Brightness, 3) << c.Alpha;
        GLint source = 0, destination = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &destination);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.BlendAfter) << c.Alpha;
        EXPECT_EQ(source, c.SourceAfter) << c.Alpha;
        EXPECT_EQ(destination, c.DestinationAfter) << c.Alpha;
    }
}

// Text laid out with the measured widths lands where the lists put it: a bar drawn after the
// text on its own falls exactly where the same bar drawn as the text's next character does. The
// widths are screen pixels, so a twice-scaled screen measures about the same (hinting moves an
// advance by a pixel or so at another size, which is why text is measured at the size drawn).
TEST_F(FontTest, MeasuredWidthsAreWhatTheTextAdvancesBy) {
    TDraskFont font = MakeFont("", 24, "Arial");
    std::array<float, 256> widths{};
    ASSERT_TRUE(font.CharWidths(widths));
    EXPECT_EQ(widths['\n'], 0) << "a control code draws nothing and does not advance";
    const auto lit = [](const Frame& frame) {
        std::vector<bool> on;
        for (int y = 60; y < 110; ++y)
            for (int x = 90; x < 400; ++x)
                on.push_back(frame.At(x, y).R > 127);
        return on;
    };
    // Wide and narrow Latin letters, a space, and Windows-1251 capitals (Zhe, Shcha) and a small sha.
    for (const std::string text : {"WiW", "a b", "\xC6\xF8\xD9", "Maps/castle_01.draskmap:207:"}) {
        float width = 0;
        for (const char c : text)
            width += widths[static_cast<unsigned char>(c)];
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        PrintText(font.ListBase, text + "|", 100, 100, 0);
        const std::vector<bool> together = lit(Frame());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        PrintText(font.ListBase, text, 100, 100, 0);
        PrintText(font.ListBase, "|", 100 + width, 100, 0);
        EXPECT_EQ(lit(Frame()), together) << text << " measured " << width;
    }

    Platform::SetFontScale(2.0, false);
    std::array<float, 256> scaled{};
    const bool measured = font.CharWidths(scaled);
    Platform::SetFontScale(1.0, false);
    ASSERT_TRUE(measured);
    for (const int c : {int{'W'}, int{'i'}, int{' '}, 0xD9})
        EXPECT_NEAR(scaled[c], widths[c], 1 + widths[c] / 10) << "code " << c;
}

TEST_F(FontTest, PrintTextLeavesTexturingOn) {
    TDraskFont font = MakeFont("", 24, "Arial");
    glDisable(GL_TEXTURE_2D);
    glColor4f(0, 1, 0, 1);
    PrintText(font.ListBase, "Drask", 40, 90, 0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // Drawn in the colour current at the call: green and nothing else.
    const Frame frame;
    int green = 0, other = 0;
    for (int y = 50; y < 110; ++y)
        for (int x = 30; x < 150; ++x) {
            const Rgb p = frame.At(x, y);
            green += p.G > 200;
            other += p.R > 10 || p.B > 10;
        }
    EXPECT_GT(green, 50);
    EXPECT_EQ(other, 0);
}

} // namespace
