// A whole screen the way a game frame builds it: the sky seen through the camera's view, a
// translucent panel and HUD text in Latin and Cyrillic. Set DRASK_SCENE_PNG to a file name to
// keep the picture.
#include "ScreenFixture.h"

#include "platform/Screenshot.h"
#include "render/BlendModes.h"
#include "render/GLState.h"
#include "render/ScreenText.h"
#include "render/Skybox.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>

namespace {

// A 64 x 64 face: a vertical gradient from `bottom` to `top` with a faint checker, so the
// orientation and the seams of the cube can be seen.
std::uint32_t MakeFaceTexture(Rgb bottom, Rgb top) {
    constexpr int Size = 64;
    std::vector<unsigned char> pixels;
    for (int y = 0; y < Size; ++y) // bottom row first
        for (int x = 0; x < Size; ++x) {
            const double t = y / double(Size - 1);
            const double shade = ((x / 8 + y / 8) % 2) ? 1.0 : 0.85;
            for (auto [a, b] : {std::pair{bottom.R, top.R}, {bottom.G, top.G}, {bottom.B, top.B}})
                pixels.push_back(static_cast<unsigned char>(std::lround((a + (b - a) * t) * shade)));
            pixels.push_back(255);
        }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Size, Size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return id;
}

using SceneTest = ScreenTest;

TEST_F(SceneTest, SkyWithLatinAndCyrillicText) {
    ResetTextureRegistry();
    const Rgb horizon{200, 215, 235}, zenith{40, 90, 200};
    TSkybox sky;
    sky.TexFront = Register(MakeFaceTexture(horizon, zenith), "front");
    sky.TexBack = Register(MakeFaceTexture({220, 190, 170}, zenith), "back"); // the sunrise side
    sky.TexLeft = Register(MakeFaceTexture({190, 220, 200}, zenith), "left");
    sky.TexRight = Register(MakeFaceTexture({210, 200, 230}, zenith), "right");
    sky.TexUp = Register(MakeFaceTexture(zenith, zenith), "up");
    sky.TexDown = Register(MakeFaceTexture({60, 90, 40}, {90, 120, 60}), "down");

    TDraskFont hud, note;
    hud.Setup("Drask 3D Engine \xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!", 24, "Arial", TColor4{1, 1, 0.1f, 1});
    note.Setup("Latin ABC xyz, Cyrillic \xC0\xC1\xC2 \xE0\xE1\xE2 \xA8\xB8 \xDF\xFF", 14, "Arial",
               TColor4{1, 1, 1, 1});

    // The 3D part: heading 30 to the right, looking 15 degrees up, as the camera would leave it.
    Use3D();
    glMatrixMode(GL_PROJECTION);
    glRotatef(-15, 1, 0, 0);
    glRotatef(30, 0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(-3, -6, -2);
    sky.Draw(3, 6, 2);

    // The 2D part: a translucent panel behind two lines of text.
    SetProjection(255, ScreenWidth, ScreenHeight);
    glBindTexture(GL_TEXTURE_2D, 0);
    DrawQuad2D(0, TColor4{0, 0, 0, 0.45f}, 20, 55, 520, 80, 5, 2);
    hud.Draw(40, 90, 0);
    note.Draw(40, 120, 0);

    if (const char* file = std::getenv("DRASK_SCENE_PNG")) {
        EXPECT_TRUE(Platform::WriteScreenshot(file)) << file;
    }

    const Frame frame;
    // Sky everywhere outside the panel: nothing is left at the clear colour.
    for (const auto& [x, y] : {std::pair{10, 10}, {790, 10}, {400, 300}, {10, 590}, {790, 590}})
        EXPECT_FALSE(Near(frame.At(x, y), Rgb{0, 0, 0}, 10)) << x << "," << y;
    // Yellow text on the darkened panel.
    int yellow = 0;
    for (int y = 60; y < 100; ++y)
        for (int x = 40; x < 540; ++x) {
            const Rgb p = frame.At(x, y);
            yellow += p.R > 230 && p.G > 230 && p.B < 60;
        }
    EXPECT_GT(yellow, 300);
}

} // namespace
