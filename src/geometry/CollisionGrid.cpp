// Building and querying the sparse triangle grid used by sphere collision.
#include "geometry/CollisionGrid.h"

#include "common/LoadThreads.h"
#include "geometry/MeshStore.h"

#include <algorithm>
#include <cmath>
#include <iterator>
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
// Cell walls sit this fraction of a cell off the round coordinates maps are built on, so a
// floor at y = 0 or a tile edge on a multiple of the cell size, grown by its margin, does not
// straddle two cells and get listed twice.
constexpr double CellPhase = 0.3090169943749474;

struct Box {
    double MinX, MinY, MinZ, MaxX, MaxY, MaxZ;
};

struct CellRange {
    std::int64_t X0, X1, Y0, Y1, Z0, Z1;
    std::int64_t Cells() const { return (X1 - X0 + 1) * (Y1 - Y0 + 1) * (Z1 - Z0 + 1); }
};

// Dividing by the cell size. For a power of two (the grid's 8) the same bits come from a
// multiply by the exact inverse, several times cheaper, and building a big world's grid divides
// six times per triangle.
class CellScale {
  public:
    explicit CellScale(double cellSize) : Size(cellSize) {
        int exponent = 0;
        if (std::frexp(cellSize, &exponent) == 0.5) Inverse = std::ldexp(1.0, 1 - exponent);
    }
    double InCells(double value) const { return Inverse != 0 ? value * Inverse : value / Size; }

  private:
    double Size;
    double Inverse = 0; // 0: not a power of two
};

std::int64_t CellOf(double value, const CellScale& scale) {
    const double cell = std::floor(scale.InCells(value) - CellPhase);
    if (!(cell > -CellLimit)) return -CellLimit; // NaN cannot reach here; keeps the clamp total
    if (cell > CellLimit - 1) return CellLimit - 1;
    return static_cast<std::int64_t>(cell);
}

CellRange CellsOf(const Box& b, const CellScale& scale) {
    return CellRange{CellOf(b.MinX, scale), CellOf(b.MaxX, scale), CellOf(b.MinY, scale),
                     CellOf(b.MaxY, scale), CellOf(b.MinZ, scale), CellOf(b.MaxZ, scale)};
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

bool Finite(const Box& b) {
    return std::isfinite(b.MinX) && std::isfinite(b.MinY) && std::isfinite(b.MinZ) && std::isfinite(b.MaxX) &&
           std::isfinite(b.MaxY) && std::isfinite(b.MaxZ);
}

// The box is rounded to float as it always was, so queries filter exactly as the build placed.
Box GrownBox(const TVector3& a, const TVector3& b, const TVector3& c) {
    const double minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const double minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    const double minZ = std::min({a.z, b.z, c.z}), maxZ = std::max({a.z, b.z, c.z});
    const double extent = std::max({maxX - minX, maxY - minY, maxZ - minZ});
    const double magnitude = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY),
                                       std::fabs(minZ), std::fabs(maxZ)});
    const double grow = RelativeGrowth * extent + AbsoluteGrowth * (1 + magnitude);
    return Box{static_cast<float>(minX - grow), static_cast<float>(minY - grow),
               static_cast<float>(minZ - grow), static_cast<float>(maxX + grow),
               static_cast<float>(maxY + grow), static_cast<float>(maxZ + grow)};
}

Box TriangleBox(const std::vector<TVector3>& vertices, const TTriangle& tri) {
    return GrownBox(vertices[tri.First], vertices[tri.Second], vertices[tri.Third]);
}

// Where a triangle goes: `cell` is called with the key of every cell its grown box touches, or,
// when the box is not finite or spans more than MaxCellsPerTriangle cells, nothing is and the
// result is false: the triangle belongs in the wide list every query reads. The build and the
// placements an edit compares both follow this, so a reindex takes out exactly what the build put in.
template <typename Cell>
bool PlaceTriangle(const std::vector<TVector3>& vertices, const TTriangle& tri, const CellScale& scale,
                   Cell&& cell) {
    const Box box = TriangleBox(vertices, tri);
    const CellRange r = CellsOf(box, scale);
    if (!Finite(box) || r.Cells() > MaxCellsPerTriangle) return false;
    for (std::int64_t x = r.X0; x <= r.X1; ++x)
        for (std::int64_t y = r.Y0; y <= r.Y1; ++y)
            for (std::int64_t z = r.Z0; z <= r.Z1; ++z)
                cell(PackCell(x, y, z));
    return true;
}

