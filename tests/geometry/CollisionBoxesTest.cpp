// Model collision boxes: margins, the height rules and the box limit.
#include "geometry/CollisionBoxes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
// The order differs from AddBox: both ground corners come first (x1, z1, x2, z2), then the two
// heights. AddBox takes x, y, z, then x, height, z.
void ExpectBox(const TCollisionBox& b, float x1, float z1, float x2, float z2, float y1, float y2) {
    EXPECT_FLOAT_EQ(b.X1, x1);
    EXPECT_FLOAT_EQ(b.Z1, z1);
    EXPECT_FLOAT_EQ(b.X2, x2);
    EXPECT_FLOAT_EQ(b.Z2, z2);
    EXPECT_FLOAT_EQ(b.Y1, y1);
    EXPECT_FLOAT_EQ(b.Y2, y2);
}

TEST(CollisionBoxes, MarginsAndIndices) {
    TCollision boxes("crate");
    EXPECT_EQ(boxes.Name, "crate");
    EXPECT_FLOAT_EQ(boxes.Margin, 0.8f);
    // The creation margin: low sides out by one margin, high sides by two.
    EXPECT_EQ(boxes.AddBox(0, 0, 0, 1, 1, 1), 0);
    // With margin 0.8 the low sides go to 0 - 0.8 = -0.8 and the high sides to 1 + 1.6 = 2.6. The
    // heights take no margin.
    ExpectBox(boxes.Boxes[0], -0.8f, -0.8f, 2.6f, 2.6f, 0, 1);

    boxes.Margin = 0;
    EXPECT_EQ(boxes.AddBox(1, 2, 3, 4, 5, 6), 1);
    // An equal box is stored again under its own index; duplicates are not merged.
    EXPECT_EQ(boxes.AddBox(1, 2, 3, 4, 5, 6), 2);
    EXPECT_EQ(boxes.Count, 3);
    ASSERT_EQ(boxes.Boxes.size(), 3u);
    // The fifth argument is a height, not a top: base 2 and height 5 give 2 to 7.
    ExpectBox(boxes.Boxes[1], 1, 3, 4, 6, 2, 7);
}

TEST(CollisionBoxes, HeightRules) {
    struct Case {
        const char* name;
        float h, y1, y2;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each base is 10. A flat box starts 0.15 lower, at 9.85, and ends 0.5 above that; -3 counts
    // as 3 and reaches 13.
    const Case cases[] = {
        {"flat: base lowered, thickness 0.5", 0, 9.85f, 10.35f},
        {"NaN counts as flat", nan, 9.85f, 10.35f},
        {"thin negative raised to 0.5", -0.2f, 10, 10.5f},
        {"negative taken by size", -3, 10, 13},
        {"thin positive raised to 0.5", 0.4f, 10, 10.5f},
        {"exactly 0.5 kept", 0.5f, 10, 10.5f},
        {"tall kept", 7, 10, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCollision boxes("m");
        boxes.Margin = 0;
        ASSERT_EQ(boxes.AddBox(1, 10, 2, 3, c.h, 4), 0);
        ExpectBox(boxes.Boxes[0], 1, 2, 3, 4, c.y1, c.y2);
    }
}

TEST(CollisionBoxes, FullListRefusesAndKeepsItsCount) {
    TCollision boxes("big");
    boxes.Margin = 0;
    for (std::int32_t i = 0; i < TCollision::MaxBoxes; ++i)
        ASSERT_EQ(boxes.AddBox(0, 0, 0, 1, 1, 1), i);
    // The refused box has other coordinates, returns -1 and must not change the count or the list.
    EXPECT_EQ(boxes.AddBox(5, 5, 5, 6, 6, 6), -1);
    EXPECT_EQ(boxes.Count, TCollision::MaxBoxes);
    EXPECT_EQ(boxes.Boxes.size(), static_cast<std::size_t>(TCollision::MaxBoxes));
}
} // namespace
