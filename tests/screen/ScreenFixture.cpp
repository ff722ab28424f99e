// Shared set-up of the screen-drawing tests.
#include "ScreenFixture.h"

#include "render/BlendModes.h"
#include "render/GLState.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>
#include <algorithm>

// Copies the back buffer into memory and searches it for lit pixels, puts GL into a known state
// before each test, and makes the small textures the tests draw. A Frame is a snapshot taken on
// construction, so it must be created after the drawing it is to show. LitBox and LitCount read
// through At, which hides that GL delivers the bottom row first.
Frame::Frame() : Pixels(static_cast<std::size_t>(ScreenWidth) * ScreenHeight * 4) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, ScreenWidth, ScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
}

Rgb Frame::At(int x, int y) const {
    // With a height of 600, y 0 reads stored row 599. The coordinates are not clamped, so they
    // must lie inside the window.
    const std::size_t i = (static_cast<std::size_t>(ScreenHeight - 1 - y) * ScreenWidth + x) * 4;
    return Rgb{Pixels[i], Pixels[i + 1], Pixels[i + 2]};
}

PixelBox Frame::LitBox(int threshold) const {
    // The box starts inside out, so a frame without lit pixels returns one that is Empty().
    PixelBox box{ScreenWidth, ScreenHeight, 0, 0};
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            const Rgb p = At(x, y);
            if (std::max({p.R, p.G, p.B}) > threshold) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
        }
    return box;
}

int Frame::LitCount(int threshold) const {
    int count = 0;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            const Rgb p = At(x, y);
            if (std::max({p.R, p.G, p.B}) > threshold) ++count;
        }
    return count;
}

void ScreenTest::SetUp() {
    GLTest::SetUp();
    static bool initialised = false;
    if (!initialised) {
        InitGLState();
        initialised = true;
    }
    // Set again for every test, because tests change the projection, blending, colour and bound
    // texture and do not put them back.
    SetProjection(255, ScreenWidth, ScreenHeight);
    SetBlendMode(0);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void ScreenTest::Use3D() {
    SetProjection(0, ScreenWidth, ScreenHeight);
}

std::uint32_t MakeRowsTexture(const std::vector<Rgb>& rows, int width) {
    std::vector<unsigned char> pixels;
    for (const Rgb& row : rows)
        for (int x = 0; x < width; ++x)
            pixels.insert(pixels.end(), {static_cast<unsigned char>(row.R), static_cast<unsigned char>(row.G),
                                         static_cast<unsigned char>(row.B), 255});
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, static_cast<GLsizei>(rows.size()), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.data());
    // GL's default minifying filter expects mipmaps, and only level 0 is uploaded; without this
    // line the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return id;
}

std::int32_t Register(std::uint32_t id, const char* name) {
    TextureRegistry& registry = Textures();
    registry.TextureNames.emplace_back(name);
    registry.TextureIds.push_back(id);
    // The count before the increment is the new entry's index. This holds as long as names, ids
    // and count grow together.
    return registry.TextureCount++;
}
