// Mesh store: appending, replacing and emptying quads, and what derivation computes.
#include "geometry/MeshStore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
TVector3 V(float x, float y, float z) {
    return MakeVector(x, y, z);
}

// The tolerance is absolute. Callers pass 0 where a result must be exact, and a NaN component
// fails at any tolerance.
void ExpectVector(const TVector3& v, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

void ExpectTriangle(const TTriangle& t, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    EXPECT_EQ(t.First, a);
    EXPECT_EQ(t.Second, b);
    EXPECT_EQ(t.Third, c);
}

// The corners run in the order that gives a plane normal of +y. Extent is how far the texture
// coordinates reach across the quad.
void AddUnitFloor(TRender& store, float y = 0, std::int32_t texture = 0, float extent = 1) {
    AddQuad(store, V(0, y, 0), V(1, y, 0), V(1, y, 1), V(0, y, 1), texture, extent);
}

TEST(MeshStore, AppendingBuildsOneObjectOfIndexedTriangles) {
    TRender store;
    EXPECT_EQ(store.ObjectCount, 0u);
    AddUnitFloor(store, 0, 7, 2);
    ASSERT_EQ(store.ObjectCount, 1u);
    // This reference is read again after the second append, which relies on that append extending
    // the same object and not growing Objects.
    const TObj& obj = store.Objects[0];
    EXPECT_EQ(obj.VertexCount, 4u);
    EXPECT_EQ(obj.TexCoordCount, 4u);
    EXPECT_EQ(obj.TriangleCount, 2u);
    ExpectTriangle(obj.Triangles[0], 0, 1, 2);
    ExpectTriangle(obj.Triangles[1], 0, 2, 3);
    // The first corner gets (0, extent), and the next ones (0, 0), (extent, 0) and (extent,
    // extent). With extent 2 the texture spans the quad twice each way.
    const float expected[4][2] = {{0, 2}, {0, 0}, {2, 0}, {2, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(obj.TexCoords[i].U, expected[i][0]);
        EXPECT_EQ(obj.TexCoords[i].V, expected[i][1]);
    }
    EXPECT_EQ(obj.Texture, 7);

    AddUnitFloor(store, 5, 9, 1);
    ASSERT_EQ(store.ObjectCount, 1u);
    EXPECT_EQ(obj.VertexCount, 8u);
    EXPECT_EQ(obj.TriangleCount, 4u);
    // Indices of a later quad start at the vertices already stored: four here, so its triangles
    // are 4, 5, 6 and 4, 6, 7.
    ExpectTriangle(obj.Triangles[2], 4, 5, 6);
    ExpectTriangle(obj.Triangles[3], 4, 6, 7);
    ExpectVector(obj.Vertices[4], 0, 5, 0);
    // The object's texture is the last quad's; each quad keeps its own for drawing.
    EXPECT_EQ(obj.Texture, 9);
    ASSERT_EQ(obj.QuadTextures.size(), 2u);
    EXPECT_EQ(obj.QuadTextures[0], 7);
    EXPECT_EQ(obj.QuadTextures[1], 9);
}

TEST(MeshStore, EmptyingAndReplacing) {
    TRender store;
    for (int i = 0; i < 3; ++i)
        AddUnitFloor(store, float(i));
    // Zeroing the count empties the store though Objects keeps its element. The next AddQuad must
    // reuse that slot and drop its 12 old vertices, which is why the sizes of the vectors are
    // checked as well as the counts.
    store.ObjectCount = 0;
    AddUnitFloor(store, 8, 3);
    EXPECT_EQ(store.ObjectCount, 1u);
    EXPECT_EQ(store.Objects.size(), 1u);
    EXPECT_EQ(store.Objects[0].VertexCount, 4u);
    EXPECT_EQ(store.Objects[0].Vertices.size(), 4u);
    EXPECT_EQ(store.Objects[0].QuadTextures.size(), 1u);
    ExpectVector(store.Objects[0].Vertices[0], 0, 8, 0);

    TRender three;
    for (int i = 0; i < 3; ++i)
        AddUnitFloor(three, float(i));
    // The index names an object, not a quad: all three quads of object 0 give way to this one,
    // leaving 4 vertices and 2 triangles.
    SetQuad(three, 0, V(0, 0, 0), V(2, 0, 0), V(2, 0, 2), V(0, 0, 2), 4, 3);
    const TObj& obj = three.Objects[0];
    EXPECT_EQ(three.ObjectCount, 1u);
    EXPECT_EQ(obj.VertexCount, 4u);
    EXPECT_EQ(obj.TriangleCount, 2u);
    EXPECT_EQ(obj.Vertices.size(), 4u);
    EXPECT_EQ(obj.Triangles.size(), 2u);
    ExpectTriangle(obj.Triangles[1], 0, 2, 3);
    ExpectVector(obj.Vertices[2], 2, 0, 2);
    EXPECT_EQ(obj.TexCoords[3].U, 3);
    EXPECT_EQ(obj.Texture, 4);

    // A slot that does not exist is left alone.
    SetQuad(three, 5, V(0, 0, 0), V(1, 0, 0), V(1, 0, 1), V(0, 0, 1), 0, 1);
    EXPECT_EQ(three.Objects.size(), 1u);
}

TEST(MeshStore, DerivesTheUnitFloorQuad) {
    TRender store;
    AddUnitFloor(store);
    DeriveMesh(store);
    const TObj& obj = store.Objects[0];
    ExpectVector(obj.BoxMin, 0, 0, 0);
    ExpectVector(obj.BoxMax, 1, 0, 1);
    ExpectVector(store.BoxMin, 0, 0, 0);
    ExpectVector(store.BoxMax, 1, 0, 1);
    ExpectVector(obj.Centre, 0.5f, 0, 0.5f);
    // The centre (0.5, 0, 0.5) lies half a unit from each corner in x and in z, so the radius is
    // sqrt(0.25 + 0.25), about 0.707.
    EXPECT_NEAR(obj.Radius, std::sqrt(0.5f), 1e-6);
    ASSERT_EQ(obj.Planes.size(), 2u);
    for (const TPlane& plane : obj.Planes) {
        ExpectVector(plane.Normal, 0, 1, 0);
        EXPECT_EQ(plane.D, 0);
    }
    // Derivation keeps no frames; asked for, they describe the vertices as they are now.
    EXPECT_TRUE(obj.VertexFrames.empty());
    const std::vector<TVertexFrame>& frames = VertexFramesOf(store.Objects[0]);
    ASSERT_EQ(frames.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // The frame's normal points opposite to the plane's, which is +y for the same quad. It
        // equals the cross product of the tangent (0, 0, 1) and the bitangent (-1, 0, 0).
        ExpectVector(frames[i].Normal, 0, -1, 0);
        ExpectVector(frames[i].Position, obj.Vertices[i].x, obj.Vertices[i].y, obj.Vertices[i].z);
        // U runs along +z and V along -x over this quad.
        ExpectVector(frames[i].Tangent, 0, 0, 1);
        ExpectVector(frames[i].Bitangent, -1, 0, 0);
    }
    // The new quad stands in the plane x = 0, so a frame left from the floor would still show -y
    // where +x is expected. The frames are asked for before DeriveMesh runs, since they come from
    // the stored vertices, and deriving then drops them again.
    SetQuad(store, 0, V(0, 0, 0), V(0, 1, 0), V(0, 1, 1), V(0, 0, 1), 0, 1);
    EXPECT_TRUE(obj.VertexFrames.empty()) << "a stored quad drops frames of the old vertices";
    ExpectVector(VertexFramesOf(store.Objects[0])[0].Normal, 1, 0, 0);
    DeriveMesh(store);
    EXPECT_TRUE(obj.VertexFrames.empty());
}

// The second object is made by hand: the slot must exist before SetQuad, which ignores an index
// beyond the store. Its quad spans x -3..-2, y 2..5 and z 4..6, and joined with the unit floor
// that gives (-3, 0, 0) to (1, 5, 6).
TEST(MeshStore, StoreBoxSpansEveryObject) {
    TRender store;
    AddUnitFloor(store);
    store.Objects.resize(2);
    store.ObjectCount = 2;
    SetQuad(store, 1, V(-3, 2, 4), V(-2, 2, 4), V(-2, 5, 6), V(-3, 5, 6), 1, 1);
    DeriveMesh(store);
    ExpectVector(store.BoxMin, -3, 0, 0);
    ExpectVector(store.BoxMax, 1, 5, 6);
}

// Four equal corners span no area, so the normal must come out as exact zeros and not as NaN from
// a division by zero length. A store without objects is left as it was, its old box included.
TEST(MeshStore, DegenerateInputsDeriveSafely) {
    TRender coincident;
    AddQuad(coincident, V(2, 2, 2), V(2, 2, 2), V(2, 2, 2), V(2, 2, 2), 0, 1);
    DeriveMesh(coincident);
    EXPECT_EQ(coincident.Objects[0].Radius, 0);
    ExpectVector(coincident.Objects[0].Planes[0].Normal, 0, 0, 0, 0);

    TRender empty;
    empty.BoxMin = V(1, 2, 3);
    DeriveMesh(empty);
    EXPECT_EQ(empty.ObjectCount, 0u);
    EXPECT_TRUE(empty.Objects.empty());
    ExpectVector(empty.BoxMin, 1, 2, 3, 0);
}

TEST(MeshStore, HoldsMoreQuadsThanSixteenBitIndicesCould) {
    // 20000 quads are 80000 vertices: past 65535, where 16-bit indices would wrap.
    constexpr std::uint32_t quads = 20000;
    TRender store;
    for (std::uint32_t q = 0; q < quads; ++q) {
        // Tiles fill rows of 200 along x, so the last one, 19999, has its first corner at x 199, z
        // 99.
        const float x = float(q % 200), z = float(q / 200);
        ASSERT_TRUE(AddQuad(store, V(x, 0, z), V(x + 1, 0, z), V(x + 1, 0, z + 1), V(x, 0, z + 1), 0, 1));
    }
    DeriveMesh(store);
    const TObj& obj = store.Objects[0];
    EXPECT_EQ(obj.VertexCount, 4 * quads);
    EXPECT_EQ(obj.TriangleCount, 2 * quads);
    // The last quad's vertices are 79996 to 79999. In 16 bits 79999 would wrap to 14463, and the
    // corner looked up through the index below would be another tile's.
    const std::uint32_t last = 4 * (quads - 1);
    ExpectTriangle(obj.Triangles[2 * quads - 1], last, last + 2, last + 3);
    ExpectVector(obj.Vertices[obj.Triangles[2 * quads - 1].Third], 199, 0, 100);
    ExpectVector(obj.BoxMax, 200, 0, 100);
    EXPECT_EQ(obj.Planes.size(), 2 * quads);
    ExpectVector(obj.Planes.back().Normal, 0, 1, 0);
}
} // namespace
