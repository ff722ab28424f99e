// drask-import on arbitrary OBJ text, read through Assimp from memory as the tool reads a model
// file: triangles with finite corners and an area, quads that account for every triangle once,
// and an object file the engine's own reader takes back with the same corners; or one message
// naming the model. Never a crash, a hang or a runaway allocation.
#include "import/Import.h"
#include "objects/ObjectFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const char* const ModelName = "fuzz.obj";

bool Finite(const TVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Same(const TVector3& a, const TVector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ImportTriangle> triangles;
    try {
        triangles = ReadModelTrianglesFromMemory(text, "obj", ModelName, 1);
    } catch (const ImportError& error) {
        const std::string message = error.what();
        if (message.rfind(std::string(ModelName) + ": ", 0) != 0) std::abort();
        for (unsigned char c : message)
            if (c < 0x20 || c == 0x7F) std::abort();
        return 0;
    }
    if (triangles.empty()) std::abort();
    for (const ImportTriangle& t : triangles)
        for (const TVector3& p : t.P)
            if (!Finite(p)) std::abort();

    const ImportedMesh mesh = QuadsFromTriangles(triangles, 16);
    if (mesh.Quads.size() != static_cast<std::size_t>(mesh.MergedPairs + mesh.LoneTriangles) ||
        static_cast<std::size_t>(2 * mesh.MergedPairs + mesh.LoneTriangles) != triangles.size())
        std::abort();
    for (const ImportedQuad& q : mesh.Quads)
        if (!(q.Extent > 0) || !std::isfinite(q.Extent)) std::abort();

    // What the tool would write, read back by the engine.
    DataFile file(ObjectFileText("model", ModelName, mesh, 3), "fuzz.draskobj");
    const TObjectFileData object = ParseObjectFile(file); // a DataError escapes: a fault
    if (object.Quads.size() != mesh.Quads.size()) std::abort();
    for (std::size_t i = 0; i < mesh.Quads.size(); ++i) {
        const ImportedQuad& q = mesh.Quads[i];
        const TQuadRecord& r = object.Quads[i];
        if (!Same(r.Corner1, q.C1) || !Same(r.Corner2, q.C2) || !Same(r.Corner3, q.C3) ||
            !Same(r.Corner4, q.C4))
            std::abort();
        if (r.Layers.size() != 1 || r.Layers[0].Texture != 3 || r.Layers[0].TexScale != q.Extent)
            std::abort();
    }
    return 0;
}
