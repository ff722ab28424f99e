// A uniform grid over the triangles of one mesh object, so a sphere query reads the few
// triangles near the sphere instead of the whole world. Sparse (hashed cells), built once when
// the object is derived, read without allocating.
//
// The grid is conservative: for a query point L and reach Q it yields, in ascending order, every
// triangle whose slightly grown bounding box lies within Q of L. Callers choose Q so that no
// triangle outside it could touch the sphere; collision then runs the very same per-triangle
// test as the plain scan, which is what makes both give identical results.
//
// It is kept lean because it lives as long as the world: per cell a key and a directory slot,
// per (cell, triangle) pair one 32-bit triangle id, and no boxes (a query recomputes a
// candidate's grown box from its corners, which costs less than keeping 24 bytes per triangle).
#pragma once

#include "geometry/VectorMath.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct TTriangle;

struct TCollisionGrid {
    // Triangles indexed when the grid was built; 0 means no grid (queries scan instead).
    std::uint32_t TriangleCount = 0;
    float CellSize = 0;
    // Open-addressed table of occupied cells: packed cell coordinates, and the cell's number.
    std::vector<std::uint64_t> SlotKeys;
    std::vector<std::uint32_t> SlotCells;
    // Cell c holds Entries[CellStarts[c] .. CellStarts[c + 1]), triangle ids in ascending order.
    std::vector<std::uint32_t> CellStarts;
    std::vector<std::uint32_t> Entries;
    // Triangles too large for the cells, or with non-finite corners: offered to every query.
    std::vector<std::uint32_t> Wide;
};

// Largest candidate list a query gathers on the stack; more means the caller scans instead.
constexpr std::uint32_t GridQueryCapacity = 4096;

void ClearCollisionGrid(TCollisionGrid& grid);

// Indexes `triangleCount` triangles over `vertices`.
void BuildCollisionGrid(TCollisionGrid& grid, const std::vector<TVector3>& vertices,
                        const std::vector<TTriangle>& triangles, std::uint32_t triangleCount, float cellSize);

// Heap bytes the grid holds (capacities, not sizes): what it costs to keep.
std::size_t CollisionGridBytes(const TCollisionGrid& grid);

// Writes to `out` (capacity GridQueryCapacity), ascending and without repeats, every triangle
// index >= `first` whose grown box is within `reach` of `point` (inclusive). The vertices and
// triangles must be the ones the grid was built over. Returns the count, or -1 when the grid
// cannot answer cheaply and exactly (no grid, a non-finite point or reach, a reach spanning too
// many cells, or more candidates than fit): the caller then scans.
std::int64_t QueryCollisionGrid(const TCollisionGrid& grid, const std::vector<TVector3>& vertices,
                                const std::vector<TTriangle>& triangles, const TVector3& point, float reach,
                                std::uint32_t first, std::uint32_t* out);

// Where a range of triangles sits in a built grid: each (packed cell, triangle) the build would
// list, and the triangles it would keep in the wide list. Taken before the triangles' corners
// move and handed to ReindexCollisionGrid after, so only those cells are rewritten.
struct TGridPlacements {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> Cells; // sorted by cell, then triangle
    std::vector<std::uint32_t> Wide;                            // ascending
};
TGridPlacements CollisionGridPlacements(const TCollisionGrid& grid, const std::vector<TVector3>& vertices,
                                        const std::vector<TTriangle>& triangles, std::uint32_t first,
                                        std::uint32_t count);
// Brings the grid up to date after triangles [first, first + count) changed their corners:
// they leave the cells `before` lists and enter the cells their corners now reach. Queries then
// answer exactly as a grid built afresh would. A grid that was never built is left alone.
void ReindexCollisionGrid(TCollisionGrid& grid, const TGridPlacements& before,
                          const std::vector<TVector3>& vertices, const std::vector<TTriangle>& triangles,
                          std::uint32_t first, std::uint32_t count);