// Squared distance from p to the box, 0 inside; in double so the comparison is not the weak link.
double BoxDistanceSquared(const Box& b, double px, double py, double pz) {
    const double dx = px < b.MinX ? b.MinX - px : (px > b.MaxX ? px - b.MaxX : 0);
    const double dy = py < b.MinY ? b.MinY - py : (py > b.MaxY ? py - b.MaxY : 0);
    const double dz = pz < b.MinZ ? b.MinZ - pz : (pz > b.MaxZ ? pz - b.MaxZ : 0);
    return dx * dx + dy * dy + dz * dz;
}

// Open addressing over keys; `cells` is the number of each slot's cell.
struct CellTable {
    std::vector<std::uint64_t> Keys;
    std::vector<std::uint32_t> Cells;

    void Reset(std::size_t capacity) {
        Keys.assign(capacity, EmptyKey);
        Cells.assign(capacity, 0);
    }
    // The table at `capacity` holding keys[c] as cell c, inserted in cell order: the layout
    // growing one key at a time gives, whichever way the keys came.
    void Rebuild(std::size_t capacity, const std::vector<std::uint64_t>& keys) {
        Reset(capacity);
        for (std::uint32_t c = 0; c < keys.size(); ++c) {
            const std::size_t s = Find(keys[c]);
            Keys[s] = keys[c];
            Cells[s] = c;
        }
    }
    // The slot holding `key`, or the empty slot where it belongs.
    std::size_t Find(std::uint64_t key) const {
        const std::size_t mask = Keys.size() - 1;
        std::size_t slot = HashCell(key, mask);
        while (Keys[slot] != key && Keys[slot] != EmptyKey)
            slot = (slot + 1) & mask;
        return slot;
    }
};

// The cells met last, by key: neighbouring triangles mostly lie in the same few cells, and this
// answers them without a trip into the (much larger) table. Cell numbers never change once
// given, so an answer stays true while the table grows.
class RecentCells {
  public:
    RecentCells() { std::fill(std::begin(Keys), std::end(Keys), EmptyKey); }
    bool Find(std::uint64_t key, std::uint32_t& cell) const {
        const std::size_t i = Index(key);
        if (Keys[i] != key) return false;
        cell = Cells[i];
        return true;
    }
    void Remember(std::uint64_t key, std::uint32_t cell) {
        const std::size_t i = Index(key);
        Keys[i] = key;
        Cells[i] = cell;
    }

  private:
    static constexpr std::size_t Size = 64;
    static std::size_t Index(std::uint64_t key) { return (key ^ (key >> 21) ^ (key >> 42)) & (Size - 1); }
    std::uint64_t Keys[Size];
    std::uint32_t Cells[Size] = {};
};

std::size_t TableCapacity(std::size_t cells) {
    std::size_t capacity = 16;
    while (capacity < cells * 2)
        capacity *= 2;
    return capacity;
}
} // namespace

void ClearCollisionGrid(TCollisionGrid& grid) {
    grid = TCollisionGrid{};
}

namespace {
// The first pass over triangles [First, End): the occupied cells numbered in the order they are
// met, each one's triangle count, every placement, and the triangles too wide for cells.
struct CellNumbering {
    CellTable Table;
    std::vector<std::uint64_t> CellKeys;
    std::vector<std::uint32_t> Counts;
    std::vector<std::uint32_t> PlacedCells; // cell of each placement, in triangle order
    std::vector<std::uint32_t> PlacedTriangles;
    std::vector<std::uint32_t> Wide;

