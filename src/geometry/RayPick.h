// Which triangle of a mesh object the crosshair sees: the editor selects what the view ray
// hits first.
#pragma once

#include "geometry/MeshStore.h"

#include <cstdint>

// The triangle of `obj` whose front side the ray from `origin`
// along `direction` meets first at a distance above 0, edges included; back faces, which the
// viewer never sees, are passed through. -1 when the ray meets none. `distance` is then the ray
// parameter of the hit (in lengths of `direction`). With current drawing chunks only the chunks
// the ray crosses are read; the answer is the same.
std::int64_t FirstTriangleHit(const TObj& obj, const TVector3& origin, const TVector3& direction,
                              double& distance);
