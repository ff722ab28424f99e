// The sky cube's display list and its per-frame draw.
#include "render/Skybox.h"

#include "geometry/SkyboxFaces.h"
#include "render/BlendModes.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>

namespace {
// Far enough to surround any map, near enough to stay inside the far plane of 1000.
constexpr double SkyHalfSize = 200.0;

std::int32_t FaceTexture(const TSkybox& sky, SkyboxSide side) {
    switch (side) {
    case SkyboxSide::Front:
        return sky.TexFront;
    case SkyboxSide::Back:
        return sky.TexBack;
    case SkyboxSide::Up:
        return sky.TexUp;
    case SkyboxSide::Down:
        return sky.TexDown;
    case SkyboxSide::Left:
        return sky.TexLeft;
    case SkyboxSide::Right:
        return sky.TexRight;
    }
    return -1;
}

void CompileSky(const TSkybox& sky) {
    glPushMatrix();
    glScaled(SkyHalfSize, SkyHalfSize, SkyHalfSize);
    for (const SkyboxFace& face : SkyboxFaces) {
        // Both are recorded: the list binds the names of today's textures and samples them nearest.
        BindTexture(FaceTexture(sky, face.Side));
        SetTextureFilter(0, 0);
        glBegin(GL_QUADS);
        if (face.HasNormal) glNormal3fv(face.Normal);
        for (const SkyboxCorner& c : face.Corners) {
            glTexCoord2f(c.S, c.T);
            glVertex3f(c.X, c.Y, c.Z);
        }
        glEnd();
    }
    glPopMatrix();
}
} // namespace

void TSkybox::Draw(float x, float y, float z) {
    if (ListId == SkyboxListNotBuilt) {
        const GLuint list = glGenLists(1);
        // With no list to be had this frame shows no sky, and the next frame tries again.
        if (list != 0) {
            ListId = static_cast<std::int32_t>(list);
            glNewList(list, GL_COMPILE);
            CompileSky(*this);
            glEndList();
        }
    }
    glTranslatef(x, y, z);
    SetBlendMode(BlendOff);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_DEPTH_TEST);
    if (ListId != SkyboxListNotBuilt) glCallList(static_cast<GLuint>(ListId));
    glEnable(GL_DEPTH_TEST);
    glTranslatef(-x, -y, -z);
}