    // The number of the cell with this key, numbering it next when it is new.
    std::uint32_t Number(std::uint64_t key) {
        std::size_t slot = Table.Find(key);
        if (Table.Keys[slot] == EmptyKey) {
            if ((CellKeys.size() + 1) * 2 > Table.Keys.size()) {
                Table.Rebuild(Table.Keys.size() * 2, CellKeys);
                slot = Table.Find(key);
            }
            Table.Keys[slot] = key;
            Table.Cells[slot] = static_cast<std::uint32_t>(CellKeys.size());
            CellKeys.push_back(key);
            Counts.push_back(0);
        }
        return Table.Cells[slot];
    }
};

void NumberCells(CellNumbering& out, const std::vector<TVector3>& vertices,
                 const std::vector<TTriangle>& triangles, std::uint32_t first, std::uint32_t end,
                 const CellScale& scale, std::size_t tableCapacity) {
    out.Table.Reset(tableCapacity);
    const std::uint32_t count = end - first;
    out.PlacedCells.reserve(count + count / 2);
    out.PlacedTriangles.reserve(count + count / 2);
    RecentCells recent;
    for (std::uint32_t t = first; t < end; ++t) {
        const bool placed = PlaceTriangle(vertices, triangles[t], scale, [&](std::uint64_t key) {
            std::uint32_t cell = 0;
            if (!recent.Find(key, cell)) {
                cell = out.Number(key);
                recent.Remember(key, cell);
            }
            ++out.Counts[cell];
            out.PlacedCells.push_back(cell);
            out.PlacedTriangles.push_back(t);
        });
        if (!placed) out.Wide.push_back(t);
    }
}

// Folds the numbering of the triangles after `into`'s into it, as if one pass had met them all:
// cells new to `into` are numbered after its own, in the order `later` met them.
void AppendNumbering(CellNumbering& into, const CellNumbering& later) {
    std::vector<std::uint32_t> renumbered(later.CellKeys.size());
    for (std::size_t c = 0; c < later.CellKeys.size(); ++c) {
        renumbered[c] = into.Number(later.CellKeys[c]);
        into.Counts[renumbered[c]] += later.Counts[c];
    }
    into.PlacedCells.reserve(into.PlacedCells.size() + later.PlacedCells.size());
    for (const std::uint32_t c : later.PlacedCells)
        into.PlacedCells.push_back(renumbered[c]);
    into.PlacedTriangles.insert(into.PlacedTriangles.end(), later.PlacedTriangles.begin(),
                                later.PlacedTriangles.end());
    into.Wide.insert(into.Wide.end(), later.Wide.begin(), later.Wide.end());
}

// Below this many triangles a second thread costs more than it saves.
constexpr std::uint32_t SplitGridTriangles = 32768;
} // namespace

void BuildCollisionGrid(TCollisionGrid& grid, const std::vector<TVector3>& vertices,
                        const std::vector<TTriangle>& triangles, std::uint32_t triangleCount,
                        float cellSize) {
    ClearCollisionGrid(grid);
    if (triangleCount == 0 || !(cellSize > 0)) return;
    grid.CellSize = cellSize;
    const CellScale scale(cellSize);

    // First pass: number the occupied cells, count their triangles and note each placement. A
    // big mesh is numbered in two halves side by side and the second folded into the first,
    // which numbers and lists everything as one pass over all triangles would.
    CellNumbering numbering;
    const std::size_t firstCapacity = TableCapacity(triangleCount / 8 + 1);
    if (triangleCount >= SplitGridTriangles && LoadThreads().Threads >= 2) {
        const std::uint32_t half = triangleCount / 2;
        CellNumbering later;
        RunSideBySide(
            [&] { NumberCells(numbering, vertices, triangles, 0, half, scale, firstCapacity); },
            [&] { NumberCells(later, vertices, triangles, half, triangleCount, scale, firstCapacity); });
        AppendNumbering(numbering, later);
    } else {
        NumberCells(numbering, vertices, triangles, 0, triangleCount, scale, firstCapacity);
    }
    CellTable& table = numbering.Table;
    const std::vector<std::uint64_t>& cellKeys = numbering.CellKeys;
    std::vector<std::uint32_t>& counts = numbering.Counts;
    const std::vector<std::uint32_t>& placedCells = numbering.PlacedCells;
    const std::vector<std::uint32_t>& placedTriangles = numbering.PlacedTriangles;
    grid.Wide = std::move(numbering.Wide);

    // Second pass: a counting sort of the placements by cell. Placements come in triangle order,
    // so every cell's list is ascending.
    const std::size_t cells = cellKeys.size();
    grid.CellStarts.resize(cells + 1);
    std::uint32_t start = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        grid.CellStarts[c] = start;
        start += counts[c];
    }
    grid.CellStarts[cells] = start;
    grid.Entries.resize(placedCells.size());
    std::vector<std::uint32_t>& next = counts;
    std::copy(grid.CellStarts.begin(), grid.CellStarts.end() - 1, next.begin());
    for (std::size_t i = 0; i < placedCells.size(); ++i)
        grid.Entries[next[placedCells[i]]++] = placedTriangles[i];

    // The table the queries read is rebuilt at its final size, half full at most.
    const std::size_t capacity = TableCapacity(cells);
    if (capacity != table.Keys.size()) table.Rebuild(capacity, cellKeys);
    grid.SlotKeys = std::move(table.Keys);
    grid.SlotCells = std::move(table.Cells);
    grid.Wide.shrink_to_fit();
    grid.TriangleCount = triangleCount;
}

