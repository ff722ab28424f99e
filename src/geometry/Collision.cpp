// Sphere-versus-mesh collision: the per-triangle test, the plain scan, and the same scan over
// the triangles the collision grid offers.
#include "geometry/Collision.h"

#include <cmath>

namespace {
// How far from a triangle's box a sphere centre can be and still touch the triangle: straight
// above an edge contact (R / 2 away in the plane, under R off it) that is sqrt(1.25) R; 1.25 R
// leaves room for rounding, and the second term covers rounding with the size of coordinates.
float TouchReach(const TVector3& l, float R) {
    const float magnitude = std::fmax(std::fabs(l.x), std::fmax(std::fabs(l.y), std::fabs(l.z)));
    return 1.25f * R + 1e-4f * (1 + magnitude);
}

bool ObjectInReach(const TObj& obj, const TVector3& l, float R) {
    // Written as "within" so a NaN distance skips the object.
    return Distance(obj.Centre, l) <= obj.Radius + R;
}

// One triangle of the scan. Returns true when it touches; `push` is where the centre must move.
bool TestTriangle(const TObj& obj, std::uint32_t j, const TVector3& l, float R, TVector3& push) {
    const TPlane& plane = obj.Planes[j];
    // Only collide with a triangle when the centre is in front of it.
    const float s = PlanePointDistance(plane, l);
    if (!(s > 0)) return false;
    const float t = PlaneDistance(plane, l);
    // A sphere exactly R in front does not touch.
    if (!(t < R)) return false;
    push = VectorScale(plane.Normal, R - t);
    const TVector3 q = VectorSub(l, VectorScale(plane.Normal, t));
    const TTriangle& tri = obj.Triangles[j];
    return SphereTouchesTriangle(obj.Vertices[tri.First], obj.Vertices[tri.Second], obj.Vertices[tri.Third],
                                 q, R);
}

bool UsesGrid(const TObj& obj) {
    return obj.Grid.TriangleCount != 0 && obj.Grid.TriangleCount == obj.TriangleCount;
}

// Slides through triangles first .. TriangleCount - 1 of one object in order.
bool SlideScanFrom(const TObj& obj, std::uint32_t first, TVector3& position, const TVector3& offset,
                   float R) {
    bool pushed = false;
    for (std::uint32_t j = first; j < obj.TriangleCount; ++j) {
        TVector3 push;
        if (TestTriangle(obj, j, VectorSub(position, offset), R, push)) {
            position = VectorAdd(position, push);
            pushed = true;
        }
    }
    return pushed;
}

bool ContactScanFrom(const TObj& obj, std::uint32_t first, const TVector3& l, float R) {
    for (std::uint32_t j = first; j < obj.TriangleCount; ++j) {
        TVector3 push;
        if (TestTriangle(obj, j, l, R, push)) return true;
    }
    return false;
}

bool SlideIndexed(const TObj& obj, TVector3& position, const TVector3& offset, float R) {
    std::uint32_t candidates[GridQueryCapacity];
    bool pushed = false;
    std::uint32_t next = 0; // every triangle below this has been visited at the right position
    for (;;) {
        const TVector3 l = VectorSub(position, offset);
        const std::int64_t count =
            QueryCollisionGrid(obj.Grid, obj.Vertices, obj.Triangles, l, TouchReach(l, R), next, candidates);
        if (count < 0) return SlideScanFrom(obj, next, position, offset, R) || pushed;
        // Triangles left out cannot touch at this position, so skipping them changes nothing
        // until a push moves the centre; then the grid is asked again from there on.
        bool moved = false;
        for (std::int64_t c = 0; c < count && !moved; ++c) {
            const std::uint32_t j = candidates[c];
            TVector3 push;
            if (TestTriangle(obj, j, VectorSub(position, offset), R, push)) {
                position = VectorAdd(position, push);
                pushed = moved = true;
                next = j + 1;
            }
        }
        if (!moved) return pushed;
    }
}

bool ContactIndexed(const TObj& obj, const TVector3& l, float R) {
    std::uint32_t candidates[GridQueryCapacity];
    const std::int64_t count =
        QueryCollisionGrid(obj.Grid, obj.Vertices, obj.Triangles, l, TouchReach(l, R), 0, candidates);
    if (count < 0) return ContactScanFrom(obj, 0, l, R);
    for (std::int64_t c = 0; c < count; ++c) {
        TVector3 push;
        if (TestTriangle(obj, candidates[c], l, R, push)) return true;
    }
    return false;
}
} // namespace

