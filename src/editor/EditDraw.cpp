// What edit mode draws over the world: the selection's boxes and the palette's ghost. Lines are
// drawn twice, wide and dark under narrow and bright, with the depth test off, so they stay
// visible against any texture and through walls.
#include "editor/Editor.h"

#include "map/Map.h"

#include <GL/gl.h>
#include <algorithm>

namespace {
// Measures models as axis-aligned boxes in the world and draws them as outlines with
// immediate-mode OpenGL, reading the editor's state and the map without changing them.
// DrawEditOverlay asks ModelBox for each box and passes it to OutlinedBox, which draws it through
// BoxLines. ModelBox measures only a model's first primitive and answers false, with the corners
// unset, for an unknown model or one without quads, so its result must be tested before the box is
// used. DrawCrosshair stands apart and draws in the coordinates its caller has set up. Both need a
// current OpenGL context.
bool ModelBox(const std::string& name, TVector3 offset, TVector3& lo, TVector3& hi) {
    const std::int32_t index = FindModel(name);
    const MapState& map = MapModule();
    if (index < 0 || static_cast<std::size_t>(index) >= map.Models.size()) return false;
    const TModel& model = *map.Models[static_cast<std::size_t>(index)];
    if (model.PrimitiveCount < 1 || !model.Primitives[0] || model.Primitives[0]->QuadCount <= 0) return false;
    bool first = true;
    const TGLPremitives& quads = *model.Primitives[0];
    for (std::int32_t k = 0; k < quads.QuadCount; ++k) {
        const TQuad& q = quads.Quads[static_cast<std::size_t>(k)];
        for (const TVector3& c : {q.Corner1, q.Corner2, q.Corner3, q.Corner4}) {
            const TVector3 p{c.x + offset.x, c.y + offset.y, c.z + offset.z};
            // The first corner starts both ends of the box, because the caller's `lo` and `hi` may
            // still hold the previous model's box.
            if (first) lo = hi = p, first = false;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    }
    return !first;
}

void BoxLines(TVector3 lo, TVector3 hi) {
    const float x[2] = {lo.x, hi.x}, y[2] = {lo.y, hi.y}, z[2] = {lo.z, hi.z};
    glBegin(GL_LINES);
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            // Each pass draws one edge along x, one along y and one along z, so the four passes
            // give the box's twelve edges. With a = 1 and b = 0 the first of them runs along x at
            // the high y and the low z.
            glVertex3f(x[0], y[a], z[b]), glVertex3f(x[1], y[a], z[b]);
            glVertex3f(x[a], y[0], z[b]), glVertex3f(x[a], y[1], z[b]);
            glVertex3f(x[a], y[b], z[0]), glVertex3f(x[a], y[b], z[1]);
        }
    glEnd();
}

void OutlinedBox(TVector3 lo, TVector3 hi, float r, float g, float b) {
    // The dark box must come first: with the depth test off, whatever is drawn later covers it.
    // The width is set between the two calls because glLineWidth is not allowed inside glBegin and
    // glEnd.
    glLineWidth(4);
    glColor3f(0, 0, 0);
    BoxLines(lo, hi);
    glLineWidth(2);
    glColor3f(r, g, b);
    BoxLines(lo, hi);
}
} // namespace

void DrawEditOverlay(const EditView& view) {
    const EditorState& state = Editor();
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    TVector3 lo, hi;
    for (std::size_t i : state.Selection) {
        // An index beyond the current placements is skipped rather than read.
        if (i >= state.History.Current.Placements.size()) continue;
        const TEditPlacement& p = state.History.Current.Placements[i];
        if (ModelBox(p.Name, p.Offset, lo, hi)) OutlinedBox(lo, hi, 1, 0.9f, 0.1f);
    }
    const MapState& map = MapModule();
    // The tests run from left to right, so the palette index is compared with the model count
    // before it picks a name.
    if (state.Ready && map.ModelCount > 0 && state.Palette < map.ModelCount &&
        ModelBox(map.ModelNames[static_cast<std::size_t>(state.Palette)], GhostPosition(view), lo, hi))
        OutlinedBox(lo, hi, 0.2f, 0.9f, 1);
    glPopAttrib();
}

void DrawCrosshair(float x, float y) {
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    for (int pass = 0; pass < 2; ++pass) {
        glLineWidth(pass == 0 ? 4.0f : 2.0f);
        // Line width thickens a line only sideways, so the dark pass is also one unit longer at
        // each end to put an edge around the tips.
        const float shade = pass == 0 ? 0.0f : 1.0f, arm = CrosshairArm + (pass == 0 ? 1 : 0);
        glColor3f(shade, shade, shade);
        glBegin(GL_LINES);
        glVertex2f(x - arm, y), glVertex2f(x + arm, y);
        glVertex2f(x, y - arm), glVertex2f(x, y + arm);
        glEnd();
    }
    glPopAttrib();
}