std::size_t CollisionGridBytes(const TCollisionGrid& grid) {
    return grid.SlotKeys.capacity() * sizeof(std::uint64_t) +
           (grid.SlotCells.capacity() + grid.CellStarts.capacity() + grid.Entries.capacity() +
            grid.Wide.capacity()) *
               sizeof(std::uint32_t);
}

std::int64_t QueryCollisionGrid(const TCollisionGrid& grid, const std::vector<TVector3>& vertices,
                                const std::vector<TTriangle>& triangles, const TVector3& point, float reach,
                                std::uint32_t first, std::uint32_t* out) {
    if (grid.TriangleCount == 0) return -1;
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z) ||
        !std::isfinite(reach) || reach < 0)
        return -1;
    const double px = point.x, py = point.y, pz = point.z, q = reach;
    const CellRange r =
        CellsOf(Box{px - q, py - q, pz - q, px + q, py + q, pz + q}, CellScale(grid.CellSize));
    if (r.Cells() > MaxCellsPerQuery) return -1;

    const double reachSquared = q * q;
    const std::size_t mask = grid.SlotKeys.size() - 1;
    std::uint32_t count = 0;
    for (std::int64_t x = r.X0; x <= r.X1; ++x)
        for (std::int64_t y = r.Y0; y <= r.Y1; ++y)
            for (std::int64_t z = r.Z0; z <= r.Z1; ++z) {
                const std::uint64_t key = PackCell(x, y, z);
                std::size_t slot = HashCell(key, mask);
                while (grid.SlotKeys[slot] != key && grid.SlotKeys[slot] != EmptyKey)
                    slot = (slot + 1) & mask;
                if (grid.SlotKeys[slot] != key) continue;
                const std::uint32_t cell = grid.SlotCells[slot];
                const std::uint32_t* e = grid.Entries.data() + grid.CellStarts[cell];
                const std::uint32_t* end = grid.Entries.data() + grid.CellStarts[cell + 1];
                // Lists are ascending: everything below `first` is skipped in one step.
                e = std::lower_bound(e, end, first);
                for (; e != end; ++e) {
                    const std::uint32_t t = *e;
                    if (BoxDistanceSquared(TriangleBox(vertices, triangles[t]), px, py, pz) > reachSquared)
                        continue;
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

TGridPlacements CollisionGridPlacements(const TCollisionGrid& grid, const std::vector<TVector3>& vertices,
                                        const std::vector<TTriangle>& triangles, std::uint32_t first,
                                        std::uint32_t count) {
    TGridPlacements out;
    if (grid.TriangleCount == 0) return out;
    const CellScale scale(grid.CellSize);
    for (std::uint32_t t = first; t < first + count; ++t) {
        // The same decisions as the build: a wide triangle is offered to every query.
        const bool placed = PlaceTriangle(vertices, triangles[t], scale,
                                          [&](std::uint64_t key) { out.Cells.emplace_back(key, t); });
        if (!placed) out.Wide.push_back(t);
    }
    std::sort(out.Cells.begin(), out.Cells.end());
    return out;
}

void ReindexCollisionGrid(TCollisionGrid& grid, const TGridPlacements& before,
                          const std::vector<TVector3>& vertices, const std::vector<TTriangle>& triangles,
                          std::uint32_t first, std::uint32_t count) {
    if (grid.TriangleCount == 0) return;
    const TGridPlacements after = CollisionGridPlacements(grid, vertices, triangles, first, count);

    // The table of cells as the build leaves it, to look keys up and add new cells.
    CellTable table;
    table.Keys = std::move(grid.SlotKeys);
    table.Cells = std::move(grid.SlotCells);
    std::size_t cells = grid.CellStarts.size() - 1;
    const std::size_t oldCells = cells;
    const auto cellOf = [&](std::uint64_t key, bool create) -> std::int64_t {
        std::size_t slot = table.Find(key);
        if (table.Keys[slot] == key) return table.Cells[slot];
        if (!create) return -1;
        if ((cells + 1) * 2 > table.Keys.size()) {
            // Grown as the build grows it: every key moves to the doubled table.
            std::vector<std::uint64_t> keys(cells);
            for (std::size_t s = 0; s < table.Keys.size(); ++s)
                if (table.Keys[s] != EmptyKey) keys[table.Cells[s]] = table.Keys[s];
            table.Rebuild(table.Keys.size() * 2, keys);
            slot = table.Find(key);
        }
        table.Keys[slot] = key;
        table.Cells[slot] = static_cast<std::uint32_t>(cells);
        return static_cast<std::int64_t>(cells++);
    };

    // Removals and additions as (cell number, triangle), each sorted.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> removed, added;
    removed.reserve(before.Cells.size());
    added.reserve(after.Cells.size());
    for (const auto& [key, t] : before.Cells) {
        const std::int64_t c = cellOf(key, false);
        if (c >= 0) removed.emplace_back(static_cast<std::uint32_t>(c), t);
    }
    for (const auto& [key, t] : after.Cells)
        added.emplace_back(static_cast<std::uint32_t>(cellOf(key, true)), t);
    std::sort(removed.begin(), removed.end());
    std::sort(added.begin(), added.end());

    if (removed != added) {
        std::vector<std::uint32_t> starts(cells + 1);
        std::vector<std::uint32_t> entries;
        entries.reserve(grid.Entries.size() + added.size());
        std::size_t r = 0, a = 0;
        for (std::size_t c = 0; c < cells; ++c) {
            starts[c] = static_cast<std::uint32_t>(entries.size());
            const bool touched =
                (r < removed.size() && removed[r].first == c) || (a < added.size() && added[a].first == c);
            const std::uint32_t* e = c < oldCells ? grid.Entries.data() + grid.CellStarts[c] : nullptr;
            const std::uint32_t* end = c < oldCells ? grid.Entries.data() + grid.CellStarts[c + 1] : nullptr;
            if (!touched) {
                entries.insert(entries.end(), e, end);
                continue;
            }
            // The cell's list without the removed ids, merged with the added ones: still ascending.
            for (; e != end; ++e) {
                while (r < removed.size() && removed[r].first == c && removed[r].second < *e)
                    ++r;
                if (r < removed.size() && removed[r].first == c && removed[r].second == *e) {
                    ++r;
                    continue;
                }
                while (a < added.size() && added[a].first == c && added[a].second < *e)
                    entries.push_back(added[a++].second);
                entries.push_back(*e);
            }
            while (r < removed.size() && removed[r].first == c)
                ++r;
            while (a < added.size() && added[a].first == c)
                entries.push_back(added[a++].second);
        }
        starts[cells] = static_cast<std::uint32_t>(entries.size());
        grid.CellStarts = std::move(starts);
        grid.Entries = std::move(entries);
    }
    grid.SlotKeys = std::move(table.Keys);
    grid.SlotCells = std::move(table.Cells);

    if (before.Wide != after.Wide) {
        std::vector<std::uint32_t> wide;
        std::set_difference(grid.Wide.begin(), grid.Wide.end(), before.Wide.begin(), before.Wide.end(),
                            std::back_inserter(wide));
        std::vector<std::uint32_t> merged;
        std::merge(wide.begin(), wide.end(), after.Wide.begin(), after.Wide.end(),
                   std::back_inserter(merged));
        grid.Wide = std::move(merged);
    }
}
