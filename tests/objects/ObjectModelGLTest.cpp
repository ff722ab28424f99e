// Models in a real context: what their display lists record, copies with lists of their own,
// shared list names deleted once, and the green outline of a selected quad.
#include "GLFixture.h"
#include "SolidTexture.h"
#include "geometry/Frustum.h"
#include "objects/Objects.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A quad facing the viewer that fills the middle of the window under identity matrices:
// x and y from -0.5 to 0.5, window pixels 200..600 across and 150..450 down.
TQuadRecord MiddleQuad() {
    TQuadRecord q;
    q.Corner1 = {-0.5f, 0.5f, 0};
    q.Corner2 = {0.5f, 0.5f, 0};
    q.Corner3 = {-0.5f, -0.5f, 0};
    q.Corner4 = {0.5f, -0.5f, 0};
    q.Layers = {MakeQuadLayer(-1, 1, 0, 0, 0, 0, {}, {})};
    return q;
}

const Rgb Black{0, 0, 0}, White{255, 255, 255}, Green{0, 255, 0}, Red{255, 0, 0};

// Display lists alive among the first names a test context hands out.
int LiveLists() {
    int live = 0;
    for (GLuint id = 1; id < 4096; ++id)
        live += glIsList(id) ? 1 : 0;
    return live;
}

class ObjectModelGL : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glColor4f(1, 1, 1, 1);
        ExtractFrustum(); // identity matrices: the unit cube is in view
    }
    void TearDown() override { ResetFrustumPlanes(); }
};

TEST_F(ObjectModelGL, SelectedQuadGetsAGreenOutlineOverItsSurface) {
    TGLPremitives list;
    TQuad& q = list.Quads[static_cast<size_t>(list.NewQuad())];
    const TQuadRecord r = MiddleQuad();
    q.Corner1 = r.Corner1;
    q.Corner2 = r.Corner2;
    q.Corner3 = r.Corner3;
    q.Corner4 = r.Corner4;
    q.SetLayers(r.Layers);

    q.DrawQuad();
    EXPECT_TRUE(Near(ReadPixel(400, 300), White));
    EXPECT_TRUE(Near(ReadPixel(400, 151), White)) << "no outline unless selected";
    EXPECT_TRUE(Near(ReadPixel(100, 100), Black));

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    const GLboolean depthBefore = glIsEnabled(GL_DEPTH_TEST);
    q.Selected = true;
    q.DrawQuad();
    EXPECT_TRUE(Near(ReadPixel(400, 151), Green)) << "top edge";
    EXPECT_TRUE(Near(ReadPixel(201, 300), Green)) << "left edge";
    EXPECT_TRUE(Near(ReadPixel(400, 300), Green)) << "the diagonal Corner2-Corner3 runs through the middle";
    EXPECT_TRUE(Near(ReadPixel(300, 200), White)) << "the surface between the lines";
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 4.0f);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), depthBefore);
    glLineWidth(1);
}

TEST_F(ObjectModelGL, DisplayListsRecordTheQuadsAgainstTheFrustumOfTheMoment) {
    TObjectFileData data;
    data.Name = "panel";
    data.Quads = {MiddleQuad()};

    TModel seen("seen");
    seen.LoadFromData(data); // gets its primitive list on the way
    ASSERT_EQ(seen.PrimitiveCount, 1);
    ASSERT_TRUE(glIsList(static_cast<GLuint>(seen.DisplayLists[0])));
    glCallList(static_cast<GLuint>(seen.DisplayLists[0]));
    EXPECT_TRUE(Near(ReadPixel(300, 200), White));

    glClear(GL_COLOR_BUFFER_BIT);
    ResetFrustumPlanes(); // no frustum yet: nothing passes the test while recording
    TModel unseen("unseen");
    unseen.LoadFromData(data);
    glColor4f(1, 1, 1, 1);
    glCallList(static_cast<GLuint>(unseen.DisplayLists[0]));
    EXPECT_TRUE(Near(ReadPixel(300, 200), Black));
}

