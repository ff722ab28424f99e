// Merging each drawing chunk's coplanar quads into rectangles, and closing their edges against
// the corners of the surfaces beside them.
#include "geometry/DrawSurfaces.h"

#include "common/LoadThreads.h"
#include "geometry/MeshStore.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <tuple>
#include <unordered_map>

namespace {
std::atomic<std::uint64_t> NextGeneration{1};

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec Of(const TVector3& v) {
    return {v.x, v.y, v.z};
}
Vec Sub(const Vec& a, const Vec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec Add(const Vec& a, const Vec& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec Scale(const Vec& v, double s) {
    return {v.x * s, v.y * s, v.z * s};
}
double Dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const Vec& v) {
    return std::sqrt(Dot(v, v));
}
TVector3 ToFloat(const Vec& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Quads whose geometry or mapping differ by less than this (relative) still merge: far below
// anything a picture shows, and well above the rounding of float corners.
constexpr double Tolerance = 1e-5;

// A corner's coordinates with the one along `axis` last: corners on one line along that axis sort
// together, in order along it.
std::tuple<float, float, float> AxisKey(const TVector3& v, int axis) {
    switch (axis) {
    case 0:
        return {v.y, v.z, v.x};
    case 1:
        return {v.x, v.z, v.y};
    default:
        return {v.x, v.y, v.z};
    }
}

// What a quad must share with its neighbours to merge with them: texture, plane, facing,
// mapping gradients and the fractional parts of the mapping's offsets, rounded; and a hash of it
// all, so sorting rarely compares the whole key.
struct GroupKey {
    // Left unset until AsMergeQuad fills them: a chunk makes one per quad.
    std::uint64_t Hash;
    std::int32_t Texture;
    std::int64_t Values[13];
    bool operator<(const GroupKey& o) const {
        if (Hash != o.Hash) return Hash < o.Hash;
        if (Texture != o.Texture) return Texture < o.Texture;
        return std::lexicographical_compare(std::begin(Values), std::end(Values), std::begin(o.Values),
                                            std::end(o.Values));
    }
    bool operator==(const GroupKey& o) const {
        return Hash == o.Hash && Texture == o.Texture &&
               std::equal(std::begin(Values), std::end(Values), std::begin(o.Values));
    }
};

// One quad, or a rectangle of merged quads, on its group's axes A and B (the directions of the
// u and v gradients): [A0, A1] x [B0, B1], with its corners in space. Its quads are a chain
// through MergeQuad::Next, from Head to Tail.
struct Rect {
    double A0, A1, B0, B1;
    TVector3 C00, C10, C01, C11; // at (A0, B0), (A1, B0), (A0, B1), (A1, B1)
    std::uint32_t Head, Tail, Count;
};

struct MergeQuad {
    GroupKey Key;
    Vec Normal, UGradient, VGradient;
    double Distance, UOffset, VOffset;
    Rect Area;
    std::uint32_t Quad, Pair; // the object quad, and its first triangle in the chunk's order
    std::uint32_t Next;       // the next quad of its rectangle's chain
};

// Rounds for a group key: values equal up to Tolerance-sized noise share a key (a value near a
// rounding boundary may land apart from its twin: then the two just do not merge).
std::int64_t Quantise(double v) {
    return static_cast<std::int64_t>(std::floor(v * 1e4 + 0.5));
}

// The four corners of quad q as stored (triangles (p1, p2, p3) and (p1, p3, p4), quads owning
// four vertices each, as AddQuad stores them); false for any other layout.
bool QuadCorners(const TObj& obj, std::uint32_t q, std::uint32_t corner[4]) {
    if (2 * std::size_t{q} + 1 >= obj.Triangles.size()) return false;
    const TTriangle& a = obj.Triangles[2 * q];
    const TTriangle& b = obj.Triangles[2 * q + 1];
    if (a.First != b.First || a.Third != b.Second) return false;
    corner[0] = a.First, corner[1] = a.Second, corner[2] = a.Third, corner[3] = b.Third;
    for (int i = 0; i < 4; ++i)
        if (corner[i] >= obj.Vertices.size() || corner[i] >= obj.TexCoords.size()) return false;
    return true;
}

// Quad q as something that can merge: a finite rectangle whose texture runs along its edges.
bool AsMergeQuad(const TObj& obj, std::uint32_t q, std::int32_t texture, MergeQuad& out) {
    std::uint32_t c[4];
    if (!QuadCorners(obj, q, c)) return false;
    const Vec p1 = Of(obj.Vertices[c[0]]), p2 = Of(obj.Vertices[c[1]]), p3 = Of(obj.Vertices[c[2]]),
              p4 = Of(obj.Vertices[c[3]]);
    for (const Vec& p : {p1, p2, p3, p4})
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    const TTexCoord t1 = obj.TexCoords[c[0]], t2 = obj.TexCoords[c[1]], t3 = obj.TexCoords[c[2]],
                    t4 = obj.TexCoords[c[3]];
    const Vec e1 = Sub(p3, p2), e2 = Sub(p1, p2);
    const double l1 = Length(e1), l2 = Length(e2);
    if (!(l1 > 0) || !(l2 > 0)) return false;
    const double scale = l1 + l2;
    if (std::fabs(Dot(e1, e2)) > Tolerance * l1 * l2) return false;
    if (Length(Sub(p4, Add(p1, e1))) > Tolerance * scale) return false;
    // The texture: affine over the rectangle, and running along its edges.
    const double du1 = double{t3.U} - t2.U, dv1 = double{t3.V} - t2.V; // along e1
    const double du2 = double{t1.U} - t2.U, dv2 = double{t1.V} - t2.V; // along e2
    if (std::fabs(double{t4.U} - (t2.U + du1 + du2)) > Tolerance * (1 + std::fabs(t4.U)) ||
        std::fabs(double{t4.V} - (t2.V + dv1 + dv2)) > Tolerance * (1 + std::fabs(t4.V)))
        return false;
    const bool uAlongE1 = du2 == 0 && dv1 == 0 && du1 != 0 && dv2 != 0;
    const bool uAlongE2 = du1 == 0 && dv2 == 0 && du2 != 0 && dv1 != 0;
    if (!uAlongE1 && !uAlongE2) return false;
    out.UGradient = Add(Scale(e1, du1 / (l1 * l1)), Scale(e2, du2 / (l2 * l2)));
    out.VGradient = Add(Scale(e1, dv1 / (l1 * l1)), Scale(e2, dv2 / (l2 * l2)));
    // The front side, as the store's planes have it (TriangleNormal): corners run clockwise
    // seen from there, so the normal is against the turn of p1, p2, p3.
    out.Normal = Scale(Cross(e1, e2), -1 / (l1 * l2));
    out.Distance = Dot(out.Normal, p2);
    out.UOffset = t2.U - Dot(p2, out.UGradient);
    out.VOffset = t2.V - Dot(p2, out.VGradient);
    const auto fraction = [](double v) {
        const std::int64_t f = Quantise(v - std::floor(v));
        return f == 10000 ? 0 : f;
    };
    GroupKey& key = out.Key;
    key.Texture = texture;
    const double values[] = {out.Normal.x,    out.Normal.y,    out.Normal.z,    out.Distance,
                             out.UGradient.x, out.UGradient.y, out.UGradient.z, out.VGradient.x,
                             out.VGradient.y, out.VGradient.z};
    for (int i = 0; i < 10; ++i)
        key.Values[i] = Quantise(values[i]);
    key.Values[10] = fraction(out.UOffset);
    key.Values[11] = fraction(out.VOffset);
    key.Values[12] = 0;
    std::uint64_t h = static_cast<std::uint32_t>(texture) * 0x9E3779B97F4A7C15ull;
    for (const std::int64_t v : key.Values) {
        h ^= static_cast<std::uint64_t>(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    }
    key.Hash = h;
    // The rectangle on the axes of the gradients, which run along its edges.
    const Vec a = uAlongE1 ? Scale(e1, (du1 > 0 ? 1 : -1) / l1) : Scale(e2, (du2 > 0 ? 1 : -1) / l2);
    const Vec b = uAlongE1 ? Scale(e2, (dv2 > 0 ? 1 : -1) / l2) : Scale(e1, (dv1 > 0 ? 1 : -1) / l1);
    Rect& r = out.Area;
    const TVector3 corners[4] = {obj.Vertices[c[0]], obj.Vertices[c[1]], obj.Vertices[c[2]],
                                 obj.Vertices[c[3]]};
    double ca[4], cb[4];
    for (int i = 0; i < 4; ++i)
        ca[i] = Dot(Of(corners[i]), a), cb[i] = Dot(Of(corners[i]), b);
    r.A0 = *std::min_element(ca, ca + 4), r.A1 = *std::max_element(ca, ca + 4);
    r.B0 = *std::min_element(cb, cb + 4), r.B1 = *std::max_element(cb, cb + 4);
    // Each corner is at one end of each axis; which one, by its nearer end.
    for (int i = 0; i < 4; ++i) {
        const bool highA = ca[i] - r.A0 > r.A1 - ca[i], highB = cb[i] - r.B0 > r.B1 - cb[i];
        (highA ? (highB ? r.C11 : r.C10) : (highB ? r.C01 : r.C00)) = corners[i];
    }
    out.Quad = q;
    return true;
}

// Merges rectangles of one group that share a whole edge: first into strips along A, then
// strips of equal span into rectangles along B. Only exactly equal edges join, so the union of
// a merged rectangle's quads is exactly the rectangle. Chains are joined through `quads`.
void MergeGroup(std::vector<Rect>& rects, std::vector<MergeQuad>& quads) {
    const auto chain = [&quads](Rect& x, const Rect& y) {
        quads[x.Tail].Next = y.Head;
        x.Tail = y.Tail;
        x.Count += y.Count;
    };
    const auto join = [](std::vector<Rect>& items, auto order, auto adjacent, auto absorb) {
        std::sort(items.begin(), items.end(), order);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (kept != 0 && adjacent(items[kept - 1], items[i]))
                absorb(items[kept - 1], items[i]);
            else
                items[kept++] = items[i];
        }
        items.resize(kept);
    };
    join(
        rects,
        [](const Rect& x, const Rect& y) {
            return std::tie(x.B0, x.B1, x.A0, x.Head) < std::tie(y.B0, y.B1, y.A0, y.Head);
        },
        [](const Rect& x, const Rect& y) { return x.B0 == y.B0 && x.B1 == y.B1 && x.A1 == y.A0; },
        [&](Rect& x, const Rect& y) {
            x.A1 = y.A1, x.C10 = y.C10, x.C11 = y.C11;
            chain(x, y);
        });
    join(
        rects,
        [](const Rect& x, const Rect& y) {
            return std::tie(x.A0, x.A1, x.B0, x.Head) < std::tie(y.A0, y.A1, y.B0, y.Head);
        },
        [](const Rect& x, const Rect& y) { return x.A0 == y.A0 && x.A1 == y.A1 && x.B1 == y.B0; },
        [&](Rect& x, const Rect& y) {
            x.B1 = y.B1, x.C01 = y.C01, x.C11 = y.C11;
            chain(x, y);
        });
}

// Does every triangle pair of chunk c run (p1, p2, p3), (p1, p3, p4), as AddQuad stores quads?
bool PairsAreQuads(const TObj& obj, std::size_t c) {
    const TWorldChunks& chunks = obj.Chunks;
    const TWorldChunk& chunk = chunks.Chunks[c];
    const std::vector<std::uint32_t>& idx = chunks.Indices;
    for (std::uint32_t r = chunk.FirstRun; r < chunk.FirstRun + chunk.RunCount; ++r) {
        const TChunkRun& run = chunks.Runs[r];
        if (run.FirstTriangle % 2 != 0 || run.TriangleCount % 2 != 0) return false;
        for (std::size_t i = 3 * std::size_t{run.FirstTriangle};
             i < 3 * std::size_t{run.FirstTriangle + run.TriangleCount}; i += 6)
            if (idx[i] != idx[i + 3] || idx[i + 2] != idx[i + 4]) return false;
    }
    return true;
}

TTexCoord MapAt(const TSurfaceMapping& m, const TVector3& p) {
    return {static_cast<float>(Dot(Of(p), Of(m.UGradient)) + m.UOffset),
            static_cast<float>(Dot(Of(p), Of(m.VGradient)) + m.VOffset)};
}

// The surfaces of drawing chunk c, without their drawn geometry: merged rectangles, and quads
// that merge with nothing as stored.
void MakeSurfaces(const TObj& obj, std::size_t c, TSurfaceChunk& out) {
    const TWorldChunks& chunks = obj.Chunks;
    const TWorldChunk& chunk = chunks.Chunks[c];
    out = TSurfaceChunk{};
    out.Key = chunk.Key;
    // A surface made, with its quads: a chain through `quads` (Count of them from Head), or the
    // one quad drawn as stored.
    struct Made {
        TDrawSurface Surface;
        std::uint32_t FirstQuad; // the lowest of its quads, for the order within a texture
        std::uint32_t Head, Count;
        std::uint32_t StoredQuad; // a surface of one quad: that quad (or none)
    };
    constexpr std::uint32_t None = ~std::uint32_t{0};
    std::vector<Made> made;
    std::vector<MergeQuad> quads;
    {
        std::size_t count = 0;
        for (std::uint32_t r = chunk.FirstRun; r < chunk.FirstRun + chunk.RunCount; ++r)
            count += chunks.Runs[r].TriangleCount / 2;
        quads.reserve(count);
        made.reserve(count);
    }
    // A quad as stored: its pair of triangles starting at chunk triangle t.
    const auto asStored = [&](std::uint32_t t, std::int32_t texture) {
        const std::uint32_t* idx = &chunks.Indices[3 * std::size_t{t}];
        Made m{};
        TDrawSurface& s = m.Surface;
        s.Texture = texture;
        const std::uint32_t corner[4] = {idx[0], idx[1], idx[2], idx[5]};
        for (int i = 0; i < 4; ++i) {
            s.Corners[i] = obj.Vertices[corner[i]];
            s.TexCoords[i] = obj.TexCoords[corner[i]];
        }
        const Vec n = Cross(Sub(Of(s.Corners[2]), Of(s.Corners[1])), Sub(Of(s.Corners[0]), Of(s.Corners[1])));
        const double l = Length(n);
        s.Normal = l > 0 ? ToFloat(Scale(n, -1 / l)) : TVector3{};
        s.Distance = static_cast<float>(Dot(Of(s.Normal), Of(s.Corners[1])));
        const std::uint32_t q = idx[0] / 4;
        const bool named = q < obj.QuadTextures.size() && obj.Triangles[2 * q].First == idx[0];
        m.StoredQuad = named ? q : None;
        m.FirstQuad = m.StoredQuad;
        m.Count = named ? 1 : 0;
        made.push_back(m);
    };
    for (std::uint32_t r = chunk.FirstRun; r < chunk.FirstRun + chunk.RunCount; ++r) {
        const TChunkRun& run = chunks.Runs[r];
        for (std::uint32_t t = run.FirstTriangle; t < run.FirstTriangle + run.TriangleCount; t += 2) {
            const std::uint32_t first = chunks.Indices[3 * std::size_t{t}];
            // Quads own their corners, so a pair's first corner names its quad.
            const std::uint32_t q = first / 4;
            MergeQuad m;
            if (chunk.Key != ~std::uint64_t{0} && q < obj.QuadTextures.size() &&
                obj.Triangles[2 * q].First == first && AsMergeQuad(obj, q, run.Texture, m)) {
                m.Pair = t;
                m.Next = None;
                const std::uint32_t self = static_cast<std::uint32_t>(quads.size());
                m.Area.Head = m.Area.Tail = self;
                m.Area.Count = 1;
                quads.push_back(m);
            } else {
                asStored(t, run.Texture);
            }
        }
    }
    // Groups numbered as they are met, then the quads placed group by
    // group in the chunk's order, so the result is the same however the chunk was reached.
    std::vector<std::uint32_t> groupOf(quads.size()), firstOfGroup;
    // Groups found by their key's hash in an open-addressed table, at most half full.
    std::size_t slots = 16;
    while (slots < 2 * quads.size())
        slots *= 2;
    std::vector<std::uint32_t> table(slots, None);
    for (std::uint32_t i = 0; i < quads.size(); ++i) {
        std::size_t slot = static_cast<std::size_t>(quads[i].Key.Hash) & (slots - 1);
        while (table[slot] != None && !(quads[firstOfGroup[table[slot]]].Key == quads[i].Key))
            slot = (slot + 1) & (slots - 1);
        if (table[slot] == None) {
            table[slot] = static_cast<std::uint32_t>(firstOfGroup.size());
            firstOfGroup.push_back(i);
        }
        groupOf[i] = table[slot];
    }
    std::vector<std::uint32_t> start(firstOfGroup.size() + 1, 0);
    for (const std::uint32_t g : groupOf)
        ++start[g + 1];
    for (std::size_t g = 1; g < start.size(); ++g)
        start[g] += start[g - 1];
    std::vector<std::uint32_t> order(quads.size());
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::uint32_t i = 0; i < quads.size(); ++i)
            order[next[groupOf[i]]++] = i;
    }
    std::vector<Rect> rects;
    for (std::size_t g = 0; g + 1 < start.size(); ++g) {
        const std::size_t i = start[g], end = start[g + 1];
        const MergeQuad& first = quads[order[i]];
        rects.clear();
        for (std::size_t k = i; k < end; ++k)
            rects.push_back(quads[order[k]].Area);
        MergeGroup(rects, quads);
        for (const Rect& r : rects) {
            if (r.Count == 1) {
                asStored(quads[r.Head].Pair, first.Key.Texture);
                continue;
            }
            Made m{};
            TDrawSurface& s = m.Surface;
            s.Texture = first.Key.Texture;
            s.Normal = ToFloat(first.Normal);
            s.Distance = static_cast<float>(first.Distance);
            // Whole-number shifts between the quads' offsets vanish in the repeat; the first
            // quad's offset keeps the coordinates near zero.
            s.Mapping = {ToFloat(first.UGradient), ToFloat(first.VGradient), first.UOffset, first.VOffset};
            // Around the outline, turning the way the quads' own corners turn.
            const bool turnsWithAxes = Dot(Cross(first.UGradient, first.VGradient), first.Normal) < 0;
            const TVector3 ring[4] = {r.C00, r.C10, r.C11, r.C01};
            for (int k = 0; k < 4; ++k) {
                s.Corners[k] = ring[turnsWithAxes ? k : (4 - k) % 4];
                s.TexCoords[k] = MapAt(s.Mapping, s.Corners[k]);
            }
            m.Head = r.Head;
            m.Count = r.Count;
            m.StoredQuad = None;
            m.FirstQuad = None;
            for (std::uint32_t k = r.Head; k != None; k = quads[k].Next)
                m.FirstQuad = std::min(m.FirstQuad, quads[k].Quad);
            made.push_back(m);
        }
    }
    // Drawn in runs of one texture, each run in a fixed order: by first quad.
    std::vector<std::uint32_t> drawOrder(made.size());
    for (std::uint32_t i = 0; i < drawOrder.size(); ++i)
        drawOrder[i] = i;
    std::sort(drawOrder.begin(), drawOrder.end(), [&made](std::uint32_t a, std::uint32_t b) {
        return std::tie(made[a].Surface.Texture, made[a].FirstQuad, a) <
               std::tie(made[b].Surface.Texture, made[b].FirstQuad, b);
    });
    out.Surfaces.reserve(made.size());
    out.Quads.reserve(quads.size() + made.size());
    for (const std::uint32_t i : drawOrder) {
        Made& m = made[i];
        m.Surface.FirstQuad = static_cast<std::uint32_t>(out.Quads.size());
        m.Surface.QuadCount = m.Count;
        if (m.StoredQuad != None) {
            out.Quads.push_back(m.StoredQuad);
        } else {
            for (std::uint32_t k = m.Head; k != None; k = quads[k].Next)
                out.Quads.push_back(quads[k].Quad);
            std::sort(out.Quads.begin() + m.Surface.FirstQuad, out.Quads.end());
        }
        out.Surfaces.push_back(m.Surface);
    }
}

// Every corner of a chunk's surfaces, sorted three ways for the searches along each axis: made
// only for chunks beside a merged surface, whose edges look for them.
void IndexCorners(TSurfaceChunk& chunk) {
    std::vector<TVector3> corners;
    corners.reserve(4 * chunk.Surfaces.size());
    for (const TDrawSurface& s : chunk.Surfaces)
        corners.insert(corners.end(), std::begin(s.Corners), std::end(s.Corners));
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<TVector3>& sorted = chunk.CornersAlong[axis];
        sorted = corners;
        std::sort(sorted.begin(), sorted.end(), [axis](const TVector3& a, const TVector3& b) {
            return AxisKey(a, axis) < AxisKey(b, axis);
        });
        sorted.erase(std::unique(sorted.begin(), sorted.end(),
                                 [](const TVector3& a, const TVector3& b) {
                                     return a.x == b.x && a.y == b.y && a.z == b.z;
                                 }),
                     sorted.end());
    }
    chunk.CornersIndexed = true;
}

