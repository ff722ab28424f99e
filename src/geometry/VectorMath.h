// The geometric vocabulary of the engine: vectors, triangle planes, and the segment and edge
// queries sphere collision is built on. Pure inline functions: no state, no allocation.
//
// Arithmetic is done in double and rounded to float where a value is stored, so results match
// the wider intermediates the engine's geometry was tuned with. Zero and NaN rules are part of
// each function's contract and are spelled out below; collision depends on them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Positions, directions and normals in world units, y up.
struct TVector3 {
    float x = 0, y = 0, z = 0;
};

// A texture coordinate pair: what a vertex is drawn with from its texture.
struct TTexCoord {
    float U = 0, V = 0;
};

// The plane of one triangle. `Normal`·p + `D` is positive on the front side, the side the
// normal points to; `Point` is the triangle's first corner.
struct TPlane {
    TVector3 Normal;
    TVector3 Point;
    float D = 0;
};

inline float MinSingle(float a, float b) {
    return a < b ? a : b;
} // b when either is NaN
inline float MaxSingle(float a, float b) {
    return a > b ? a : b;
} // b when either is NaN

// Arc cosine in radians, 0..pi. Written as atan2 so an argument just outside -1..1 (rounding)
// gives NaN instead of a domain error; callers decide what NaN means. Held in double.
inline double ArcCosine(float x) {
    const double xd = x;
    return std::atan2(std::sqrt(1.0 - xd * xd), xd);
}

inline TVector3 MakeVector(float x, float y, float z) {
    return TVector3{x, y, z};
}

inline TVector3 VectorAdd(const TVector3& a, const TVector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline TVector3 VectorSub(const TVector3& a, const TVector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline TVector3 VectorScale(const TVector3& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}

// Only positive zero (by bit pattern) gives the zero vector; -0 divides like any other value
// and so yields infinities or NaNs.
inline TVector3 VectorDivide(const TVector3& v, float s) {
    std::uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    if (bits == 0) return {0, 0, 0};
    return {v.x / s, v.y / s, v.z / s};
}

inline float DotProduct(const TVector3& a, const TVector3& b) {
    return static_cast<float>(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

inline TVector3 CrossProduct(const TVector3& a, const TVector3& b) {
    return {static_cast<float>(double(a.y) * b.z - double(a.z) * b.y),
            static_cast<float>(double(a.z) * b.x - double(a.x) * b.z),
            static_cast<float>(double(a.x) * b.y - double(a.y) * b.x)};
}

inline float VectorLength(const TVector3& v) {
    return static_cast<float>(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
}
inline float Distance(const TVector3& a, const TVector3& b) {
    return VectorLength(VectorSub(a, b));
}
inline float DistanceSquared(const TVector3& a, const TVector3& b) {
    const TVector3 d = VectorSub(a, b);
    return static_cast<float>(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
}

// Unit vector. A zero length gives the zero vector and a NaN length three NaNs: every
// component becomes the length itself.
inline TVector3 Normalize(const TVector3& v) {
    const double length = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    if (length == 0 || std::isnan(length)) {
        const float l = static_cast<float>(length);
        return {l, l, l};
    }
    const double inverse = 1.0 / length;
    return {static_cast<float>(v.x * inverse), static_cast<float>(v.y * inverse),
            static_cast<float>(v.z * inverse)};
}

// Unit normal of (c - b) x (b - a). Winding: seen from the side the normal points to, a, b, c
// run clockwise, which is the engine's front face. Collinear corners give the zero vector.
inline TVector3 TriangleNormal(const TVector3& a, const TVector3& b, const TVector3& c) {
    return Normalize(CrossProduct(VectorSub(c, b), VectorSub(b, a)));
}

inline TPlane PlaneFromTriangle(const TVector3& a, const TVector3& b, const TVector3& c) {
    TPlane plane;
    plane.Normal = TriangleNormal(a, b, c);
    plane.D = -DotProduct(plane.Normal, a);
    plane.Point = a;
    return plane;
}

// Signed distance from the plane (positive in front): Normal·p + D.
inline float PlaneDistance(const TPlane& plane, const TVector3& p) {
    return static_cast<float>(double(plane.Normal.x) * p.x + double(plane.Normal.y) * p.y +
                              double(plane.Normal.z) * p.z + plane.D);
}

// The same signed distance measured from the plane's Point; rounds differently from
// PlaneDistance, which is why collision uses this one for its front-side test.
inline float PlanePointDistance(const TPlane& plane, const TVector3& p) {
    return static_cast<float>((double(p.x) - plane.Point.x) * plane.Normal.x +
                              (double(p.y) - plane.Point.y) * plane.Normal.y +
                              (double(p.z) - plane.Point.z) * plane.Normal.z);
}

// Nearest point of segment ab to p. The ends are inclusive: a parameter not above 0 (or NaN)
// gives a, one not below the length gives b. A segment with a = b gives a.
inline TVector3 ClosestPointOnSegment(const TVector3& a, const TVector3& b, const TVector3& p) {
    const TVector3 dir = Normalize(VectorSub(b, a));
    const double length = Distance(a, b);
    const TVector3 ap = VectorSub(p, a);
    const double t = double(dir.x) * ap.x + double(dir.y) * ap.y + double(dir.z) * ap.z;
    if (!(t > 0)) return a;
    if (!(t < length)) return b;
    return VectorAdd(a, VectorScale(dir, static_cast<float>(t)));
}

// True when some edge of triangle abc is strictly nearer to p than r, edges tested ab, bc, ca.
// A distance exactly r is not near; a NaN distance counts as near.
inline bool SphereNearEdges(const TVector3& p, const TVector3& a, const TVector3& b, const TVector3& c,
                            float r) {
    const TVector3* edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    for (const auto& edge : edges) {
        const float d = Distance(ClosestPointOnSegment(*edge[0], *edge[1], p), p);
        if (!(d >= r)) return true;
    }
    return false;
}
