// Grouping a mesh object's quads into chunks on x and z for culled drawing.
#include "geometry/WorldChunks.h"

#include "geometry/MeshStore.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

namespace {
std::atomic<std::uint64_t> NextGeneration{1};

// Sorts after every real cell: quads that belong nowhere.
constexpr std::uint64_t NowhereKey = ~std::uint64_t{0};

struct PlacedQuad {
    std::uint64_t Key;
    std::int32_t Texture;
    std::uint32_t Quad;
    bool operator<(const PlacedQuad& o) const {
        if (Key != o.Key) return Key < o.Key;
        if (Texture != o.Texture) return Texture < o.Texture;
        return Quad < o.Quad;
    }
};

std::uint64_t CellKey(double x, double z, double size) {
    const double cx = std::floor(x / size), cz = std::floor(z / size);
    // Far outside any playable world: one chunk per clamped edge is good enough there.
    static constexpr double Limit = 1 << 30;
    const auto clamp = [](double v) {
        return static_cast<std::int64_t>(std::min(std::max(v, -Limit), Limit));
    };
    return (static_cast<std::uint64_t>(clamp(cx) + (1ll << 31)) << 32) |
           static_cast<std::uint64_t>(clamp(cz) + (1ll << 31));
}

void Grow(TWorldChunk& chunk, const TVector3& v) {
    chunk.BoxMin = {MinSingle(chunk.BoxMin.x, v.x), MinSingle(chunk.BoxMin.y, v.y),
                    MinSingle(chunk.BoxMin.z, v.z)};
    chunk.BoxMax = {MaxSingle(chunk.BoxMax.x, v.x), MaxSingle(chunk.BoxMax.y, v.y),
                    MaxSingle(chunk.BoxMax.z, v.z)};
}

// The chunk of quad q: the cell of its centre on x and z, or nowhere for a non-finite corner.
std::uint64_t QuadKey(const TObj& obj, std::uint32_t q, float chunkSize) {
    const TTriangle& a = obj.Triangles[2 * q];
    const TTriangle& b = obj.Triangles[2 * q + 1];
    double minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
    bool finite = true;
    for (std::uint32_t i : {a.First, a.Second, a.Third, b.First, b.Second, b.Third}) {
        const TVector3& v = obj.Vertices[i];
        finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
        minX = std::min<double>(minX, v.x), maxX = std::max<double>(maxX, v.x);
        minZ = std::min<double>(minZ, v.z), maxZ = std::max<double>(maxZ, v.z);
    }
    return finite ? CellKey((minX + maxX) / 2, (minZ + maxZ) / 2, chunkSize) : NowhereKey;
}

// The quads of one chunk key and one texture. A world has a few thousand of these against
// hundreds of thousands of quads, so the quads are numbered by group, the groups sorted, and
// each quad placed by a count: the order a full sort by key, texture and quad gives, for the
// price of sorting the groups.
struct QuadGroup {
    std::uint64_t Key;
    std::int32_t Texture;
    bool operator<(const QuadGroup& o) const { return Key != o.Key ? Key < o.Key : Texture < o.Texture; }
};

// Numbers groups in the order they are met: an open-addressed table, at most half full.
class GroupNumbers {
  public:
    GroupNumbers() : Slots(1024, Empty) {}
    std::uint32_t Number(std::uint64_t key, std::int32_t texture) {
        // Neighbouring quads mostly share a group: the last answer is tried first.
        if (!Groups.empty() && Groups[Last].Key == key && Groups[Last].Texture == texture) return Last;
        std::size_t slot = Find(key, texture);
        if (Slots[slot] == Empty) {
            if ((Groups.size() + 1) * 2 > Slots.size()) {
                Slots.assign(Slots.size() * 2, Empty);
                for (std::uint32_t g = 0; g < Groups.size(); ++g)
                    Slots[Find(Groups[g].Key, Groups[g].Texture)] = g;
                slot = Find(key, texture);
            }
            Slots[slot] = static_cast<std::uint32_t>(Groups.size());
            Groups.push_back(QuadGroup{key, texture});
        }
        Last = Slots[slot];
        return Last;
    }
    std::vector<QuadGroup> Groups;

