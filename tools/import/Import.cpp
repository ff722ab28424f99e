// Models arrive as triangles with their own texture coordinates; the engine draws quads whose
// texture runs from corner 1 to corner 4 by one extent, so only the shape can be kept.
#include "import/Import.h"

#include "common/AtomicFile.h"
#include "common/Cp1251.h"
#include "common/DataError.h"
#include "common/DataText.h"
#include "common/Files.h"
#include "map/SceneFiles.h"
#include "textures/ImageDecoders.h"
#include "textures/TextureList.h"

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// Relative to the larger of the two triangles: how far the fourth corner may lie off the first
// triangle's plane, and how far a corner may turn the wrong way, and still count as flat and convex.
constexpr double PlaneTolerance = 1e-4;
constexpr double ConvexTolerance = 1e-6;

struct D3 {
    double x, y, z;
};
D3 ToD(const TVector3& v) {
    return {v.x, v.y, v.z};
}
D3 Sub(D3 a, D3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 Cross(D3 a, D3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(D3 a, D3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(D3 a) {
    return std::sqrt(Dot(a, a));
}
double Apart(const TVector3& a, const TVector3& b) {
    return Length(Sub(ToD(a), ToD(b)));
}

// Vertices are welded by their exact coordinates, so meshes of one model meet where they touch.
using VertexKey = std::tuple<float, float, float>;

struct Candidate {
    double Score; // shared edge length over the longest edge of the two triangles
    std::size_t First, Second;
    int Edge; // the shared edge is (First[Edge], First[Edge + 1])
    std::size_t FourthCorner;
};

// The quad (x, y, z, w) of triangles (x, y, z) and (x, z, w): flat and convex, seen from the
// front side of the first.
bool FlatConvex(const TVector3 (&p)[4]) {
    const D3 n = Cross(Sub(ToD(p[1]), ToD(p[0])), Sub(ToD(p[2]), ToD(p[0])));
    const double nLength = Length(n);
    double size = 0;
    for (int i = 0; i < 4; ++i)
        size = std::max(size, Apart(p[i], p[(i + 1) % 4]));
    if (!(nLength > 0) || !(size > 0)) return false;
    if (std::fabs(Dot(n, Sub(ToD(p[3]), ToD(p[0])))) / nLength > PlaneTolerance * size) return false;
    for (int i = 0; i < 4; ++i) {
        const D3 in = Sub(ToD(p[i]), ToD(p[(i + 3) % 4]));
        const D3 out = Sub(ToD(p[(i + 1) % 4]), ToD(p[i]));
        if (Dot(Cross(in, out), n) / nLength < -ConvexTolerance * size * size) return false;
    }
    return true;
}

float ExtentFor(const ImportedQuad& q, float tile) {
    const double size = (Apart(q.C1, q.C2) + Apart(q.C1, q.C3)) / 2;
    const double extent = size / tile;
    return std::isfinite(extent) && extent > 0 ? static_cast<float>(extent) : 1.0f;
}

std::string Number(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Files are read whole and rewritten through a temporary beside them, so a list is never left
// half written, even when two imports into one game folder run at once.
void WriteWhole(const fs::path& path, const std::string& bytes) {
    std::string error;
    if (!WriteFileAtomically(path.string(), bytes, error)) throw ImportError(error);
}

std::string ReadWhole(const fs::path& path) {
    std::string bytes, reason;
    if (!ReadFileBytes(path.string(), bytes, reason))
        throw ImportError(path.string() + ": cannot be read (" + reason + ")");
    return bytes;
}

// A list file: a count line, `count` entry lines, then anything (notes). The entry goes after the
// last entry and the count grows by one; the file's line ends are kept.
std::string WithEntryAdded(const std::string& text, int count, const std::string& entry) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (start < text.size()) lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const bool crlf = !lines.empty() && !lines[0].empty() && lines[0].back() == '\r';
    const std::string cr = crlf ? "\r" : "";
    if (lines.empty()) lines.push_back("");
    lines[0] = std::to_string(count + 1) + cr;
    lines.insert(lines.begin() + 1 + count, entry + cr);
    std::string result;
    for (const std::string& line : lines)
        result += line + "\n";
    return result;
}

struct CurrentFolder {
    explicit CurrentFolder(const fs::path& dir) : Previous(fs::current_path()) { fs::current_path(dir); }
    ~CurrentFolder() {
        std::error_code ec;
        fs::current_path(Previous, ec);
    }
    fs::path Previous;
};

} // namespace

std::vector<ImportTriangle> ReadModelTriangles(const std::string& path, float scale) {
    const unsigned flags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                           aiProcess_PreTransformVertices | aiProcess_SortByPType;
    const aiScene* scene = aiImportFile(path.c_str(), flags);
    if (!scene) throw ImportError(path + ": the model cannot be read (" + aiGetErrorString() + ")");
    std::vector<ImportTriangle> triangles;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;
            ImportTriangle t;
            // Counter-clockwise becomes clockwise: the second and third corners swap.
            const unsigned order[3] = {face.mIndices[0], face.mIndices[2], face.mIndices[1]};
            for (int k = 0; k < 3; ++k) {
                const aiVector3D& v = mesh->mVertices[order[k]];
                t.P[k] = TVector3{v.x * scale, v.y * scale, v.z * scale};
            }
            const D3 n = Cross(Sub(ToD(t.P[1]), ToD(t.P[0])), Sub(ToD(t.P[2]), ToD(t.P[0])));
            if (Length(n) > 0 && std::isfinite(Length(n))) triangles.push_back(t);
        }
    }
    aiReleaseImport(scene);
    if (triangles.empty()) throw ImportError(path + ": the model has no triangles with an area");
    return triangles;
}

