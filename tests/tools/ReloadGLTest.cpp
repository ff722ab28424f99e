// With a context: the plan's world assembly against the engine's own world mesh, and the
// texture list's changed images loaded again in place, as F5 does.
#include "GLFixture.h"
#include "GeneratedWorld.h"
#include "map/Map.h"
#include "mkworld/Image.h"
#include "plan/Plan.h"
#include "textures/TextureList.h"
#include "textures/TextureRegistry.h"
#include "textures/TextureReload.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

class InGameFolder : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        Folder = GenerateTestWorld(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Previous = fs::current_path();
        fs::current_path(Folder);
    }
    void TearDown() override {
        fs::current_path(Previous);
        ResetMapState();
        ResetTextureRegistry();
    }
    std::string Folder;
    fs::path Previous;
};

TEST_F(InGameFolder, ThePlanAssemblesTheSameTrianglesAsTheWorldMesh) {
    TRender world;
    LoadScene(world);
    const std::vector<WorldQuad> quads = AssembleWorldQuads(ReadSceneData(ObjectListBase, MapBase));
    // Whatever objects the world mesh is split into, its triangles in order are the plan's.
    std::vector<TVector3> meshCorners;
    for (std::uint32_t o = 0; o < ObjectsInUse(world); ++o)
        for (const TTriangle& t : world.Objects[o].Triangles)
            for (std::uint32_t i : {t.First, t.Second, t.Third})
                meshCorners.push_back(world.Objects[o].Vertices[i]);
    ASSERT_EQ(meshCorners.size(), quads.size() * 6);
    std::size_t k = 0;
    for (const WorldQuad& q : quads)
        for (int i : {0, 1, 2, 0, 2, 3}) {
            const TVector3 a = q.P[i], b = meshCorners[k++];
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "corner " << k - 1;
        }
}

std::array<std::uint8_t, 4> FirstTexel(std::uint32_t id) {
    BindTextureId(id);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(std::max(1, width) * std::max(1, height)) * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return {pixels[0], pixels[1], pixels[2], pixels[3]};
}

void Touch(const fs::path& file) {
    // A second later than anything written in this test, whatever the file system's resolution.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
}

TEST_F(InGameFolder, ChangedImagesOfTheTextureListLoadAgainIntoTheSameTexture) {
    LoadTextureList("Sys\\Saves\\textures");
    const TextureRegistry& registry = Textures();
    ASSERT_GE(registry.TextureCount, 4);
    EXPECT_EQ(ReloadChangedTextures().Reloaded, 0) << "nothing changed yet";

    // Texture 3 is a PNG: repaint it in one flat colour.
    const fs::path planks = "Sys/Saves/textures/planks.png";
    const std::uint32_t id = registry.TextureIds[3];
    std::string error;
    ASSERT_TRUE(WritePNG(planks.string(), Image(32, 32, Pixel{10, 200, 90, 255}), false, error)) << error;
    Touch(planks);
    // Texture 0 is a JPEG: break it.
    const fs::path tiles = "Sys/Saves/textures/tiles.jpg";
    const std::uint32_t tilesId = registry.TextureIds[0];
    const auto tilesBefore = FirstTexel(tilesId);
    std::ofstream(tiles, std::ios::binary | std::ios::trunc) << "not a picture";
    Touch(tiles);

    const TextureReloadResult result = ReloadChangedTextures();
    EXPECT_EQ(result.Reloaded, 1);
    ASSERT_EQ(result.Failures.size(), 1u);
    EXPECT_NE(result.Failures[0].find("tiles.jpg"), std::string::npos) << result.Failures[0];
    EXPECT_EQ(registry.TextureIds[3], id) << "the same texture name, new pixels";
    const auto texel = FirstTexel(id);
    // Within what a compressed texture keeps of a flat colour.
    EXPECT_NEAR(texel[0], 10, 8);
    EXPECT_NEAR(texel[1], 200, 8);
    EXPECT_NEAR(texel[2], 90, 8);
    EXPECT_EQ(FirstTexel(tilesId), tilesBefore) << "a broken image keeps its old picture";
    EXPECT_EQ(ReloadChangedTextures().Reloaded, 0) << "reloaded once per change";
}

} // namespace
