// A quad record into a mesh: the one place that knows the order a quad's corners take in the
// store, used by a model's own quads, by world assembly and by the tests that build worlds.
#pragma once

#include "geometry/MeshStore.h"
#include "objects/ObjectFile.h"

#include <cstdint>

// The corners go in as (Corner3, Corner1, Corner2, Corner4), each moved by `offset`: the store's
// strip then makes faces (Corner3, Corner1, Corner2) and (Corner3, Corner2, Corner4), front where
// Corner1, Corner2, Corner4, Corner3 run clockwise. Layer 0 gives the texture and its scale; a
// quad without layers is untextured at scale 1.
void AppendQuad(TRender& render, const TQuadRecord& quad, TVector3 offset);
// The same without an offset: the corners go in bit for bit as the record holds them.
void AppendQuad(TRender& render, const TQuadRecord& quad);
// The box DeriveMesh gives a store that holds only this quad (the quad's own mesh when drawn).
void QuadBox(const TQuadRecord& quad, TVector3& lo, TVector3& hi);
// The same into existing object `index` of `render`, replacing what it held.
void ReplaceQuad(TRender& render, std::uint32_t index, const TQuadRecord& quad);
// The four corners AppendQuad would store for this quad and offset, in store order, added to
// `corners`: what a moved placement's quads become (MoveQuads).
void AppendQuadCorners(std::vector<TVector3>& corners, const TQuadRecord& quad, TVector3 offset);