bool HasMerged(const TSurfaceChunk& chunk) {
    for (const TDrawSurface& s : chunk.Surfaces)
        if (s.QuadCount >= 2) return true;
    return false;
}

// The corners of the `near` chunks strictly inside edge (a, b), ordered from a to b.
std::vector<TVector3> PointsOnEdge(const std::vector<const TSurfaceChunk*>& near, const TVector3& a,
                                   const TVector3& b) {
    std::vector<std::pair<double, TVector3>> found;
    int axis = -1;
    if (a.y == b.y && a.z == b.z)
        axis = 0;
    else if (a.x == b.x && a.z == b.z)
        axis = 1;
    else if (a.x == b.x && a.y == b.y)
        axis = 2;
    if (axis >= 0) {
        // Along an axis: the corners with the edge's other two coordinates, between its ends.
        const float fa = (&a.x)[axis], fb = (&b.x)[axis];
        const float lo = std::min(fa, fb), hi = std::max(fa, fb);
        TVector3 from = a, to = a;
        (&from.x)[axis] = lo;
        (&to.x)[axis] = hi;
        const auto key = AxisKey(from, axis), last = AxisKey(to, axis);
        for (const TSurfaceChunk* chunk : near) {
            const std::vector<TVector3>& corners = chunk->CornersAlong[axis];
            auto it =
                std::upper_bound(corners.begin(), corners.end(), key,
                                 [axis](const auto& k, const TVector3& p) { return k < AxisKey(p, axis); });
            for (; it != corners.end() && AxisKey(*it, axis) < last; ++it)
                found.emplace_back(std::fabs(double{(&it->x)[axis]} - fa), *it);
        }
    } else {
        // Any other direction: every corner near the line, strictly between the ends.
        const Vec va = Of(a), d = Sub(Of(b), va);
        const double length = Length(d);
        for (const TSurfaceChunk* chunk : near)
            for (const TVector3& p : chunk->CornersAlong[0]) {
                const Vec ap = Sub(Of(p), va);
                const double t = Dot(ap, d) / (length * length);
                if (!(t > 0 && t < 1)) continue;
                if (Length(Sub(ap, Scale(d, t))) > Tolerance * length) continue;
                if (t * length <= Tolerance * length || (1 - t) * length <= Tolerance * length) continue;
                found.emplace_back(t * length, p);
            }
    }
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<TVector3> points;
    for (const auto& f : found)
        if (points.empty() || points.back().x != f.second.x || points.back().y != f.second.y ||
            points.back().z != f.second.z)
            points.push_back(f.second);
    return points;
}