ImportedMesh QuadsFromTriangles(const std::vector<ImportTriangle>& triangles, float tile) {
    std::map<VertexKey, std::size_t> ids;
    std::vector<TVector3> vertices;
    std::vector<std::array<std::size_t, 3>> corners(triangles.size());
    for (std::size_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const TVector3& p = triangles[t].P[k];
            const auto [at, added] = ids.emplace(VertexKey{p.x, p.y, p.z}, vertices.size());
            if (added) vertices.push_back(p);
            corners[t][static_cast<std::size_t>(k)] = at->second;
        }
    // Directed edges: two triangles facing the same way run their shared edge in opposite directions.
    std::multimap<std::pair<std::size_t, std::size_t>, std::pair<std::size_t, int>> edges;
    for (std::size_t t = 0; t < corners.size(); ++t)
        for (int k = 0; k < 3; ++k)
            edges.emplace(std::make_pair(corners[t][k], corners[t][(k + 1) % 3]), std::make_pair(t, k));

    auto longest = [&](std::size_t t) {
        double best = 0;
        for (int k = 0; k < 3; ++k)
            best = std::max(best, Apart(vertices[corners[t][k]], vertices[corners[t][(k + 1) % 3]]));
        return best;
    };
    std::vector<Candidate> candidates;
    for (std::size_t t = 0; t < corners.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const std::size_t u = corners[t][k], v = corners[t][(k + 1) % 3];
            const auto range = edges.equal_range({v, u});
            for (auto it = range.first; it != range.second; ++it) {
                const std::size_t s = it->second.first;
                if (s <= t) continue;
                const std::size_t w = corners[s][(it->second.second + 2) % 3];
                const TVector3 quad[4] = {vertices[v], vertices[corners[t][(k + 2) % 3]], vertices[u],
                                          vertices[w]};
                if (!FlatConvex(quad)) continue;
                const double score = Apart(vertices[u], vertices[v]) / std::max(longest(t), longest(s));
                candidates.push_back({score, t, s, k, w});
            }
        }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.Score > b.Score; });

    ImportedMesh mesh;
    std::vector<bool> used(triangles.size(), false);
    for (const Candidate& c : candidates) {
        if (used[c.First] || used[c.Second]) continue;
        used[c.First] = used[c.Second] = true;
        const auto& t = corners[c.First];
        // Quad (x, y, z, w) with triangles (x, y, z) and (x, z, w); the engine's assembly draws a
        // file quad as (Corner3, Corner1, Corner2) and (Corner3, Corner2, Corner4).
        ImportedQuad q;
        q.C3 = vertices[t[(c.Edge + 1) % 3]];
        q.C1 = vertices[t[(c.Edge + 2) % 3]];
        q.C2 = vertices[t[c.Edge]];
        q.C4 = vertices[c.FourthCorner];
        q.Extent = ExtentFor(q, tile);
        mesh.Quads.push_back(q);
        ++mesh.MergedPairs;
    }
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        if (used[t]) continue;
        ImportedQuad q;
        q.C3 = triangles[t].P[0];
        q.C1 = triangles[t].P[1];
        q.C2 = triangles[t].P[2];
        q.C4 = q.C3;
        q.Extent = ExtentFor(q, tile);
        mesh.Quads.push_back(q);
        ++mesh.LoneTriangles;
    }
    return mesh;
}

std::string QuadLine(const ImportedQuad& q, int texture) {
    std::string line;
    for (const TVector3& c : {q.C1, q.C2, q.C3, q.C4})
        line += Number(c.x) + " " + Number(c.y) + " " + Number(c.z) + " ";
    for (int i = 0; i < 16; ++i)
        line += "1 ";                 // white corners
    line += "0 0 0 0 0 0 0 0 0 0 0 "; // two kept bytes, three kept points
    line += "1 1 ";                   // mode, one layer
    line += std::to_string(texture) + " " + Number(q.Extent) + " 1 0 0 2 0 0 0 0 0 0 ";
    return line;
}