  private:
    static constexpr std::uint32_t Empty = ~std::uint32_t{0};
    std::size_t Find(std::uint64_t key, std::int32_t texture) const {
        const std::size_t mask = Slots.size() - 1;
        std::uint64_t h = key ^ (std::uint64_t{static_cast<std::uint32_t>(texture)} * 0x9E3779B97F4A7C15ull);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
        std::size_t slot = static_cast<std::size_t>(h) & mask;
        while (Slots[slot] != Empty &&
               (Groups[Slots[slot]].Key != key || Groups[Slots[slot]].Texture != texture))
            slot = (slot + 1) & mask;
        return slot;
    }
    std::vector<std::uint32_t> Slots;
    std::uint32_t Last = 0;
};

// Chunks, runs and indices from the quads in `order` (by chunk, texture and stored order).
void EmitChunks(TObj& obj, const std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& groupOf,
                const std::vector<QuadGroup>& groups) {
    TWorldChunks& out = obj.Chunks;
    out.Indices.reserve(static_cast<std::size_t>(obj.TriangleCount) * 3);
    std::uint32_t written = 0; // triangles
    const QuadGroup* previous = nullptr;
    for (const std::uint32_t q : order) {
        const QuadGroup& group = groups[groupOf[q]];
        const bool newChunk = !previous || group.Key != previous->Key;
        if (newChunk) {
            TWorldChunk chunk;
            chunk.FirstRun = static_cast<std::uint32_t>(out.Runs.size());
            chunk.Key = group.Key;
            const TVector3& first = obj.Vertices[obj.Triangles[2 * q].First];
            chunk.BoxMin = chunk.BoxMax = first;
            out.Chunks.push_back(chunk);
        }
        TWorldChunk& chunk = out.Chunks.back();
        if (newChunk || group.Texture != previous->Texture) {
            out.Runs.push_back(TChunkRun{group.Texture, written, 0});
            ++chunk.RunCount;
        }
        for (std::uint32_t t = 2 * q; t < 2 * q + 2; ++t) {
            const TTriangle& tri = obj.Triangles[t];
            for (std::uint32_t v : {tri.First, tri.Second, tri.Third}) {
                Grow(chunk, obj.Vertices[v]);
                out.Indices.push_back(v);
            }
            ++written;
        }
        out.Runs.back().TriangleCount += 2;
        previous = &group;
    }
    // Quads with a corner at infinity or NaN would spoil a box; theirs is the whole object's.
    if (previous && previous->Key == NowhereKey) {
        out.Chunks.back().BoxMin = obj.BoxMin;
        out.Chunks.back().BoxMax = obj.BoxMax;
    }
    out.SourceTriangles = obj.TriangleCount;
    out.Generation = NextGeneration.fetch_add(1);
}
} // namespace

void BuildWorldChunks(TObj& obj, float chunkSize) {
    obj.Chunks = TWorldChunks{};
    const std::uint32_t quads = static_cast<std::uint32_t>(obj.QuadTextures.size());
    if (quads == 0 || std::uint64_t{quads} * 2 != obj.TriangleCount || !(chunkSize > 0)) return;

    GroupNumbers numbers;
    std::vector<std::uint32_t> groupOf;
    groupOf.reserve(quads);
    for (std::uint32_t q = 0; q < quads; ++q)
        groupOf.push_back(numbers.Number(QuadKey(obj, q, chunkSize), obj.QuadTextures[q]));
    const std::vector<QuadGroup>& groups = numbers.Groups;

    // Where each group starts in the sorted order; quads are placed in stored order, so each
    // group keeps it.
    std::vector<std::uint32_t> sorted(groups.size());
    for (std::uint32_t g = 0; g < sorted.size(); ++g)
        sorted[g] = g;
    std::sort(sorted.begin(), sorted.end(),
              [&groups](std::uint32_t a, std::uint32_t b) { return groups[a] < groups[b]; });
    std::vector<std::uint32_t> next(groups.size(), 0);
    for (const std::uint32_t g : groupOf)
        ++next[g];
    std::uint32_t start = 0;
    for (const std::uint32_t g : sorted) {
        const std::uint32_t count = next[g];
        next[g] = start;
        start += count;
    }
    std::vector<std::uint32_t> order(quads);
    for (std::uint32_t q = 0; q < quads; ++q)
        order[next[groupOf[q]]++] = q;
    EmitChunks(obj, order, groupOf, groups);
}

