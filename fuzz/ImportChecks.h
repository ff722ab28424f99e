// What both model-import targets ask of the import's own side: a refusal is one line naming the
// model, and accepted triangles become quads that account for each of them once and an object
// file that the engine's reader takes back with the same corners.
#pragma once

#include "import/Import.h"
#include "objects/ObjectFile.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace import_checks {

inline bool Finite(const TVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool Same(const TVector3& a, const TVector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline void CheckRefusal(const ImportError& error, const std::string& model) {
    const std::string message = error.what();
    if (message.rfind(model + ": ", 0) != 0) std::abort();
    for (unsigned char c : message)
        if (c < 0x20 || c == 0x7F) std::abort();
}

inline void CheckQuadsAndObjectFile(const std::vector<ImportTriangle>& triangles, const std::string& model,
                                    float tile) {
    if (triangles.empty()) std::abort();
    for (const ImportTriangle& t : triangles)
        for (const TVector3& p : t.P)
            if (!Finite(p)) std::abort();

    const ImportedMesh mesh = QuadsFromTriangles(triangles, tile);
    if (mesh.Quads.size() != static_cast<std::size_t>(mesh.MergedPairs + mesh.LoneTriangles) ||
        static_cast<std::size_t>(2 * mesh.MergedPairs + mesh.LoneTriangles) != triangles.size())
        std::abort();
    for (const ImportedQuad& q : mesh.Quads)
        if (!(q.Extent > 0) || !std::isfinite(q.Extent)) std::abort();

    // What the tool would write, read back by the engine.
    DataFile file(ObjectFileText("model", model, mesh, 3), "fuzz.draskobj");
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
}

} // namespace import_checks
