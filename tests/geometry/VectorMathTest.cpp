// Vector and plane math: the worked examples, and the zero and NaN rules collision relies on.
#include "geometry/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr float Nan = std::numeric_limits<float>::quiet_NaN();

// EXPECT_NEAR fails on a NaN, so tests that expect one use isnan instead. A tolerance of 0 asks
// for exact values.
void ExpectVector(const TVector3& v, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The vector (3, 0, 4) has length 5, which gives 0.6 and 0.8. A zero vector has no direction and
// comes back as zero. One NaN component makes the length NaN, which then spreads to all three
// results.
TEST(VectorMath, NormalizeGivesUnitVectorsAndKeepsZeroAndNan) {
    ExpectVector(Normalize(MakeVector(3, 0, 4)), 0.6f, 0, 0.8f);
    const TVector3 zero = Normalize(MakeVector(0, 0, 0));
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.z, 0);
    const TVector3 nan = Normalize(MakeVector(Nan, 1, 1));
    EXPECT_TRUE(std::isnan(nan.x) && std::isnan(nan.y) && std::isnan(nan.z));
}

// The two zeros compare equal in floating point, so a plain test against 0 cannot tell them apart;
// VectorDivide must keep the distinction. Dividing 1 by -0.0 gives minus infinity.
TEST(VectorMath, DivideByPositiveZeroIsZeroButNegativeZeroDivides) {
    const TVector3 v = MakeVector(1, 2, 3);
    ExpectVector(VectorDivide(v, 0.0f), 0, 0, 0, 0);
    const TVector3 negative = VectorDivide(v, -0.0f);
    EXPECT_TRUE(std::isinf(negative.x) && negative.x < 0);
    EXPECT_TRUE(std::isinf(negative.z) && negative.z < 0);
    ExpectVector(VectorDivide(v, 2), 0.5f, 1, 1.5f);
}

// The order of the corners decides the side: swapping the last two turns +y into -y. Corners on
// one line span no area and give a zero vector, not NaN.
TEST(VectorMath, TriangleNormalIsClockwiseFromTheFront) {
    const TVector3 a = MakeVector(0, 0, 0), b = MakeVector(1, 0, 0), c = MakeVector(0, 0, 1);
    ExpectVector(TriangleNormal(a, b, c), 0, 1, 0);
    ExpectVector(TriangleNormal(a, c, b), 0, -1, 0);
    ExpectVector(TriangleNormal(a, b, MakeVector(2, 0, 0)), 0, 0, 0, 0); // collinear
}

// The sign tells the side of the plane: positive in front, where the normal points, and negative
// behind.
TEST(VectorMath, PlaneFromTriangleAndSignedDistances) {
    const TPlane plane = PlaneFromTriangle(MakeVector(0, 0, 0), MakeVector(1, 0, 0), MakeVector(0, 0, 1));
    ExpectVector(plane.Normal, 0, 1, 0);
    ExpectVector(plane.Point, 0, 0, 0);
    EXPECT_EQ(plane.D, 0);
    EXPECT_FLOAT_EQ(PlaneDistance(plane, MakeVector(5, 2, 5)), 2);
    EXPECT_FLOAT_EQ(PlaneDistance(plane, MakeVector(5, -2, 5)), -2);
    EXPECT_FLOAT_EQ(PlanePointDistance(plane, MakeVector(5, 2, 5)), 2);

    // A plane off the origin: D carries the offset, both distances agree.
    const TPlane raised = PlaneFromTriangle(MakeVector(0, 3, 0), MakeVector(1, 3, 0), MakeVector(0, 3, 1));
    // D is minus the dot product of the normal and a point on the plane: -(1 * 3) = -3. The point
    // at height 1 is then at 1 - 3 = -2.
    EXPECT_FLOAT_EQ(raised.D, -3);
    EXPECT_FLOAT_EQ(PlaneDistance(raised, MakeVector(7, 1, -4)), -2);
    EXPECT_FLOAT_EQ(PlanePointDistance(raised, MakeVector(7, 1, -4)), -2);
}

TEST(VectorMath, ClosestPointOnSegment) {
    struct Case {
        TVector3 a, b, p, expected;
    };
    // The foot of the point along the segment is clamped to its ends: -2 becomes 0 and 12 becomes
    // 10. When both ends coincide there is no direction to measure along, and the shared point is
    // returned.
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {5, 3, 0}, {5, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, {-2, 1, 0}, {0, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, {12, 0, 0}, {10, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {10, 0, 0}}, // t equal to the length gives the far end
        {{2, 2, 2}, {2, 2, 2}, {9, -1, 4}, {2, 2, 2}},   // a = b
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "p = (" << c.p.x << ", " << c.p.y << ", " << c.p.z << ")");
        ExpectVector(ClosestPointOnSegment(c.a, c.b, c.p), c.expected.x, c.expected.y, c.expected.z);
    }
}

// Near means an edge distance below the radius. The closest edge is 0.2 away, so radius 0.2 is not
// enough and 0.2001 is.
TEST(VectorMath, SphereNearEdgesIsStrict) {
    const TVector3 a = MakeVector(0, 0, 0), b = MakeVector(1, 0, 0), c = MakeVector(0, 0, 1);
    const TVector3 p = MakeVector(0.5f, 0, 0.2f); // edge distances 0.2, ~0.212, 0.5
    EXPECT_TRUE(SphereNearEdges(p, a, b, c, 0.3f));
    EXPECT_FALSE(SphereNearEdges(p, a, b, c, 0.2f));
    EXPECT_TRUE(SphereNearEdges(p, a, b, c, 0.2001f));
    // A NaN distance is "not at least r", so it counts as near.
    EXPECT_TRUE(SphereNearEdges(MakeVector(Nan, 0, 0), a, b, c, 0.1f));
}

// Arguments just outside -1..1 are not clamped, so a dot product that rounds past 1 gives NaN and
// callers have to expect it.
TEST(VectorMath, ArcCosineAndMinMax) {
    EXPECT_TRUE(std::isnan(ArcCosine(1.0000001f)));
    EXPECT_TRUE(std::isnan(ArcCosine(-1.0000001f)));
    EXPECT_DOUBLE_EQ(ArcCosine(-1), M_PI);
    EXPECT_DOUBLE_EQ(ArcCosine(1), 0);
    EXPECT_NEAR(ArcCosine(0.5f), M_PI / 3, 1e-7);
    // Both fall to the second argument when the comparison fails, NaN included.
    EXPECT_EQ(MinSingle(1, 2), 1);
    EXPECT_EQ(MaxSingle(1, 2), 2);
    // Argument order matters: a NaN given first is dropped, and one given second is returned.
    EXPECT_EQ(MinSingle(Nan, 2), 2);
    EXPECT_TRUE(std::isnan(MaxSingle(2, Nan)));
}

// The cross product is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) and the dot product 4 + 10 + 18. The
// points differ by 3 on each axis, so the squared distance is 27.
TEST(VectorMath, CrossDotAndLengths) {
    const TVector3 a = MakeVector(1, 2, 3), b = MakeVector(4, 5, 6);
    ExpectVector(CrossProduct(a, b), -3, 6, -3);
    EXPECT_FLOAT_EQ(DotProduct(a, b), 32);
    EXPECT_FLOAT_EQ(Distance(a, b), std::sqrt(27.0f));
    EXPECT_FLOAT_EQ(DistanceSquared(a, b), 27);
    ExpectVector(VectorScale(a, -2), -2, -4, -6);
}
} // namespace
