// Shapes measured in double for the tools: whether two imported triangles make a flat, convex
// quad, and which way a triangle of the plan faces. Points stay the engine's TVector3; only their
// differences and products are held wide, so a huge model's products do not overflow and a tiny
// one's do not round to nothing, as they would in the engine's float results.
#pragma once

#include "geometry/VectorMath.h"

#include <cmath>

struct WideVector {
    double x, y, z;
};

inline WideVector Wide(const TVector3& v) {
    return {v.x, v.y, v.z};
}
inline WideVector WideSub(WideVector a, WideVector b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// a - b of two points.
inline WideVector WideSub(const TVector3& a, const TVector3& b) {
    return WideSub(Wide(a), Wide(b));
}
inline WideVector WideCross(WideVector a, WideVector b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double WideDot(WideVector a, WideVector b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double WideLength(WideVector a) {
    return std::sqrt(WideDot(a, a));
}
// How far apart two points are.
inline double WideApart(const TVector3& a, const TVector3& b) {
    return WideLength(WideSub(a, b));
}
