// Building and querying the sparse triangle grid used by sphere collision.
#include "geometry/CollisionGrid.h"

#include "geometry/MeshStore.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Cell coordinates are clamped to 21 bits each so three pack into one key. Clamping is monotone,
// so a box and a query that overlap still share a (clamped) cell.
constexpr std::int64_t CellLimit = 1 << 20;
constexpr std::uint64_t EmptyKey = ~std::uint64_t{0};
// A triangle spanning more cells than this is kept in the wide list instead.
constexpr std::int64_t MaxCellsPerTriangle = 512;
// A query spanning more cells than this is cheaper as a scan.
constexpr std::int64_t MaxCellsPerQuery = 64;
// The grown box: the angle-sum inside test accepts points a hair outside an edge (its tolerance
// and float arc cosines near 0 and pi allow about 1e-4 of the edge length), and plane distances
// round with the size of the coordinates. Both margins are generous on purpose: a larger box
// costs a few candidates, a smaller one would break agreement with the scan.
constexpr double RelativeGrowth = 0.01;
constexpr double AbsoluteGrowth = 1e-4;

std::int64_t CellOf(double value, double cellSize) {
    const double cell = std::floor(value / cellSize);
    if (!(cell > -CellLimit)) return -CellLimit; // NaN cannot reach here; keeps the clamp total
    if (cell > CellLimit - 1) return CellLimit - 1;
    return static_cast<std::int64_t>(cell);
}

std::uint64_t PackCell(std::int64_t x, std::int64_t y, std::int64_t z) {
    return (static_cast<std::uint64_t>(x + CellLimit) << 42) |
           (static_cast<std::uint64_t>(y + CellLimit) << 21) | static_cast<std::uint64_t>(z + CellLimit);
}

std::size_t HashCell(std::uint64_t key, std::size_t mask) {
    key ^= key >> 31;
    key *= 0x9E3779B97F4A7C15ull;
    key ^= key >> 29;
    return static_cast<std::size_t>(key) & mask;
}

bool Finite(const TGridBox& b) {
    return std::isfinite(b.MinX) && std::isfinite(b.MinY) && std::isfinite(b.MinZ) && std::isfinite(b.MaxX) &&
           std::isfinite(b.MaxY) && std::isfinite(b.MaxZ);
}

TGridBox GrownBox(const TVector3& a, const TVector3& b, const TVector3& c) {
    const double minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const double minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    const double minZ = std::min({a.z, b.z, c.z}), maxZ = std::max({a.z, b.z, c.z});
    const double extent = std::max({maxX - minX, maxY - minY, maxZ - minZ});
    const double magnitude = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY),
                                       std::fabs(minZ), std::fabs(maxZ)});
    const double grow = RelativeGrowth * extent + AbsoluteGrowth * (1 + magnitude);
    return TGridBox{static_cast<float>(minX - grow), static_cast<float>(minY - grow),
                    static_cast<float>(minZ - grow), static_cast<float>(maxX + grow),
                    static_cast<float>(maxY + grow), static_cast<float>(maxZ + grow)};
}

// Squared distance from p to the box, 0 inside; in double so the comparison is not the weak link.
double BoxDistanceSquared(const TGridBox& b, double px, double py, double pz) {
    const double dx = px < b.MinX ? b.MinX - px : (px > b.MaxX ? px - b.MaxX : 0);
    const double dy = py < b.MinY ? b.MinY - py : (py > b.MaxY ? py - b.MaxY : 0);
    const double dz = pz < b.MinZ ? b.MinZ - pz : (pz > b.MaxZ ? pz - b.MaxZ : 0);
    return dx * dx + dy * dy + dz * dz;
}
} // namespace

void ClearCollisionGrid(TCollisionGrid& grid) {
    grid = TCollisionGrid{};
}

