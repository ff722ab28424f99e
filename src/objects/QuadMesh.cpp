/*
 * Turns a quad record into four ordered corners, a texture and a scale, then passes them to the
 * mesh store, a box or a corner list. Every function here goes through InMeshOrder, so these
 * results cannot disagree about corner order.
 */
#include "objects/QuadMesh.h"

namespace {
struct QuadInMesh {
    TVector3 P1, P2, P3, P4;
    std::int32_t Texture;
    float Scale;
};

// Corners in mesh order; without an offset they stay bit for bit what the record holds.
QuadInMesh InMeshOrder(const TQuadRecord& q, const TVector3* offset) {
    // A null offset skips the addition instead of adding zero, because -0.0 + 0.0 gives +0.0 and
    // would change the bits.
    const auto at = [offset](const TVector3& c) { return offset ? VectorAdd(c, *offset) : c; };
    const bool layered = !q.Layers.empty();
    return {at(q.Corner3),
            at(q.Corner1),
            at(q.Corner2),
            at(q.Corner4),
            layered ? q.Layers[0].Texture : -1,
            layered ? q.Layers[0].TexScale : 1.0f};
}
} // namespace

void AppendQuad(TRender& render, const TQuadRecord& quad, TVector3 offset) {
    const QuadInMesh m = InMeshOrder(quad, &offset);
    AddQuad(render, m.P1, m.P2, m.P3, m.P4, m.Texture, m.Scale);
}

void AppendQuad(TRender& render, const TQuadRecord& quad) {
    const QuadInMesh m = InMeshOrder(quad, nullptr);
    AddQuad(render, m.P1, m.P2, m.P3, m.P4, m.Texture, m.Scale);
}

void QuadBox(const TQuadRecord& quad, TVector3& lo, TVector3& hi) {
    const QuadInMesh m = InMeshOrder(quad, nullptr);
    const TVector3 corners[4] = {m.P1, m.P2, m.P3, m.P4};
    PointsBox(corners, 4, lo, hi);
}

void ReplaceQuad(TRender& render, std::uint32_t index, const TQuadRecord& quad) {
    const QuadInMesh m = InMeshOrder(quad, nullptr);
    SetQuad(render, index, m.P1, m.P2, m.P3, m.P4, m.Texture, m.Scale);
}

// Each call adds four entries after those already there, so from an empty vector the third quad
// fills 8 to 11.
void AppendQuadCorners(std::vector<TVector3>& corners, const TQuadRecord& quad, TVector3 offset) {
    const QuadInMesh m = InMeshOrder(quad, &offset);
    corners.insert(corners.end(), {m.P1, m.P2, m.P3, m.P4});
}