namespace {
// The inside test's arithmetic, in double precision. Only the first step is exact: differences of
// single-precision coordinates (unless their sizes lie some 2^29 apart). The products and sums
// after it are rounded, but keep far more digits than single precision would, so an edge's side
// comes out right up to a hair from the edge, however large the triangle. An angle sum of arc
// cosines is ill-conditioned there instead.
struct Double3 {
    double x, y, z;
};
Double3 Minus(const TVector3& u, const TVector3& w) {
    return {double(u.x) - w.x, double(u.y) - w.y, double(u.z) - w.z};
}
Double3 Cross(const Double3& u, const Double3& w) {
    return {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
}
double Dot(const Double3& u, const Double3& w) {
    return u.x * w.x + u.y * w.y + u.z * w.z;
}
// Not negative when p lies on the inner side of the edge from `from` to `to`, or on it. NaN
// compares false, so a NaN point is outside.
bool OnInnerSide(const TVector3& from, const TVector3& to, const TVector3& p, const Double3& n) {
    return Dot(Cross(Minus(to, from), Minus(p, from)), n) >= 0;
}
} // namespace

bool PointInTriangle(const TVector3& p, const TVector3& a, const TVector3& b, const TVector3& c) {
    const Double3 n = Cross(Minus(b, a), Minus(c, a));
    // A triangle without area encloses nothing (every side test would pass on 0).
    if (n.x == 0 && n.y == 0 && n.z == 0) return false;
    return OnInnerSide(a, b, p, n) && OnInnerSide(b, c, p, n) && OnInnerSide(c, a, p, n);
}

bool SphereTouchesTriangle(const TVector3& a, const TVector3& b, const TVector3& c, const TVector3& q,
                           float R) {
    if (PointInTriangle(q, a, b, c)) return true;
    return SphereNearEdges(q, a, b, c, R * 0.5f);
}

bool SlideSphereScan(const TRender& store, TVector3& position, const TVector3& offset, float R) {
    bool pushed = false;
    for (std::uint32_t i = 0; i < ObjectsInUse(store); ++i) {
        const TObj& obj = store.Objects[i];
        if (!ObjectInReach(obj, VectorSub(position, offset), R)) continue;
        if (SlideScanFrom(obj, 0, position, offset, R)) pushed = true;
    }
    return pushed;
}

bool SphereContactScan(const TRender& store, const TVector3& position, const TVector3& offset, float R) {
    const TVector3 l = VectorSub(position, offset);
    for (std::uint32_t i = 0; i < ObjectsInUse(store); ++i) {
        const TObj& obj = store.Objects[i];
        if (ObjectInReach(obj, l, R) && ContactScanFrom(obj, 0, l, R)) return true;
    }
    return false;
}

bool SlideSphere(const TRender& store, TVector3& position, const TVector3& offset, float R) {
    bool pushed = false;
    for (std::uint32_t i = 0; i < ObjectsInUse(store); ++i) {
        const TObj& obj = store.Objects[i];
        if (!ObjectInReach(obj, VectorSub(position, offset), R)) continue;
        const bool objectPushed = UsesGrid(obj) ? SlideIndexed(obj, position, offset, R)
                                                : SlideScanFrom(obj, 0, position, offset, R);
        if (objectPushed) pushed = true;
    }
    return pushed;
}

bool SphereContact(const TRender& store, const TVector3& position, const TVector3& offset, float R) {
    const TVector3 l = VectorSub(position, offset);
    for (std::uint32_t i = 0; i < ObjectsInUse(store); ++i) {
        const TObj& obj = store.Objects[i];
        if (!ObjectInReach(obj, l, R)) continue;
        if (UsesGrid(obj) ? ContactIndexed(obj, l, R) : ContactScanFrom(obj, 0, l, R)) return true;
    }
    return false;
}
