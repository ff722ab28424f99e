// The sky cube's display list and its per-frame draw.
#include "Skybox.h"

#include "BlendModes.h"
#include "TextureRegistry.h"

#include <GL/gl.h>

namespace {
// Far enough to surround any map, near enough to stay inside the far plane of 1000.
constexpr double SkyHalfSize = 200.0;

struct Corner {
    float S, T, X, Y, Z;
};
struct Face {
    std::int32_t TSkybox::*Texture;
    bool HasNormal;
    float Normal[3];
    Corner Corners[4];
};

// Each face is wound clockwise seen from the centre, so all six are front faces from inside.
// clang-format off
const Face Faces[] = {
    {&TSkybox::TexFront, false, {0, 0, 0},  {{0, 0, -1, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, 1, 1}, {0, 1, -1, 1, 1}}},
    {&TSkybox::TexBack,  true,  {0, 0, -1}, {{1, 0, -1, -1, -1}, {1, 1, -1, 1, -1}, {0, 1, 1, 1, -1}, {0, 0, 1, -1, -1}}},
    {&TSkybox::TexUp,    true,  {0, 1, 0},  {{0, 0, -1, 1, -1}, {1, 0, -1, 1, 1}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, -1}}},
    {&TSkybox::TexDown,  true,  {0, -1, 0}, {{0, 1, -1, -1, -1}, {0, 0, 1, -1, -1}, {1, 0, 1, -1, 1}, {1, 1, -1, -1, 1}}},
    {&TSkybox::TexLeft,  true,  {1, 0, 0},  {{1, 0, 1, -1, -1}, {1, 1, 1, 1, -1}, {0, 1, 1, 1, 1}, {0, 0, 1, -1, 1}}},
    {&TSkybox::TexRight, true,  {-1, 0, 0}, {{0, 0, -1, -1, -1}, {1, 0, -1, -1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, 1, -1}}},
};
// clang-format on

void CompileSky(const TSkybox& sky) {
    glPushMatrix();
    glScaled(SkyHalfSize, SkyHalfSize, SkyHalfSize);
    for (const Face& face : Faces) {
        // Both are recorded: the list binds the names of today's textures and samples them nearest.
        BindTexture(sky.*face.Texture);
        SetTextureFilter(0, 0);
        glBegin(GL_QUADS);
        if (face.HasNormal) glNormal3fv(face.Normal);
        for (const Corner& c : face.Corners) {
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
    SetBlendMode(0);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_DEPTH_TEST);
    if (ListId != SkyboxListNotBuilt) glCallList(static_cast<GLuint>(ListId));
    glEnable(GL_DEPTH_TEST);
    glTranslatef(-x, -y, -z);
}
