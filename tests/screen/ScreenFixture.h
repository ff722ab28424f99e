// A drawing context in the engine's fixed GL state, with helpers to read back what was drawn.
#pragma once

#include "GLFixture.h"

#include <cstdint>
#include <vector>

// A rectangle of window pixels, top-left origin, right and bottom exclusive.
struct PixelBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty() const { return Right <= Left || Bottom <= Top; }
};

// The back buffer, read once, addressed top-left first.
class Frame {
  public:
    Frame();
    Rgb At(int x, int y) const;
    // The smallest box holding every pixel brighter than `threshold` in any channel.
    PixelBox LitBox(int threshold = 40) const;
    int LitCount(int threshold = 40) const;

  private:
    std::vector<unsigned char> Pixels;
};

class ScreenTest : public GLTest {
  protected:
    // Fixed GL state once per program, then each test starts in the 2D projection with blending
    // off, opaque white, texturing and the depth test on.
    void SetUp() override;
    static void Use3D();
};

// A texture of one colour per row, rows[0] at the bottom (the engine's pixel order), filtered nearest.
std::uint32_t MakeRowsTexture(const std::vector<Rgb>& rows, int width = 2);
// A registry entry holding `id`; returns its index.
std::int32_t Register(std::uint32_t id, const char* name);
