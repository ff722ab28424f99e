// Collision boxes built from quad corners.
#include "geometry/CollisionBoxes.h"

#include <algorithm>
#include <cmath>

namespace {
// A flat quad still gets a thin slab to stand on, sunk a little below its surface.
constexpr float FlatHeight = 0.3f;
constexpr float FlatDrop = 0.15f;
// No box is thinner than this.
constexpr float MinHeight = 0.5f;
} // namespace

void TCollision::Reserve(std::size_t more) {
    const std::size_t held = static_cast<std::size_t>(Count);
    Boxes.reserve(held + std::min(more, static_cast<std::size_t>(MaxBoxes) - held));
}

std::int32_t TCollision::AddBox(float x1, float y1, float z1, float x2, float h, float z2) {
    if (Count == MaxBoxes) return -1;
    Boxes.resize(static_cast<std::size_t>(Count) + 1);
    // An unknown (NaN) height is taken as flat too.
    if (h == 0 || std::isnan(h)) {
        h = FlatHeight;
        y1 -= FlatDrop;
    }
    if (h < 0) h = -h;
    if (h < MinHeight) h = MinHeight;
    TCollisionBox& box = Boxes[static_cast<std::size_t>(Count)];
    box.X1 = x1 - Margin;
    box.Z1 = z1 - Margin;
    box.X2 = x2 + Margin + Margin;
    box.Z2 = z2 + Margin + Margin;
    box.Y1 = y1;
    box.Y2 = y1 + h;
    return Count++;
}
