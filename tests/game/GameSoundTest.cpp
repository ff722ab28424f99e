// The pure parts of the game's sounds: which surface is under the feet, and the pick of a set's
// next file.
#include "game/GameSound.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(GameSound, TheTextureUnderTheFeetIsTheHighestSurfaceInReachBelowTheCentre) {
    TRender world;
    // A floor of texture 3, a slab of texture 5 on its east half, and a wall of texture 7.
    ASSERT_TRUE(AddQuad(world, {0, 0, 0}, {16, 0, 0}, {16, 0, 16}, {0, 0, 16}, 3, 1));
    ASSERT_TRUE(AddQuad(world, {8, 2, 0}, {16, 2, 0}, {16, 2, 16}, {8, 2, 16}, 5, 1));
    ASSERT_TRUE(AddQuad(world, {4, 0, 4}, {4, 8, 4}, {4, 8, 12}, {4, 0, 12}, 7, 1));
    struct Case {
        TVector3 Centre;
        std::int32_t Texture;
    } cases[] = {
        {{2, 4.1f, 8}, 3},   // resting on the floor
        {{12, 6.1f, 8}, 5},  // resting on the slab
        {{12, 4.1f, 8}, 5},  // sunk into the slab: its top is still the highest below
        {{2, 6.5f, 8}, -1},  // airborne, out of the feet's reach
        {{2, 5.9f, 8}, 3},   // just within it
        {{16, 4.1f, 16}, 5}, // on a corner: edges count
        {{30, 4.1f, 8}, -1}, // beside the world
        {{4, 4.1f, 8}, 3},   // against the wall, which is never under anyone's feet
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextureUnderFeet(world, c.Centre), c.Texture)
            << "centre " << c.Centre.x << ", " << c.Centre.y << ", " << c.Centre.z;
    world.ObjectCount = 0;
    EXPECT_EQ(TextureUnderFeet(world, {2, 4.1f, 8}), -1) << "an emptied world";
}

TEST(GameSound, ASetNeverPlaysTheSameFileTwiceInARowAndPlaysThemAll) {
    std::mt19937 random(7);
    for (int count : {2, 3, 5}) {
        std::set<int> seen;
        int last = -1;
        for (int i = 0; i < 400; ++i) {
            const int next = PickSoundIndex(count, last, random);
            ASSERT_GE(next, 0);
            ASSERT_LT(next, count);
            ASSERT_NE(next, last) << count << " files";
            seen.insert(next);
            last = next;
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(count));
    }
    EXPECT_EQ(PickSoundIndex(1, 0, random), 0) << "one file repeats";
}

} // namespace