void RunImport(const ImportOptions& o, std::ostream& out) {
    if (o.Name.empty() || o.Name.find_first_of(" \t\r\n\\/:") != std::string::npos)
        throw ImportError(
            "--name \"" + o.Name +
            "\": a model name must be one word without spaces or folders, so a map can place it");
    if (!(o.Tile > 0) || !std::isfinite(o.Tile)) throw ImportError("--tile must be a number above 0");
    if (!(o.Scale != 0) || !std::isfinite(o.Scale))
        throw ImportError("--scale must be a number other than 0");

    const ImportedMesh mesh = QuadsFromTriangles(ReadModelTriangles(o.Model, o.Scale), o.Tile);

    // The texture is read and decoded before anything is written, as the engine will read it.
    std::string textureBytes;
    const std::string textureName = fs::path(o.Texture).filename().string();
    if (!o.Texture.empty()) {
        const ImageFormat format = FormatOfPath(o.Texture);
        if (format == ImageFormat::None)
            throw ImportError(o.Texture + ": the engine reads only .bmp, .jpg, .tga, .png and .gif images");
        textureBytes = ReadWhole(o.Texture);
        PixelImage image;
        const DecodeStatus status = DecodeImage(
            format, reinterpret_cast<const std::uint8_t*>(textureBytes.data()), textureBytes.size(), image);
        if (status != DecodeStatus::Ok)
            throw ImportError(o.Texture + ": " + FailureMessage(format, status, false, o.Texture).Text);
    }

    std::error_code ec;
    fs::create_directories(o.OutDir, ec);
    if (ec) throw ImportError(o.OutDir + ": cannot be made a folder (" + ec.message() + ")");
    CurrentFolder inGame(o.OutDir);
    const std::string modelName = Utf8ToCp1251(o.Name);
    const std::string listData = std::string(ObjectListBase) + ObjectListExtension;
    const std::string texListData = "Sys\\Saves\\textures.drasktex";

    // The lists as they are; a broken one is reported, never rewritten.
    const fs::path savesFolder = ResolvePath("Sys\\Saves");
    fs::create_directories(savesFolder, ec);
    const fs::path listPath = ResolvePath(listData);
    const bool listExists = FileExists(listPath.string());
    TObjectListData list;
    if (listExists) {
        try {
            DataFile file = DataFile::Open(listData);
            list = ParseObjectList(file, PathFolder(listData));
        } catch (const DataError& e) {
            throw ImportError(std::string(e.what()) + " (the object list is left as it is)");
        }
    }
    int texture = -1;
    int textureCount = 0;
    const fs::path texListPath = ResolvePath(texListData);
    const bool texListExists = FileExists(texListPath.string());
    const std::string listedTexture = Utf8ToCp1251(textureName);
    if (!o.Texture.empty() && texListExists) {
        try {
            DataFile file = DataFile::Open(texListData);
            ReadTextureList(file, "", [&](const std::string& path, bool) {
                if (path == listedTexture) texture = textureCount; // the last equal entry, as lookups do
                ++textureCount;
            });
        } catch (const DataError& e) {
            throw ImportError(std::string(e.what()) + " (the texture list is left as it is)");
        }
    }

    if (!o.Texture.empty()) {
        const fs::path imageFolder = ResolvePath("Sys\\Saves\\textures");
        fs::create_directories(imageFolder, ec);
        WriteWhole(imageFolder / textureName, textureBytes);
        if (texture < 0) {
            const std::string text = texListExists ? ReadWhole(texListPath) : std::string("0\n");
            WriteWhole(texListPath, WithEntryAdded(text, textureCount, listedTexture + "0"));
            texture = textureCount;
            out << "added " << textureName << " to Sys/Saves/textures.drasktex as texture " << texture
                << "\n";
        } else {
            out << textureName << " is already texture " << texture << " of Sys/Saves/textures.drasktex\n";
        }
    }

    std::ostringstream file;
    file << modelName << "\n"
         << "imported by drask-import from " << Utf8ToCp1251(fs::path(o.Model).filename().string()) << ": "
         << mesh.MergedPairs << " quads of two triangles, " << mesh.LoneTriangles << " single triangles\n"
         << mesh.Quads.size() << "\n";
    for (const ImportedQuad& q : mesh.Quads)
        file << QuadLine(q, texture) << "\n";
    const fs::path objectPath = ResolvePath(ObjectFilePath("Sys\\Saves\\", modelName));
    WriteWhole(objectPath, file.str());
    out << "wrote " << fs::relative(objectPath).string() << ": " << mesh.Quads.size() << " quads ("
        << mesh.MergedPairs << " of two triangles, " << mesh.LoneTriangles << " single triangles)\n";

    if (FindModelIn(list.ModelNames, modelName) < 0) {
        const std::string text = listExists ? ReadWhole(listPath) : std::string("0\n");
        WriteWhole(listPath, WithEntryAdded(text, static_cast<int>(list.ModelNames.size()), modelName));
        out << "added " << o.Name << " to Sys/Saves/ObjList.drasklst\n";
    }

    TVector3 low = mesh.Quads.front().C1, high = low;
    for (const ImportedQuad& q : mesh.Quads)
        for (const TVector3& c : {q.C1, q.C2, q.C3, q.C4}) {
            low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
            high = {std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
        }
    out << "extent: (" << Number(low.x) << ", " << Number(low.y) << ", " << Number(low.z) << ") .. ("
        << Number(high.x) << ", " << Number(high.y) << ", " << Number(high.z) << ")\n"
        << "place it with a line in Sys/Saves/Map1.draskmap (and one more in its placement count):\n"
        << o.Name << " 0 0 0 0 0 0 0 0 0 \n";
}