void BuildCollisionGrid(TCollisionGrid& grid, const std::vector<TVector3>& vertices,
                        const std::vector<TTriangle>& triangles, std::uint32_t triangleCount,
                        float cellSize) {
    ClearCollisionGrid(grid);
    if (triangleCount == 0 || !(cellSize > 0)) return;
    grid.CellSize = cellSize;
    grid.Boxes.resize(triangleCount);

    std::vector<std::pair<std::uint64_t, std::uint32_t>> placed;
    placed.reserve(static_cast<std::size_t>(triangleCount) * 4);
    for (std::uint32_t t = 0; t < triangleCount; ++t) {
        const TTriangle& tri = triangles[t];
        const TGridBox box = GrownBox(vertices[tri.First], vertices[tri.Second], vertices[tri.Third]);
        grid.Boxes[t] = box;
        if (!Finite(box)) {
            grid.Wide.push_back(t);
            continue;
        }
        const std::int64_t x0 = CellOf(box.MinX, cellSize), x1 = CellOf(box.MaxX, cellSize);
        const std::int64_t y0 = CellOf(box.MinY, cellSize), y1 = CellOf(box.MaxY, cellSize);
        const std::int64_t z0 = CellOf(box.MinZ, cellSize), z1 = CellOf(box.MaxZ, cellSize);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1) > MaxCellsPerTriangle) {
            grid.Wide.push_back(t);
            continue;
        }
        for (std::int64_t x = x0; x <= x1; ++x)
            for (std::int64_t y = y0; y <= y1; ++y)
                for (std::int64_t z = z0; z <= z1; ++z)
                    placed.emplace_back(PackCell(x, y, z), t);
    }
    std::sort(placed.begin(), placed.end());

    std::size_t cells = 0;
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (i == 0 || placed[i].first != placed[i - 1].first) ++cells;
    std::size_t capacity = 16;
    while (capacity < cells * 2)
        capacity *= 2;
    grid.CellKeys.assign(capacity, EmptyKey);
    grid.CellStart.assign(capacity, 0);
    grid.CellEnd.assign(capacity, 0);
    grid.Entries.resize(placed.size());
    for (std::size_t i = 0; i < placed.size();) {
        std::size_t end = i;
        while (end < placed.size() && placed[end].first == placed[i].first) {
            grid.Entries[end] = placed[end].second;
            ++end;
        }
        std::size_t slot = HashCell(placed[i].first, capacity - 1);
        while (grid.CellKeys[slot] != EmptyKey)
            slot = (slot + 1) & (capacity - 1);
        grid.CellKeys[slot] = placed[i].first;
        grid.CellStart[slot] = static_cast<std::uint32_t>(i);
        grid.CellEnd[slot] = static_cast<std::uint32_t>(end);
        i = end;
    }
    grid.TriangleCount = triangleCount;
}

std::int64_t QueryCollisionGrid(const TCollisionGrid& grid, const TVector3& point, float reach,
                                std::uint32_t first, std::uint32_t* out) {
    if (grid.TriangleCount == 0) return -1;
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z) ||
        !std::isfinite(reach) || reach < 0)
        return -1;
    const double px = point.x, py = point.y, pz = point.z, q = reach;
    const double cellSize = grid.CellSize;
    const std::int64_t x0 = CellOf(px - q, cellSize), x1 = CellOf(px + q, cellSize);
    const std::int64_t y0 = CellOf(py - q, cellSize), y1 = CellOf(py + q, cellSize);
    const std::int64_t z0 = CellOf(pz - q, cellSize), z1 = CellOf(pz + q, cellSize);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1) > MaxCellsPerQuery) return -1;

    const double reachSquared = q * q;
    const std::size_t mask = grid.CellKeys.size() - 1;
    std::uint32_t count = 0;
    for (std::int64_t x = x0; x <= x1; ++x)
        for (std::int64_t y = y0; y <= y1; ++y)
            for (std::int64_t z = z0; z <= z1; ++z) {
                const std::uint64_t key = PackCell(x, y, z);
                std::size_t slot = HashCell(key, mask);
                while (grid.CellKeys[slot] != key) {
                    if (grid.CellKeys[slot] == EmptyKey) break;
                    slot = (slot + 1) & mask;
                }
                if (grid.CellKeys[slot] != key) continue;
                for (std::uint32_t e = grid.CellStart[slot]; e < grid.CellEnd[slot]; ++e) {
                    const std::uint32_t t = grid.Entries[e];
                    if (t < first || BoxDistanceSquared(grid.Boxes[t], px, py, pz) > reachSquared) continue;
                    if (count == GridQueryCapacity) return -1;
                    out[count++] = t;
                }
            }
    for (std::uint32_t t : grid.Wide) {
        if (t < first) continue;
        if (count == GridQueryCapacity) return -1;
        out[count++] = t;
    }
    std::sort(out, out + count);
    return std::unique(out, out + count) - out;
}
