// The view frustum as six planes taken from the current OpenGL matrices, and the box test
// drawing culls with. Needs a current context only for ExtractFrustum.
#pragma once

#include "geometry/VectorMath.h"

// Planes a·x + b·y + c·z + d = 0 with the inside on the positive side, normalised, in the
// coordinates of the model-view matrix in force at extraction.
enum FrustumPlane { FrustumRight, FrustumLeft, FrustumBottom, FrustumTop, FrustumFar, FrustumNear };

struct TFrustum {
    // All zero until the first extraction, so no box passes before it.
    float Planes[6][4] = {};
    // Where the view is seen from, in the same coordinates: the point the projection sends to
    // the centre of every plane of view depth. False for a projection without one (orthographic).
    TVector3 Eye;
    bool HasEye = false;
    // Projection x model-view, column-major as OpenGL keeps it, and the viewport (x, y, width,
    // height) in force at extraction: where a point lands in the window.
    float Clip[16] = {};
    int Viewport[4] = {};
};

TFrustum& FrustumPlanes();
void ResetFrustumPlanes();

// The bottom plane is moved outward so things a little below the view (the floor under the
// viewer's feet on a steep downward look) are never culled; in units of the plane equation
// before normalisation.
constexpr float BottomPlaneSlack = 15.0f;

// Reads GL_PROJECTION_MATRIX and GL_MODELVIEW_MATRIX and overwrites the planes. Call after the
// view is set, and draw under the same model-view base as at extraction.
void ExtractFrustum();

// May the box lo..hi be visible? For each plane the corners are tried in the order
// (lo.x, lo.y, lo.z), (hi.x, lo.y, lo.z), (lo.x, hi.y, lo.z), (hi.x, hi.y, lo.z), then the same
// four at hi.z; a plane is passed as soon as one corner is strictly inside (> 0). A box whose
// best corner is exactly 0, or NaN, on some plane is outside. Conservative: a box near a
// frustum corner, outside but straddling two planes, is accepted.
bool BoxInFrustum(const TVector3& lo, const TVector3& hi);
