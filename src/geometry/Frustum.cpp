// Frustum extraction from the combined projection x model-view matrix, and the box test.
#include "geometry/Frustum.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

namespace {
// The one shared frustum: ExtractFrustum fills it, BoxInFrustum reads it, and FrustumPlanes hands
// out a reference, so a new extraction changes what earlier holders see.
TFrustum Frustum;

// Dividing by the normal's length makes the plane's value at a point its signed distance: (0, 3,
// 4, 10) has length 5 and becomes (0, 0.6, 0.8, 2). The normal must not be zero.
void SetPlane(int index, float a, float b, float c, float d) {
    const float length = static_cast<float>(std::sqrt(double(a) * a + double(b) * b + double(c) * c));
    float* plane = Frustum.Planes[index];
    plane[0] = a / length;
    plane[1] = b / length;
    plane[2] = c / length;
    plane[3] = d / length;
}
} // namespace

TFrustum& FrustumPlanes() {
    return Frustum;
}
void ResetFrustumPlanes() {
    Frustum = TFrustum{};
}

void ExtractFrustum() {
    float proj[16], modl[16], clip[16];
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    glGetFloatv(GL_MODELVIEW_MATRIX, modl);
    // With column-major storage this is projection times model-view: a point goes through the
    // model-view matrix first, then the projection.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            clip[4 * r + c] = modl[4 * r + 0] * proj[c] + modl[4 * r + 1] * proj[4 + c] +
                              modl[4 * r + 2] * proj[8 + c] + modl[4 * r + 3] * proj[12 + c];
    std::copy(clip, clip + 16, Frustum.Clip);
    glGetIntegerv(GL_VIEWPORT, Frustum.Viewport);
    // Row k of the combined matrix, stored column-major.
    auto row = [&](int k, int i) { return clip[k + 4 * i]; };
    // A point is inside when -w <= x <= w in clip space, so the right plane is w - x, row 3 minus
    // row 0. With w = 5, x = 2 gives 3, inside, and x = 7 gives -2, outside.
    SetPlane(FrustumRight, row(3, 0) - row(0, 0), row(3, 1) - row(0, 1), row(3, 2) - row(0, 2),
             row(3, 3) - row(0, 3));
    SetPlane(FrustumLeft, row(3, 0) + row(0, 0), row(3, 1) + row(0, 1), row(3, 2) + row(0, 2),
             row(3, 3) + row(0, 3));
    // The slack is added before SetPlane divides, so the distance moved is the slack over the
    // normal's length: 15 with a length of 1.5 moves the plane 10 units.
    SetPlane(FrustumBottom, row(3, 0) + row(1, 0), row(3, 1) + row(1, 1), row(3, 2) + row(1, 2),
             row(3, 3) + row(1, 3) + BottomPlaneSlack);
    SetPlane(FrustumTop, row(3, 0) - row(1, 0), row(3, 1) - row(1, 1), row(3, 2) - row(1, 2),
             row(3, 3) - row(1, 3));
    SetPlane(FrustumFar, row(3, 0) - row(2, 0), row(3, 1) - row(2, 1), row(3, 2) - row(2, 2),
             row(3, 3) - row(2, 3));
    SetPlane(FrustumNear, row(3, 0) + row(2, 0), row(3, 1) + row(2, 1), row(3, 2) + row(2, 2),
             row(3, 3) + row(2, 3));
    // The eye is where clip x, y and w all vanish: three planes through one point.
    double m[3][4];
    // Rows 0, 1 and 3 are taken; row 2, the depth, has no part in finding the eye.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i)
            m[k][i] = row(k == 2 ? 3 : k, i);
    const auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h,
                         double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double det = det3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
    // An orthographic projection leaves w constant, so its row has a zero normal and the
    // determinant vanishes. Eye then keeps its previous value, so check HasEye before reading it.
    Frustum.HasEye = std::fabs(det) > 1e-12;
    if (Frustum.HasEye) {
        // Cramer's rule for m * eye = -d.
        const double d0 = -m[0][3], d1 = -m[1][3], d2 = -m[2][3];
        Frustum.Eye = {
            static_cast<float>(det3(d0, m[0][1], m[0][2], d1, m[1][1], m[1][2], d2, m[2][1], m[2][2]) / det),
            static_cast<float>(det3(m[0][0], d0, m[0][2], m[1][0], d1, m[1][2], m[2][0], d2, m[2][2]) / det),
            static_cast<float>(det3(m[0][0], m[0][1], d0, m[1][0], m[1][1], d1, m[2][0], m[2][1], d2) / det)};
    }
}

bool BoxInFrustum(const TVector3& lo, const TVector3& hi) {
    const TVector3 corners[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z},
                                 {hi.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                                 {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}};
    // A plane's value is linear across the box, so its maximum lies at a corner and testing the
    // eight corners is enough.
    for (const auto& plane : Frustum.Planes) {
        bool passed = false;
        for (const TVector3& p : corners) {
            if (plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3] > 0) {
                passed = true;
                break;
            }
        }
        if (!passed) return false;
    }
    return true;
}
