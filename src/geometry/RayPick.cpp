// Picking along a ray: with current drawing chunks, only the chunks the ray crosses are read,
// nearest first, so a pick costs what lies along the ray rather than the world's size (edit mode
// picks every frame for its ghost). Without chunks every triangle is tested.
#include "geometry/RayPick.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
struct Ray {
    double Ox, Oy, Oz, Dx, Dy, Dz;
};

// The ray parameter where it meets the front side of triangle (a, b, c), or infinity.
double FrontHit(const Ray& r, const TVector3& a, const TVector3& b, const TVector3& c) {
    const double e1x = b.x - a.x, e1y = b.y - a.y, e1z = b.z - a.z;
    const double e2x = c.x - a.x, e2y = c.y - a.y, e2z = c.z - a.z;
    // The front normal is (c - b) x (b - a), as the planes have it: only the front side is drawn,
    // and a ray that meets a back face sees through it.
    const double fx = c.x - b.x, fy = c.y - b.y, fz = c.z - b.z;
    const double nx = fy * e1z - fz * e1y, ny = fz * e1x - fx * e1z, nz = fx * e1y - fy * e1x;
    if (!(nx * r.Dx + ny * r.Dy + nz * r.Dz < 0)) return INFINITY;
    const double px = r.Dy * e2z - r.Dz * e2y, py = r.Dz * e2x - r.Dx * e2z, pz = r.Dx * e2y - r.Dy * e2x;
    const double det = e1x * px + e1y * py + e1z * pz;
    if (det == 0 || !std::isfinite(det)) return INFINITY; // parallel to the ray, or degenerate
    const double inv = 1 / det;
    const double sx = r.Ox - a.x, sy = r.Oy - a.y, sz = r.Oz - a.z;
    const double u = (sx * px + sy * py + sz * pz) * inv;
    if (u < 0 || u > 1) return INFINITY;
    const double qx = sy * e1z - sz * e1y, qy = sz * e1x - sx * e1z, qz = sx * e1y - sy * e1x;
    const double v = (r.Dx * qx + r.Dy * qy + r.Dz * qz) * inv;
    if (v < 0 || u + v > 1) return INFINITY;
    const double along = (e2x * qx + e2y * qy + e2z * qz) * inv;
    return along > 0 ? along : INFINITY;
}

// Where the ray enters the box (0 when it starts inside), or infinity when it misses it.
double BoxEntry(const Ray& r, const TVector3& lo, const TVector3& hi) {
    double near = 0, far = INFINITY;
    const double o[3] = {r.Ox, r.Oy, r.Oz}, d[3] = {r.Dx, r.Dy, r.Dz};
    const double l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(l[i]) || !std::isfinite(h[i])) return 0; // a box that bounds nothing exactly
        if (d[i] == 0) {
            if (o[i] < l[i] || o[i] > h[i]) return INFINITY;
            continue;
        }
        double t0 = (l[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far) return INFINITY;
    }
    return near;
}
} // namespace

std::int64_t FirstTriangleHit(const TObj& obj, const TVector3& origin, const TVector3& direction,
                              double& distance) {
    const Ray ray{origin.x, origin.y, origin.z, direction.x, direction.y, direction.z};
    std::int64_t best = -1;
    double nearest = INFINITY;
    const auto test = [&](std::uint32_t t) {
        const TTriangle& tri = obj.Triangles[t];
        const double along =
            FrontHit(ray, obj.Vertices[tri.First], obj.Vertices[tri.Second], obj.Vertices[tri.Third]);
        // Equal distances (a shared edge) go to the lower triangle, as a plain scan would.
        if (along < nearest || (along == nearest && along < INFINITY && t < best)) {
            nearest = along;
            best = t;
        }
    };
    const TWorldChunks& chunks = obj.Chunks;
    if (WorldChunksCurrent(obj)) {
        std::vector<std::pair<double, std::uint32_t>> crossed;
        for (std::uint32_t c = 0; c < chunks.Chunks.size(); ++c) {
            const double entry = BoxEntry(ray, chunks.Chunks[c].BoxMin, chunks.Chunks[c].BoxMax);
            if (entry < INFINITY) crossed.emplace_back(entry, c);
        }
        std::sort(crossed.begin(), crossed.end());
        for (const auto& [entry, c] : crossed) {
            if (entry > nearest) break; // nothing in this chunk or beyond can be nearer
            const TWorldChunk& chunk = chunks.Chunks[c];
            for (std::uint32_t r = chunk.FirstRun; r < chunk.FirstRun + chunk.RunCount; ++r) {
                const TChunkRun& run = chunks.Runs[r];
                for (std::uint32_t k = run.FirstTriangle; k < run.FirstTriangle + run.TriangleCount; ++k) {
                    // Chunks hold the stored triangles' corner triples; quads own four corners,
                    // so a triple names its triangle: (4q, 4q+1, 4q+2) is 2q, (4q, 4q+2, 4q+3) 2q+1.
                    const std::uint32_t* idx = &chunks.Indices[3 * static_cast<std::size_t>(k)];
                    const std::uint32_t q = idx[0] / 4;
                    const std::uint32_t t = 2 * q + (idx[1] == idx[0] + 1 ? 0 : 1);
                    if (t < obj.TriangleCount && obj.Triangles[t].First == idx[0] &&
                        obj.Triangles[t].Second == idx[1] && obj.Triangles[t].Third == idx[2])
                        test(t);
                }
            }
        }
    } else {
        for (std::uint32_t t = 0; t < obj.TriangleCount; ++t)
            test(t);
    }
    distance = nearest;
    return best;
}
