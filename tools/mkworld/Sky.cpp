// Sky faces: a gradient from haze to deep blue, a sun and drifting clouds, evaluated per pixel
// direction. Sampling every face from one function is what keeps the cube's edges seamless.
#include "mkworld/Sky.h"

#include "mkworld/MkWorld.h"
#include "mkworld/Noise.h"

#include <cmath>

const std::array<SkyFace, 6>& SkyFaces() {
    static const std::array<SkyFace, 6> faces = {{
        {OnDiskPath(StartupImages[SkyFrontImage].Path), SkyboxFaces[0]},
        {OnDiskPath(StartupImages[SkyBackImage].Path), SkyboxFaces[1]},
        {OnDiskPath(StartupImages[SkyUpImage].Path), SkyboxFaces[2]},
        {OnDiskPath(StartupImages[SkyDownImage].Path), SkyboxFaces[3]},
        {OnDiskPath(StartupImages[SkyLeftImage].Path), SkyboxFaces[4]},
        {OnDiskPath(StartupImages[SkyRightImage].Path), SkyboxFaces[5]},
    }};
    return faces;
}

void SkyFacePoint(const SkyFace& face, float s, float t, float out[3]) {
    for (int k = 0; k < 3; ++k)
        out[k] = 0;
    for (const SkyboxCorner& c : face.Layout.Corners) {
        // Each corner sits at one of (0,0), (1,0), (0,1), (1,1); its bilinear weight follows.
        const float ws = c.S > 0.5f ? s : 1 - s;
        const float wt = c.T > 0.5f ? t : 1 - t;
        out[0] += ws * wt * c.X;
        out[1] += ws * wt * c.Y;
        out[2] += ws * wt * c.Z;
    }
}

namespace {
// Ahead and to the right of a player who starts looking along -z, high enough to light the clouds.
constexpr float SunDir[3] = {0.42f, 0.45f, -0.79f};

Pixel ToPixel(float r, float g, float b) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(Clamp01(v) * 255.0f + 0.5f); };
    return Pixel{byte(r), byte(g), byte(b), 255};
}
} // namespace

Pixel SkyColour(float x, float y, float z) {
    const float len = std::sqrt(x * x + y * y + z * z);
    x /= len;
    y /= len;
    z /= len;
    float r, g, b;
    if (y >= 0) {
        const float up = SmoothStep(0.0f, 0.6f, y);
        r = Mix(0.78f, 0.22f, up);
        g = Mix(0.85f, 0.45f, up);
        b = Mix(0.93f, 0.82f, up);
    } else {
        // Below the horizon: distant hazy ground, darker straight down.
        const float down = SmoothStep(0.0f, 0.5f, -y);
        r = Mix(0.70f, 0.30f, down);
        g = Mix(0.74f, 0.34f, down);
        b = Mix(0.72f, 0.28f, down);
    }
    const float sunDot = x * SunDir[0] + y * SunDir[1] + z * SunDir[2];
    const float glow = std::pow(Clamp01(sunDot), 64.0f) * 0.5f;
    r += glow;
    g += glow * 0.9f;
    b += glow * 0.6f;

    if (y > 0) {
        // Clouds thin out towards the horizon, where they would squeeze into streaks.
        const float cloud = Fbm3(x * 3.0f, y * 3.0f + 7.0f, z * 3.0f, 6, 81);
        const float cover = SmoothStep(0.5f, 0.72f, cloud) * SmoothStep(0.02f, 0.25f, y);
        const float lit = 0.85f + 0.15f * Clamp01(sunDot);
        r = Mix(r, lit, cover * 0.9f);
        g = Mix(g, lit, cover * 0.9f);
        b = Mix(b, lit * 1.02f, cover * 0.9f);
    }
    if (sunDot > 0.9993f) r = g = b = 1.0f; // the disc itself
    return ToPixel(r, g, b);
}

Image RenderSkyFace(const SkyFace& face, int size) {
    Image img(size, size);
    for (int row = 0; row < size; ++row)
        for (int col = 0; col < size; ++col) {
            const float s = (col + 0.5f) / size;
            const float t = (size - row - 0.5f) / size; // picture rows run top-down, t runs up
            float p[3];
            SkyFacePoint(face, s, t, p);
            img.At(col, row) = SkyColour(p[0], p[1], p[2]);
        }
    return img;
}