// The drawn geometry of chunk `chunk`, its merged edges closed against the corners of `near`
// (itself and the chunks whose boxes touch its box).
void MakeGeometry(TSurfaceChunk& chunk, const std::vector<const TSurfaceChunk*>& near) {
    chunk.Vertices.clear();
    chunk.TexCoords.clear();
    chunk.Indices.clear();
    chunk.Runs.clear();
    // Baked light belongs to the geometry it was attached to.
    chunk.LitFor = 0;
    chunk.SurfaceKeys.clear();
    chunk.LightCoords.clear();
    chunk.LitIndices.clear();
    chunk.LitRuns.clear();
    chunk.LitPages.clear();
    std::uint32_t triangles = 0;
    for (TDrawSurface& s : chunk.Surfaces) {
        s.FirstVertex = static_cast<std::uint32_t>(chunk.Vertices.size());
        s.FirstTriangle = triangles;
        if (chunk.Runs.empty() || chunk.Runs.back().Texture != s.Texture)
            chunk.Runs.push_back(TChunkRun{s.Texture, triangles, 0});
        const std::uint32_t base = static_cast<std::uint32_t>(chunk.Vertices.size());
        const auto vertex = [&](const TVector3& p, const TTexCoord& t) {
            chunk.Vertices.push_back(p);
            chunk.TexCoords.push_back(t);
        };
        std::vector<TVector3> ring;
        std::size_t cornerAt[4] = {0, 0, 0, 0}; // where each corner is in the ring
        if (s.QuadCount >= 2) {
            for (int k = 0; k < 4; ++k) {
                cornerAt[k] = ring.size();
                ring.push_back(s.Corners[k]);
                const std::vector<TVector3> on = PointsOnEdge(near, s.Corners[k], s.Corners[(k + 1) % 4]);
                ring.insert(ring.end(), on.begin(), on.end());
            }
        }
        if (ring.size() > 4) {
            // Every point of the outline is a vertex, so none is left in the middle of an edge.
            for (const TVector3& p : ring)
                vertex(p, MapAt(s.Mapping, p));
            const std::uint32_t n = static_cast<std::uint32_t>(ring.size());
            // A fan from a corner whose two edges hold no point (n - 2 triangles, none thin to
            // nothing); when every corner has one, a fan about the centre (n triangles).
            int apex = -1;
            for (int k = 0; k < 4 && apex < 0; ++k) {
                const std::size_t next = k == 3 ? n : cornerAt[k + 1];
                const std::size_t previous = cornerAt[(k + 3) % 4];
                const std::size_t previousEnd = k == 0 ? n : cornerAt[k];
                if (next == cornerAt[k] + 1 && previousEnd == previous + 1) apex = k;
            }
            if (apex >= 0) {
                const std::uint32_t a = static_cast<std::uint32_t>(cornerAt[apex]);
                for (std::uint32_t i = 1; i + 1 < n; ++i)
                    chunk.Indices.insert(chunk.Indices.end(),
                                         {base + a, base + (a + i) % n, base + (a + i + 1) % n});
                triangles += n - 2;
                chunk.Runs.back().TriangleCount += n - 2;
            } else {
                TVector3 centre{};
                for (const TVector3& c : s.Corners)
                    centre = VectorAdd(centre, VectorScale(c, 0.25f));
                vertex(centre, MapAt(s.Mapping, centre));
                for (std::uint32_t i = 0; i < n; ++i)
                    chunk.Indices.insert(chunk.Indices.end(), {base + n, base + i, base + (i + 1) % n});
                triangles += n;
                chunk.Runs.back().TriangleCount += n;
            }
        } else {
            for (int k = 0; k < 4; ++k)
                vertex(s.Corners[k], s.TexCoords[k]);
            chunk.Indices.insert(chunk.Indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            triangles += 2;
            chunk.Runs.back().TriangleCount += 2;
        }
        s.VertexCount = static_cast<std::uint32_t>(chunk.Vertices.size()) - s.FirstVertex;
        s.TriangleCount = triangles - s.FirstTriangle;
    }
}

// Which chunks' boxes touch which: for each chunk, itself and its neighbours, by a sweep along x.
std::vector<std::vector<std::uint32_t>> Neighbours(const TWorldChunks& chunks,
                                                   const std::vector<bool>* only) {
    const std::uint32_t n = static_cast<std::uint32_t>(chunks.Chunks.size());
    std::vector<std::uint32_t> byX(n);
    for (std::uint32_t i = 0; i < n; ++i)
        byX[i] = i;
    std::sort(byX.begin(), byX.end(), [&](std::uint32_t a, std::uint32_t b) {
        return chunks.Chunks[a].BoxMin.x < chunks.Chunks[b].BoxMin.x;
    });
    std::vector<std::vector<std::uint32_t>> out(n);
    const auto slack = [](float v) { return 1e-4 * (1 + std::fabs(v)); };
    const auto touch = [&](const TWorldChunk& a, const TWorldChunk& b) {
        for (int k = 0; k < 3; ++k) {
            const float amin = (&a.BoxMin.x)[k], amax = (&a.BoxMax.x)[k];
            const float bmin = (&b.BoxMin.x)[k], bmax = (&b.BoxMax.x)[k];
            if (!(bmin <= amax + slack(amax) && amin <= bmax + slack(bmax))) return false;
        }
        return true;
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        const TWorldChunk& a = chunks.Chunks[byX[i]];
        for (std::uint32_t j = i; j < n; ++j) {
            const TWorldChunk& b = chunks.Chunks[byX[j]];
            if (b.BoxMin.x > a.BoxMax.x + slack(a.BoxMax.x)) break;
            if (j != i && !touch(a, b)) continue;
            if (!only || (*only)[byX[i]]) out[byX[i]].push_back(byX[j]);
            if (j != i && (!only || (*only)[byX[j]])) out[byX[j]].push_back(byX[i]);
        }
    }
    return out;
}

void Finish(TObj& obj) {
    TDrawSurfaces& s = obj.Surfaces;
    s.TriangleCount = 0;
    for (const TSurfaceChunk& chunk : s.Chunks)
        s.TriangleCount += chunk.Indices.size() / 3;
    s.ChunksGeneration = obj.Chunks.Generation;
    s.Generation = NextGeneration.fetch_add(1);
    s.LightGeneration = s.Generation;
}

// Calls job(i) for every i below count: on two load threads, or on this one alone.
void Each(std::size_t count, const std::function<std::size_t(std::size_t)>& weight,
          const std::function<void(std::size_t)>& job, bool oneThread) {
    if (!oneThread) {
        ForEachSplit(count, weight, job);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        job(i);
}

// Geometry for the chunks marked in `redo`, each closed against its neighbours.
void MakeGeometryOf(TObj& obj, const std::vector<bool>& redo, bool oneThread) {
    const std::vector<std::vector<std::uint32_t>> near = Neighbours(obj.Chunks, &redo);
    std::vector<TSurfaceChunk>& chunks = obj.Surfaces.Chunks;
    std::vector<std::uint32_t> todo, index;
    std::vector<bool> wanted(redo.size(), false);
    for (std::uint32_t c = 0; c < redo.size(); ++c) {
        if (!redo[c]) continue;
        todo.push_back(c);
        if (!HasMerged(chunks[c])) continue;
        for (const std::uint32_t other : near[c])
            if (!chunks[other].CornersIndexed && !wanted[other]) {
                wanted[other] = true;
                index.push_back(other);
            }
    }
    Each(
        index.size(), [&](std::size_t i) { return chunks[index[i]].Surfaces.size() + 1; },
        [&](std::size_t i) { IndexCorners(chunks[index[i]]); }, oneThread);
    Each(
        todo.size(), [&](std::size_t i) { return chunks[todo[i]].Surfaces.size() + 1; },
        [&](std::size_t i) {
            std::vector<const TSurfaceChunk*> around;
            for (const std::uint32_t other : near[todo[i]])
                around.push_back(&chunks[other]);
            MakeGeometry(chunks[todo[i]], around);
        },
        oneThread);
}
} // namespace

void BuildDrawSurfaces(TObj& obj, bool oneThread) {
    obj.Surfaces = TDrawSurfaces{};
    if (!WorldChunksCurrent(obj)) return;
    const std::size_t n = obj.Chunks.Chunks.size();
    for (std::size_t c = 0; c < n; ++c)
        if (!PairsAreQuads(obj, c)) return;
    obj.Surfaces.Chunks.resize(n);
    Each(
        n,
        [&](std::size_t c) {
            const TWorldChunk& chunk = obj.Chunks.Chunks[c];
            std::size_t triangles = 0;
            for (std::uint32_t r = chunk.FirstRun; r < chunk.FirstRun + chunk.RunCount; ++r)
                triangles += obj.Chunks.Runs[r].TriangleCount;
            return triangles + 1;
        },
        [&](std::size_t c) { MakeSurfaces(obj, c, obj.Surfaces.Chunks[c]); }, oneThread);
    MakeGeometryOf(obj, std::vector<bool>(n, true), oneThread);
    Finish(obj);
}

void NoteSurfaceLightChanged(TDrawSurfaces& surfaces) {
    surfaces.LightGeneration = NextGeneration.fetch_add(1);
}

bool DrawSurfacesCurrent(const TObj& obj) {
    return WorldChunksCurrent(obj) && obj.Surfaces.ChunksGeneration == obj.Chunks.Generation &&
           obj.Surfaces.Chunks.size() == obj.Chunks.Chunks.size();
}

void UpdateDrawSurfaces(TObj& obj, const std::vector<std::uint64_t>& touchedKeys) {
    TDrawSurfaces& surfaces = obj.Surfaces;
    if (surfaces.ChunksGeneration == 0 || !WorldChunksCurrent(obj)) {
        BuildDrawSurfaces(obj);
        return;
    }
    // The surfaces kept, by key; the chunks' new order decides theirs.
    std::unordered_map<std::uint64_t, TSurfaceChunk> kept;
    kept.reserve(surfaces.Chunks.size());
    for (TSurfaceChunk& chunk : surfaces.Chunks)
        kept.emplace(chunk.Key, std::move(chunk));
    std::vector<std::uint64_t> touched(touchedKeys);
    std::sort(touched.begin(), touched.end());
    const std::size_t n = obj.Chunks.Chunks.size();
    surfaces.Chunks.assign(n, TSurfaceChunk{});
    std::vector<bool> remade(n, false);
    for (std::size_t c = 0; c < n; ++c) {
        const std::uint64_t key = obj.Chunks.Chunks[c].Key;
        const auto it = kept.find(key);
        if (it == kept.end() || std::binary_search(touched.begin(), touched.end(), key)) {
            if (!PairsAreQuads(obj, c)) {
                BuildDrawSurfaces(obj);
                return;
            }
            MakeSurfaces(obj, c, surfaces.Chunks[c]);
            remade[c] = true;
        } else {
            surfaces.Chunks[c] = std::move(it->second);
        }
    }
    // New corners may lie on the edges of the chunks beside the remade ones.
    std::vector<bool> redo(remade);
    const std::vector<std::vector<std::uint32_t>> near = Neighbours(obj.Chunks, &remade);
    for (std::size_t c = 0; c < n; ++c)
        for (const std::uint32_t other : near[c])
            redo[other] = true;
    MakeGeometryOf(obj, redo, false);
    Finish(obj);
}
