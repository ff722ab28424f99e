// Drawing a mesh store with client vertex arrays, culled object by object against the frustum
// of the last ExtractFrustum. Needs a current OpenGL context.
#pragma once

#include "geometry/MeshStore.h"
#include "geometry/VectorMath.h"

// Draws every object in use whose box, moved by `offset`, passes BoxInFrustum, translated by
// `offset`. Within an object, each run of consecutive quads sharing a texture is bound once
// and drawn with one glDrawElements, so a one-texture object is one call. Only vertex and
// texture-coordinate arrays are supplied; blending, lighting, colour and texturing are the
// caller's. Both client arrays are disabled on return, also when nothing was drawn.
// Recorded into a display list, the frustum test happens once, at recording.
void DrawMesh(const TRender& store, const TVector3& offset);