// The whole window, row by row.
std::vector<unsigned char> Frame() {
    std::vector<unsigned char> pixels(800 * 600 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// A model's list holds what drawing its quads one by one records: the same surfaces in the same
// order with the same textures, each quad culled on its own, outlines (and the colour they leave)
// in between. Compared with a list recorded quad by quad through DrawQuad, called in the view it
// was recorded in and in a view where the quad culled at recording would show.
TEST_F(ObjectModelGL, ListDrawsWhatItsQuadsDrawOneByOne) {
    ResetTextureRegistry();
    const std::int32_t red = SolidTexture(255, 0, 0), green = SolidTexture(0, 255, 0),
                       blue = SolidTexture(0, 0, 255);
    // Upright bands across x0..x1, y0..y1, all at z 0, so later ones cover earlier ones.
    const auto band = [](float x0, float x1, float y0, float y1, std::vector<TQuadLayer> layers) {
        TQuadRecord q;
        q.Corner1 = {x0, y1, 0};
        q.Corner2 = {x1, y1, 0};
        q.Corner3 = {x0, y0, 0};
        q.Corner4 = {x1, y0, 0};
        q.Layers = std::move(layers);
        return q;
    };
    const auto layer = [](std::int32_t texture, float scale) {
        return std::vector<TQuadLayer>{MakeQuadLayer(texture, scale, 0, 0, 0, 0, {}, {})};
    };
    TObjectFileData data;
    data.Name = "mixed";
    data.Quads = {
        band(-0.9f, -0.3f, -0.9f, 0.9f, layer(red, 1)),
        band(-0.5f, 0.1f, -0.5f, 0.5f, layer(red, 2)),   // same texture: one run with the first
        band(-0.1f, 0.5f, -0.7f, 0.2f, layer(green, 1)), // covers part of the second
        band(1.2f, 1.8f, -0.5f, 0.5f, layer(blue, 1)),   // out of view while recording
        band(0.3f, 0.7f, 0.3f, 0.8f, layer(green, 1)),   // selected: outlined in green
        band(0.4f, 0.9f, -0.9f, -0.2f, {}),              // no layer: untextured, in the outline's green
        band(-0.2f, 0.2f, 0.6f, 0.95f, layer(red, 1)),   // red in green light: black
        band(0.6f, 0.95f, -0.1f, 0.4f, layer(99, 1)),    // unknown texture: the bound one stays
    };
    TModel model("mixed");
    model.LoadFromData(data);
    TGLPremitives& quads = *model.Primitives[0];
    quads.Quads[4].Selected = true;
    model.BuildDisplayLists();

    const GLuint oneByOne = glGenLists(1);
    glNewList(oneByOne, GL_COMPILE);
    for (std::int32_t i = 0; i < quads.QuadCount; ++i)
        quads.Quads[static_cast<size_t>(i)].DrawQuad();
    glEndList();

    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    const auto draw = [](GLuint list, float shift) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glLoadIdentity();
        glTranslatef(shift, 0, 0);
        glCallList(list);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        GLfloat colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        return std::make_tuple(Frame(), bound, std::vector<GLfloat>(colour, colour + 4));
    };
    for (const float shift : {0.0f, -1.0f}) {
        const auto expected = draw(oneByOne, shift);
        const auto actual = draw(static_cast<GLuint>(model.DisplayLists[0]), shift);
        EXPECT_TRUE(std::get<0>(actual) == std::get<0>(expected))
            << "pixels differ, view shifted by " << shift;
        EXPECT_EQ(std::get<1>(actual), std::get<1>(expected)) << "texture left bound";
        EXPECT_EQ(std::get<2>(actual), std::get<2>(expected)) << "colour left current";
        if (shift == 0) {
            EXPECT_TRUE(Near(ReadPixel(80, 300), Red)) << "the first quad";
            EXPECT_TRUE(Near(ReadPixel(400, 300), Green)) << "the third over the second";
            EXPECT_TRUE(Near(ReadPixel(720, 450), Green)) << "untextured after the outline";
        } else {
            EXPECT_TRUE(Near(ReadPixel(600, 300), Black)) << "culled while recording";
        }
    }

    glDeleteLists(oneByOne, 1);
    glLoadIdentity();
    glLineWidth(1);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    for (std::uint32_t id : Textures().TextureIds)
        glDeleteTextures(1, &id);
    ResetTextureRegistry();
}

TEST_F(ObjectModelGL, ListsForPrimitiveListsOnly) {
    TModel none("none");
    none.BuildDisplayLists();
    EXPECT_TRUE(none.DisplayLists.empty());

    TModel empty("empty");
    empty.LoadFromData(TObjectFileData{"empty", {}});
    ASSERT_EQ(empty.DisplayLists.size(), 1u);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(empty.DisplayLists[0]))) << "compiled, and empty";
    EXPECT_EQ(empty.Collision->Count, 0);
    glCallList(static_cast<GLuint>(empty.DisplayLists[0]));
    EXPECT_TRUE(Near(ReadPixel(400, 300), Black));
}