bool WorldChunksCurrent(const TObj& obj) {
    return !obj.Chunks.Chunks.empty() && obj.Chunks.SourceTriangles == obj.TriangleCount;
}

namespace {
// The key of chunk `c`, from the first quad of its first run (every quad of a chunk shares it);
// a moved quad's key is the one it had before the move. NowhereKey for an empty chunk.
std::uint64_t ChunkKey(const TObj& obj, std::uint32_t c, std::uint32_t firstQuad,
                       const std::vector<std::uint64_t>& keysBefore, float chunkSize) {
    const TWorldChunks& chunks = obj.Chunks;
    const TWorldChunk& chunk = chunks.Chunks[c];
    if (chunk.RunCount == 0) return NowhereKey;
    const std::uint32_t q = chunks.Indices[3 * std::size_t{chunks.Runs[chunk.FirstRun].FirstTriangle}] / 4;
    if (q >= firstQuad && q - firstQuad < keysBefore.size()) return keysBefore[q - firstQuad];
    return QuadKey(obj, q, chunkSize);
}

// Appends the chunk of `placed` (one key, sorted by texture and quad) to `chunks`, its runs
// counting from triangle `written` of the new order, its indices to `indices`.
void EmitOneChunk(const TObj& obj, const std::vector<PlacedQuad>& placed, TWorldChunks& chunks,
                  std::vector<std::uint32_t>& indices, std::uint32_t& written) {
    if (placed.empty()) return;
    TWorldChunk chunk;
    chunk.FirstRun = static_cast<std::uint32_t>(chunks.Runs.size());
    chunk.Key = placed.front().Key;
    chunk.BoxMin = chunk.BoxMax = obj.Vertices[obj.Triangles[2 * placed.front().Quad].First];
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const PlacedQuad& p = placed[i];
        if (i == 0 || p.Texture != placed[i - 1].Texture) {
            chunks.Runs.push_back(TChunkRun{p.Texture, written, 0});
            ++chunk.RunCount;
        }
        for (std::uint32_t t = 2 * p.Quad; t < 2 * p.Quad + 2; ++t) {
            const TTriangle& tri = obj.Triangles[t];
            for (std::uint32_t v : {tri.First, tri.Second, tri.Third}) {
                Grow(chunk, obj.Vertices[v]);
                indices.push_back(v);
            }
            ++written;
        }
        chunks.Runs.back().TriangleCount += 2;
    }
    if (placed.front().Key == NowhereKey) chunk.BoxMin = obj.BoxMin, chunk.BoxMax = obj.BoxMax;
    chunks.Chunks.push_back(chunk);
}
} // namespace

std::vector<std::uint64_t> WorldChunkKeys(const TObj& obj, std::uint32_t firstQuad, std::uint32_t count,
                                          float chunkSize) {
    std::vector<std::uint64_t> keys;
    const std::uint32_t quads = static_cast<std::uint32_t>(obj.QuadTextures.size());
    if (std::uint64_t{quads} * 2 != obj.TriangleCount || std::uint64_t{firstQuad} + count > quads)
        return keys;
    keys.reserve(count);
    for (std::uint32_t q = firstQuad; q < firstQuad + count; ++q)
        keys.push_back(QuadKey(obj, q, chunkSize));
    return keys;
}

