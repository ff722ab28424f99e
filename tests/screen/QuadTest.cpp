// Anchored screen quads: where each anchor puts the rectangle, which way up the image shows,
// and that depth, not drawing order, decides which quad covers which.
#include "ScreenFixture.h"

#include "render/BlendModes.h"
#include "render/ScreenText.h"

#include <GL/gl.h>

namespace {

// Draws flat quads with DrawQuad2D and checks the pixels they leave in the back buffer through
// Frame. DrawQuad2D takes no texture argument, so each test binds one first, then draws, then
// takes a Frame. Tests that loop over cases clear colour and depth before each one, as depth
// values left by one case would decide what the next can cover. White is the tint that leaves a
// texture's own colours unchanged.
const TColor4 White{1, 1, 1, 1};
const Rgb Black{0, 0, 0};
const Rgb Red{255, 0, 0};
const Rgb Blue{0, 0, 255};

using QuadTest = ScreenTest;

TEST_F(QuadTest, AnchorsPlaceTheRectangle) {
    const std::uint32_t white = MakeRowsTexture({{255, 255, 255}});
    // Anchor 0 takes X, Y as the top-left corner, 1 as the centre and 2 as the bottom-right
    // corner. For anchor 1 that gives 400 - 32 / 2 = 384 as the left edge and 400 + 32 / 2 = 416
    // as the exclusive right edge; for anchor 2 the left edge is 800 - 200 = 600.
    const struct {
        std::uint8_t Anchor;
        float X, Y, Width, Height;
        PixelBox Covered; // empty: nothing inside the window
    } cases[] = {
        {0, 100, 50, 64, 32, {100, 50, 164, 82}},
        {1, 400, 300, 32, 32, {384, 284, 416, 316}},
        {2, 800, 600, 200, 50, {600, 550, 800, 600}},
        {7, 400, 300, 100, 100, {}}, // unknown anchor: spans y -100..0, above the window
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, white);
        DrawQuad2D(c.Anchor, White, c.X, c.Y, c.Width, c.Height, 5, 0);
        const Frame frame;
        // With nothing lit there are no edges to compare, so the count alone is the check.
        if (c.Covered.Empty()) {
            EXPECT_EQ(frame.LitCount(), 0) << "anchor " << int(c.Anchor);
            continue;
        }
        const PixelBox box = frame.LitBox();
        EXPECT_EQ(box.Left, c.Covered.Left) << "anchor " << int(c.Anchor);
        EXPECT_EQ(box.Top, c.Covered.Top) << "anchor " << int(c.Anchor);
        EXPECT_EQ(box.Right, c.Covered.Right) << "anchor " << int(c.Anchor);
        EXPECT_EQ(box.Bottom, c.Covered.Bottom) << "anchor " << int(c.Anchor);
        // Filled, not just outlined: the box holds exactly the lit pixels.
        EXPECT_EQ(frame.LitCount(), (box.Right - box.Left) * (box.Bottom - box.Top))
            << "anchor " << int(c.Anchor);
    }
}

TEST_F(QuadTest, ImageStoredBottomRowFirstShowsUpright) {
    // Bottom row red, top row blue, in the order the image readers hand pixels over.
    const std::uint32_t texture = MakeRowsTexture({{255, 0, 0}, {0, 0, 255}});
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR); // the quad must set nearest
    DrawQuad2D(0, White, 100, 100, 40, 40, 5, 0);
    const Frame frame;
    // The quad covers y 100 to 140, so its two rows meet at y 120. The samples at 118 and 122 sit
    // close to that line because linear filtering would mix red and blue there, while nearest
    // keeps them pure.
    EXPECT_TRUE(Near(frame.At(120, 102), Blue)) << "top";
    EXPECT_TRUE(Near(frame.At(120, 118), Blue)) << "just above the middle";
    EXPECT_TRUE(Near(frame.At(120, 122), Red)) << "just below the middle";
    EXPECT_TRUE(Near(frame.At(120, 138), Red)) << "bottom";
    GLint magnification = 0;
    // The filter belongs to the bound texture, so the draw changed the texture itself.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnification);
    EXPECT_EQ(magnification, GL_NEAREST);
}

TEST_F(QuadTest, ColourAndBlendModeStayInForce) {
    const std::uint32_t white = MakeRowsTexture({{255, 255, 255}});
    glBindTexture(GL_TEXTURE_2D, white);
    DrawQuad2D(0, TColor4{1, 0, 0, 1}, 0, 0, 50, 50, 5, 0);
    // This quad covers x 25 to 75 and the first one 0 to 50, so x 10, 40 and 60 sample red alone,
    // both, and blue alone. Its depth of 4 lets it pass in front of the 5 already stored. Half of
    // 255 is 127.5, hence the tolerance of 2.
    DrawQuad2D(0, TColor4{0, 0, 1, 0.5f}, 25, 0, 50, 50, 4, 2);
    const Frame frame;
    EXPECT_TRUE(Near(frame.At(10, 10), Red));
    EXPECT_TRUE(Near(frame.At(40, 10), Rgb{127, 0, 128}, 2)) << "half blue over red";
    EXPECT_TRUE(Near(frame.At(60, 10), Rgb{0, 0, 128}, 2)) << "half blue over black";
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
    EXPECT_FLOAT_EQ(colour[3], 0.5f);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(QuadTest, SmallerDepthCoversWhateverTheOrder) {
    const std::uint32_t red = MakeRowsTexture({Red});
    const std::uint32_t blue = MakeRowsTexture({Blue});
    struct Quad {
        std::uint32_t Texture;
        float Depth;
    };
    // Each pair of depths comes in both drawing orders with the same expected colour, so a quad
    // cannot pass just by being drawn last.
    const struct {
        Quad First, Second;
        Rgb Overlap;
    } cases[] = {
        {{red, 10}, {blue, 11}, Red},
        {{blue, 11}, {red, 10}, Red},
        {{red, 1}, {blue, 0}, Blue},
        {{blue, 0}, {red, 1}, Blue},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, c.First.Texture);
        DrawQuad2D(1, White, 400, 300, 100, 100, c.First.Depth, 0);
        glBindTexture(GL_TEXTURE_2D, c.Second.Texture);
        // Shifted 30 to the right: the quads cover x 350 to 450 and 380 to 480, so 415 is the
        // middle of the overlap, 360 lies in the first alone and 470 in the second alone.
        DrawQuad2D(1, White, 430, 300, 100, 100, c.Second.Depth, 0);
        const Frame frame;
        EXPECT_TRUE(Near(frame.At(415, 300), c.Overlap)) << c.First.Depth << " then " << c.Second.Depth;
        EXPECT_FALSE(Near(frame.At(360, 300), Black)) << "first quad outside the overlap";
        EXPECT_FALSE(Near(frame.At(470, 300), Black)) << "second quad outside the overlap";
    }
}

} // namespace