TEST_F(ObjectModelGL, AssignCompilesListsOfItsOwn) {
    TModel source("source");
    source.AddPrimitive();
    source.AddPrimitive();
    TGLPremitives& second = *source.Primitives[1];
    TQuad& q = second.Quads[static_cast<size_t>(second.NewQuad())];
    q.Corner1 = MiddleQuad().Corner1;
    q.Corner2 = MiddleQuad().Corner2;
    q.Corner3 = MiddleQuad().Corner3;
    q.Corner4 = MiddleQuad().Corner4;
    q.SetLayers(MiddleQuad().Layers);
    source.BuildDisplayLists();
    const std::vector<std::int32_t> sourceLists = source.DisplayLists;

    std::vector<std::int32_t> copyLists;
    {
        TModel copy("copy");
        copy.Assign(source);
        EXPECT_EQ(copy.Name, "source");
        ASSERT_EQ(copy.PrimitiveCount, 2);
        ASSERT_EQ(copy.DisplayLists.size(), 2u);
        copyLists = copy.DisplayLists;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(glIsList(static_cast<GLuint>(copyLists[i])));
            EXPECT_NE(copyLists[i], sourceLists[0]);
            EXPECT_NE(copyLists[i], sourceLists[1]);
        }
        EXPECT_EQ(copy.Primitives[1]->QuadCount, 1);
        EXPECT_EQ(copy.Collision->Name, "copy") << "the collision list is not copied";
        glCallList(static_cast<GLuint>(copyLists[1]));
        EXPECT_TRUE(Near(ReadPixel(300, 200), White));
    }
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(glIsList(static_cast<GLuint>(copyLists[i]))) << "deleted with the copy";
        EXPECT_TRUE(glIsList(static_cast<GLuint>(sourceLists[i]))) << "the source's lists are its own";
    }

    // Rebuilding replaces the lists; the old ones are not left behind, whether or not the
    // driver hands their names out again.
    const int listsBefore = LiveLists();
    source.BuildDisplayLists();
    EXPECT_EQ(LiveLists(), listsBefore);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(glIsList(static_cast<GLuint>(source.DisplayLists[i])));
    source.Clear();
    EXPECT_EQ(source.PrimitiveCount, 0);
    EXPECT_TRUE(source.DisplayLists.empty());
}

GLuint NewList() {
    const GLuint id = glGenLists(1);
    glNewList(id, GL_COMPILE);
    glEndList();
    return id;
}

TEST_F(ObjectModelGL, SharedListNamesAreDeletedWithTheLastHolder) {
    const GLuint sphereList = NewList();
    const GLuint primitiveList = NewList();
    auto sphere = std::make_unique<TSphere>();
    sphere->ListId = static_cast<std::int32_t>(sphereList);
    auto sphereCopy = CopySphere(*sphere);
    EXPECT_EQ(sphereCopy->ListId, sphere->ListId);

    auto list = std::make_unique<TGLPremitives>();
    list->ListId = static_cast<std::int32_t>(primitiveList);
    auto listCopy = std::make_unique<TGLPremitives>();
    listCopy->Assign(*list);
    EXPECT_EQ(listCopy->ListId, list->ListId);

    sphere.reset();
    list.reset();
    EXPECT_TRUE(glIsList(sphereList)) << "the copy still names it";
    EXPECT_TRUE(glIsList(primitiveList));
    sphereCopy.reset();
    listCopy.reset();
    EXPECT_FALSE(glIsList(sphereList));
    EXPECT_FALSE(glIsList(primitiveList));

    const GLuint own = NewList();
    {
        TTorus torus;
        torus.ListId = static_cast<std::int32_t>(own);
    }
    EXPECT_FALSE(glIsList(own)) << "an unshared list goes with its holder";
}

TEST_F(ObjectModelGL, LoadFromFileFillsQuadsAndBoxesOrLeavesTheModelAlone) {
    std::string pattern = testing::TempDir() + "drask-objects-XXXXXX";
    char* folder = pattern.data();
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string good = std::string(folder) + "/Crate.draskobj";
    std::ofstream(good)
        << "Crate model\r\nmade by hand\r\n1\r\n"
        << "1 2 3 0 0 0 0 0 0 4 5 6 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 1 1 "
           "3 2 1 0 0 2 0 0 0 0 0 0 \r\n";
    const std::string bad = std::string(folder) + "/broken.draskobj";
    std::ofstream(bad) << "Broken\n\n1\n1 2 3\n";

    TModel model("crate");
    model.AddPrimitive();
    model.LoadFromFile(std::string(folder) + "\\crate.draskobj"); // Windows-made name, other case
    EXPECT_EQ(model.Name, "Crate model");
    EXPECT_EQ(model.Collision->Name, "crate");
    ASSERT_EQ(model.Primitives[0]->QuadCount, 1);
    EXPECT_EQ(model.Primitives[0]->Quads[0].Layers[0].Texture, 3);
    ASSERT_EQ(model.Collision->Count, 1);
    const TCollisionBox& box = model.Collision->Boxes[0];
    EXPECT_EQ(box.X1, 1);
    EXPECT_EQ(box.Z1, 3);
    EXPECT_EQ(box.X2, 4);
    EXPECT_EQ(box.Z2, 6);
    EXPECT_EQ(box.Y1, 2);
    EXPECT_EQ(box.Y2, 7); // height from Corner4's y, margin 0
    const std::int32_t listBefore = model.DisplayLists[0];

    EXPECT_THROW(model.LoadFromFile(bad), DataError);
    EXPECT_EQ(model.Name, "Crate model");
    EXPECT_EQ(model.Primitives[0]->QuadCount, 1);
    EXPECT_EQ(model.Collision->Count, 1);
    EXPECT_EQ(model.DisplayLists[0], listBefore);
    std::filesystem::remove_all(folder);
}

} // namespace