void MoveInWorldChunks(TObj& obj, std::uint32_t firstQuad, std::uint32_t count,
                       const std::vector<std::uint64_t>& keysBefore, float chunkSize) {
    const std::uint32_t quads = static_cast<std::uint32_t>(obj.QuadTextures.size());
    TWorldChunks& chunks = obj.Chunks;
    const std::uint64_t previous = chunks.Generation;
    if (!WorldChunksCurrent(obj) || std::uint64_t{quads} * 2 != obj.TriangleCount ||
        std::uint64_t{firstQuad} + count > quads || keysBefore.size() != count || !(chunkSize > 0)) {
        BuildWorldChunks(obj, chunkSize);
        return;
    }
    // Chunks hold the stored triangles' corner triples; with quads owning their four corners a
    // triple names its quad. Anything else cannot be followed back: group afresh.
    for (const TChunkRun& run : chunks.Runs) {
        const std::uint32_t vertex = chunks.Indices[3 * std::size_t{run.FirstTriangle}];
        if (vertex / 4 >= quads || obj.Triangles[2 * (vertex / 4)].First != vertex) {
            BuildWorldChunks(obj, chunkSize);
            return;
        }
    }
    std::vector<PlacedQuad> moved(count);
    bool keysKept = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t q = firstQuad + i;
        moved[i] = PlacedQuad{QuadKey(obj, q, chunkSize), obj.QuadTextures[q], q};
        keysKept = keysKept && moved[i].Key == keysBefore[i];
    }
    std::sort(moved.begin(), moved.end());

    // The keys the move touches, and the chunks that hold them now (chunks are sorted by key).
    std::vector<std::uint64_t> touched(keysBefore);
    for (const PlacedQuad& p : moved)
        touched.push_back(p.Key);
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    const std::uint32_t chunkCount = static_cast<std::uint32_t>(chunks.Chunks.size());
    const auto keyOf = [&](std::uint32_t c) { return ChunkKey(obj, c, firstQuad, keysBefore, chunkSize); };
    // The first chunk whose key is not below `key`.
    const auto lowerChunk = [&](std::uint64_t key) {
        std::uint32_t lo = 0, hi = chunkCount;
        while (lo < hi) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            if (keyOf(mid) < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    const auto chunkTriangles = [&](std::uint32_t c, std::uint32_t& first, std::uint32_t& end) {
        const TWorldChunk& chunk = chunks.Chunks[c];
        first = chunks.Runs[chunk.FirstRun].FirstTriangle;
        const TChunkRun& last = chunks.Runs[chunk.FirstRun + chunk.RunCount - 1];
        end = last.FirstTriangle + last.TriangleCount;
    };

    if (keysKept) {
        // Every quad stayed in its chunk: the grouping stands, only the boxes of those chunks move.
        for (std::uint64_t key : touched) {
            const std::uint32_t c = lowerChunk(key);
            if (c >= chunkCount) continue;
            TWorldChunk& chunk = chunks.Chunks[c];
            std::uint32_t first = 0, end = 0;
            chunkTriangles(c, first, end);
            chunk.BoxMin = chunk.BoxMax = obj.Vertices[chunks.Indices[3 * std::size_t{first}]];
            for (std::size_t i = 3 * std::size_t{first}; i < 3 * std::size_t{end}; ++i)
                Grow(chunk, obj.Vertices[chunks.Indices[i]]);
            if (key == NowhereKey) chunk.BoxMin = obj.BoxMin, chunk.BoxMax = obj.BoxMax;
        }
        chunks.Generation = NextGeneration.fetch_add(1);
        chunks.PatchedFrom = previous;
        chunks.PatchIndexFirst = chunks.PatchIndexCount = 0;
        return;
    }

    // The chunks from the first touched key to the last are grouped again; the triangles of that
    // stretch stay the same set (quads only move between touched keys), so the stretch keeps its
    // place and length in the indices, and every chunk before or after it stays as it is.
    const std::uint32_t from = lowerChunk(touched.front());
    std::uint32_t to = lowerChunk(touched.back());
    if (to < chunkCount && keyOf(to) == touched.back()) ++to; // one past the last chunk of the stretch
    std::uint32_t stretchFirst = 0, stretchEnd = 0;
    if (from < to) {
        std::uint32_t ignored = 0;
        chunkTriangles(from, stretchFirst, ignored);
        chunkTriangles(to - 1, ignored, stretchEnd);
    } else {
        // No chunk holds any touched key yet: the stretch is empty and sits before chunk `from`.
        std::uint32_t ignored = 0;
        if (from < chunkCount)
            chunkTriangles(from, stretchFirst, ignored);
        else
            stretchFirst = obj.TriangleCount;
        stretchEnd = stretchFirst;
    }

    TWorldChunks out;
    out.Chunks.assign(chunks.Chunks.begin(), chunks.Chunks.begin() + from);
    out.Runs.assign(chunks.Runs.begin(),
                    chunks.Runs.begin() +
                        (from < chunkCount ? chunks.Chunks[from].FirstRun : chunks.Runs.size()));
    std::vector<std::uint32_t> stretch;
    stretch.reserve(3 * std::size_t{stretchEnd - stretchFirst + 2 * count});
    std::uint32_t written = stretchFirst;
    std::size_t m = 0; // next moved quad
    std::size_t k = 0; // next touched key
    std::vector<PlacedQuad> placed;
    for (std::uint32_t c = from; c < to || k < touched.size();) {
        const std::uint64_t oldKey = c < to ? keyOf(c) : NowhereKey;
        const bool oldFirst = c < to && (k >= touched.size() || oldKey <= touched[k]);
        const std::uint64_t key = oldFirst ? oldKey : touched[k];
        const bool isTouched = k < touched.size() && touched[k] == key;
        if (!isTouched) {
            // A chunk between touched ones: its triangles and runs as they were, at their new place.
            const TWorldChunk& chunk = chunks.Chunks[c];
            std::uint32_t first = 0, end = 0;
            chunkTriangles(c, first, end);
            TWorldChunk copy = chunk;
            copy.FirstRun = static_cast<std::uint32_t>(out.Runs.size());
            for (std::uint32_t r = chunk.FirstRun; r < chunk.FirstRun + chunk.RunCount; ++r) {
                TChunkRun run = chunks.Runs[r];
                run.FirstTriangle = run.FirstTriangle - first + written;
                out.Runs.push_back(run);
            }
            stretch.insert(stretch.end(), chunks.Indices.begin() + 3 * std::size_t{first},
                           chunks.Indices.begin() + 3 * std::size_t{end});
            written += end - first;
            out.Chunks.push_back(copy);
            ++c;
            continue;
        }
        // A touched key: the quads its chunk kept, and the moved quads that now belong to it.
        placed.clear();
        if (oldFirst) {
            const TWorldChunk& chunk = chunks.Chunks[c];
            for (std::uint32_t r = chunk.FirstRun; r < chunk.FirstRun + chunk.RunCount; ++r) {
                const TChunkRun& run = chunks.Runs[r];
                for (std::uint32_t t = run.FirstTriangle; t < run.FirstTriangle + run.TriangleCount; t += 2) {
                    const std::uint32_t q = chunks.Indices[3 * std::size_t{t}] / 4;
                    if (q < firstQuad || q >= firstQuad + count)
                        placed.push_back(PlacedQuad{key, run.Texture, q});
                }
            }
            ++c;
        }
        while (m < moved.size() && moved[m].Key < key)
            ++m;
        for (; m < moved.size() && moved[m].Key == key; ++m)
            placed.push_back(moved[m]);
        std::sort(placed.begin(), placed.end());
        EmitOneChunk(obj, placed, out, stretch, written);
        ++k;
    }
    if (to < chunkCount) {
        const std::uint32_t runBase =
            static_cast<std::uint32_t>(out.Runs.size()) - chunks.Chunks[to].FirstRun;
        for (std::uint32_t c = to; c < chunkCount; ++c) {
            TWorldChunk chunk = chunks.Chunks[c];
            chunk.FirstRun += runBase;
            out.Chunks.push_back(chunk);
        }
        out.Runs.insert(out.Runs.end(), chunks.Runs.begin() + chunks.Chunks[to].FirstRun, chunks.Runs.end());
    }
    if (written != stretchEnd) { // cannot happen with a consistent grouping; never leave a torn one
        BuildWorldChunks(obj, chunkSize);
        return;
    }
    std::copy(stretch.begin(), stretch.end(), chunks.Indices.begin() + 3 * std::size_t{stretchFirst});
    chunks.Chunks = std::move(out.Chunks);
    chunks.Runs = std::move(out.Runs);
    chunks.Generation = NextGeneration.fetch_add(1);
    chunks.PatchedFrom = previous;
    chunks.PatchIndexFirst = 3 * stretchFirst;
    chunks.PatchIndexCount = 3 * (stretchEnd - stretchFirst);
}
