// With a context: the surface keys drask-light writes are found again in the world the engine's
// own load builds, tile for surface, so the engine can match a bake to the world it loaded.
#include "GLFixture.h"
#include "GeneratedWorld.h"
#include "common/GameFolder.h"
#include "light/Light.h"
#include "map/Map.h"
#include "textures/TextureRegistry.h"

#include <filesystem>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {
// In the game folder for the test, back out of it and the scene let go however the test ends.
struct InFolder {
    explicit InFolder(const std::string& folder) : Previous(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() {
        fs::current_path(Previous);
        ResetMapState();
        ResetTextureRegistry();
    }
    fs::path Previous;
};
} // namespace

TEST_F(GLTest, TheBakesSurfaceKeysAreTheLoadedWorldsInOrder) {
    const std::string folder = GenerateTestWorld("drask-light-engine");
    const InFolder in(folder);
    WriteAll("Sys/Saves/Lights.drasklit", "ambient 0.2 0.2 0.2\nsun 0 -1 0.3 1 1 1 0.8\n");
    LightToolOptions options;
    options.AmbientOcclusion = false;
    LightToolResult result;
    std::string error;
    ASSERT_TRUE(BakeGameFolder(".", options, {}, result, error)) << error;
    std::istringstream index(ReadAll(fs::path(SlashPath(LightmapFolder)) / LightmapIndexName));
    std::vector<std::string> written;
    std::string line;
    for (int header = 0; header < 4; ++header)
        std::getline(index, line);
    while (std::getline(index, line))
        written.push_back(line.substr(0, line.find(' ')));

    TRender world;
    LoadScene(world);
    ASSERT_EQ(ObjectsInUse(world), 1u);
    std::vector<std::string> loaded;
    const TObj& obj = world.Objects[0];
    for (std::uint32_t c = 0; c < obj.Surfaces.Chunks.size(); ++c)
        for (std::uint32_t s = 0; s < obj.Surfaces.Chunks[c].Surfaces.size(); ++s)
            loaded.push_back(SurfaceKey(obj, c, s));
    EXPECT_EQ(result.Surfaces, loaded.size());
    EXPECT_EQ(written, loaded);
}
