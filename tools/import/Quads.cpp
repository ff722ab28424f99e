// Triangles paired into the engine's quads, and the quads written as an object file. Models
// arrive as triangles with their own texture coordinates; the engine draws quads whose texture
// runs from corner 1 to corner 4 by one extent, so only the shape can be kept.
#include "import/Import.h"

#include "common/Cp1251.h"
#include "vector/WideVector.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <tuple>

namespace {

// Relative to the larger of the two triangles: how far the fourth corner may lie off the first
// triangle's plane, and how far a corner may turn the wrong way, and still count as flat and convex.
constexpr double PlaneTolerance = 1e-4;
constexpr double ConvexTolerance = 1e-6;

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
    const WideVector n = WideCross(WideSub(p[1], p[0]), WideSub(p[2], p[0]));
    const double nLength = WideLength(n);
    double size = 0;
    for (int i = 0; i < 4; ++i)
        size = std::max(size, WideApart(p[i], p[(i + 1) % 4]));
    if (!(nLength > 0) || !(size > 0)) return false;
    if (std::fabs(WideDot(n, WideSub(p[3], p[0]))) / nLength > PlaneTolerance * size) return false;
    for (int i = 0; i < 4; ++i) {
        const WideVector in = WideSub(p[i], p[(i + 3) % 4]);
        const WideVector out = WideSub(p[(i + 1) % 4], p[i]);
        if (WideDot(WideCross(in, out), n) / nLength < -ConvexTolerance * size * size) return false;
    }
    return true;
}

float ExtentFor(const ImportedQuad& q, float tile) {
    const double size = (WideApart(q.C1, q.C2) + WideApart(q.C1, q.C3)) / 2;
    const double extent = size / tile;
    if (!std::isfinite(extent) || !(extent > 0)) return 1.0f;
    // The file holds a float: a tiny quad under a huge tile must not round to an extent of 0,
    // nor a huge one under a tiny tile to infinity.
    return static_cast<float>(
        std::clamp<double>(extent, std::numeric_limits<float>::min(), std::numeric_limits<float>::max()));
}

} // namespace

std::string ShortestFloat(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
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
            best = std::max(best, WideApart(vertices[corners[t][k]], vertices[corners[t][(k + 1) % 3]]));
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
                const double score = WideApart(vertices[u], vertices[v]) / std::max(longest(t), longest(s));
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
        line += ShortestFloat(c.x) + " " + ShortestFloat(c.y) + " " + ShortestFloat(c.z) + " ";
    for (int i = 0; i < 16; ++i)
        line += "1 ";                 // white corners
    line += "0 0 0 0 0 0 0 0 0 0 0 "; // two kept bytes, three kept points
    line += "1 1 ";                   // mode, one layer
    line += std::to_string(texture) + " " + ShortestFloat(q.Extent) + " 1 0 0 2 0 0 0 0 0 0 ";
    return line;
}

std::string ObjectFileText(const std::string& modelName, const std::string& source, const ImportedMesh& mesh,
                           int texture) {
    std::ostringstream file;
    file << modelName << "\n"
         << "imported by drask-import from " << Utf8ToCp1251(source) << ": " << mesh.MergedPairs
         << " quads of two triangles, " << mesh.LoneTriangles << " single triangles\n"
         << mesh.Quads.size() << "\n";
    for (const ImportedQuad& q : mesh.Quads)
        file << QuadLine(q, texture) << "\n";
    return file.str();
}
