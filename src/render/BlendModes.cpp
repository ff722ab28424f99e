// Blending table and the full-screen copy effect.
#include "render/BlendModes.h"

#include "render/GLState.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>
#include <vector>

namespace {
ScreenEffectsState Effects;

// Big enough for the 800 x 600 frame's first definition; the copy resizes it anyway.
constexpr int ScreenTextureSize = 512;
constexpr float OverlayDepth = 10.0f;

struct BlendFactors {
    GLenum Source, Destination;
};
// Indexed by blend mode. Entry 0 only fills the slot, since mode 0 never reaches the table. Mode 2
// at alpha 0.25 gives a quarter of the new colour plus three quarters of what was there.
const BlendFactors BlendTable[12] = {
    {0, 0},
    {GL_SRC_ALPHA, GL_ONE},
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {GL_ONE, GL_ONE},
    {GL_DST_COLOR, GL_SRC_COLOR},
    {GL_DST_COLOR, GL_ZERO},
    {GL_SRC_COLOR, GL_ONE},
    {GL_ONE_MINUS_DST_COLOR, GL_ONE},
    {GL_ZERO, GL_SRC_ALPHA},
    {GL_DST_COLOR, GL_DST_ALPHA},
    {GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_SRC_COLOR},
    {GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR},
};
} // namespace

ScreenEffectsState& ScreenEffects() {
    return Effects;
}

void SetBlendMode(std::uint8_t blendMode) {
    if (blendMode > 0)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    // The table has 12 entries, so the upper bound also keeps a byte such as 200 from indexing
    // past its end.
    if (blendMode >= 1 && blendMode <= 11)
        glBlendFunc(BlendTable[blendMode].Source, BlendTable[blendMode].Destination);
}

void CreateScreenTexture() {
    // Black until the first copy, so the first overlay of a run shows nothing stray.
    std::vector<unsigned char> scratch(static_cast<std::size_t>(ScreenTextureSize) * ScreenTextureSize * 3,
                                       0);
    GLuint name = 0;
    glGenTextures(1, &name);
    Effects.ScreenTexture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, ScreenTextureSize, ScreenTextureSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 scratch.data());
    // Only level 0 exists, and OpenGL's default minification filter expects mipmaps; left at that
    // default, the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

void CopyFrameToTexture() {
    glBindTexture(GL_TEXTURE_2D, Effects.ScreenTexture);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, ScreenWidth, ScreenHeight, 0);
}

void DrawMotionBlur(std::uint8_t amount, std::uint8_t blendMode) {
    BindTextureId(Effects.ScreenTexture);
    SetTextureFilter(0, 0);
    // With the test off the quad covers the frame whatever depths are stored, and writes none
    // itself.
    glDisable(GL_DEPTH_TEST);
    SetBlendMode(blendMode);
    // Amount 0 gives minus infinity, which the colour clamp turns into 0.
    glColor4f(1, 1, 1, 1.0f - 1.0f / static_cast<float>(amount));
    glPushMatrix();
    // Moves the origin to the bottom edge, so the quad's y of -600..0 lands on 0..600 of the 2D
    // projection. Its corners run clockwise on screen, which back-face culling keeps.
    glTranslatef(0, ScreenHeight, 0);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex3f(0, 0, -OverlayDepth);
    glTexCoord2f(0, 1), glVertex3f(0, -ScreenHeight, -OverlayDepth);
    glTexCoord2f(1, 1), glVertex3f(ScreenWidth, -ScreenHeight, -OverlayDepth);
    glTexCoord2f(1, 0), glVertex3f(ScreenWidth, 0, -OverlayDepth);
    glEnd();
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    // Copied after the overlay, so the blurred result feeds the next call and trails fade in
    // steps: with amount 4 and BlendAlpha a frame weighs 0.25 now, then 0.1875.
    CopyFrameToTexture();
}
