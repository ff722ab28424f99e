// The sky: a textured cube of half-size 200 centred on the viewer, compiled into one display list
// on its first draw and drawn with the depth test off, so everything drawn after it covers it.
#pragma once

#include <cstdint>

// ListId before the first Draw has built the list.
constexpr std::int32_t SkyboxListNotBuilt = -10;

class TSkybox {
  public:
    TSkybox() = default;

    // Centres the cube on (x, y, z), normally the camera position, under the current model-view
    // matrix. Leaves that matrix as it found it, blending off, the depth test on and the colour
    // opaque white. The first call records the faces' textures: later index changes show nothing.
    void Draw(float x, float y, float z);

    std::int32_t ListId = SkyboxListNotBuilt;
    // Texture indexes; -1 or an entry without a texture shows plain white. An index outside the
    // registry binds nothing, so that face shows the texture bound before it.
    std::int32_t TexFront = 0; // z = +1
    std::int32_t TexBack = 0;  // z = -1
    std::int32_t TexUp = 0;    // y = +1
    std::int32_t TexDown = 0;  // y = -1
    std::int32_t TexLeft = 0;  // x = +1
    std::int32_t TexRight = 0; // x = -1
};
