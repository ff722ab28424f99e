// Culled drawing of mesh objects in runs of equal texture.
#include "geometry/MeshDrawing.h"

#include "geometry/Frustum.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>

void DrawMesh(const TRender& store, const TVector3& offset) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (std::uint32_t i = 0; i < ObjectsInUse(store); ++i) {
        const TObj& obj = store.Objects[i];
        if (!BoxInFrustum(VectorAdd(obj.BoxMin, offset), VectorAdd(obj.BoxMax, offset))) continue;
        if (obj.TriangleCount == 0) continue;
        glVertexPointer(3, GL_FLOAT, 0, obj.Vertices.data());
        glTexCoordPointer(2, GL_FLOAT, 0, obj.TexCoords.data());
        glPushMatrix();
        glTranslatef(offset.x, offset.y, offset.z);
        const auto draw = [&](std::int32_t texture, std::uint32_t first, std::uint32_t count) {
            BindTexture(texture);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * count), GL_UNSIGNED_INT,
                           obj.Triangles.data() + first);
        };
        if (obj.QuadTextures.size() * 2 != obj.TriangleCount) {
            // Triangles not stored as quads: there is only the object's texture to go by.
            draw(obj.Texture, 0, obj.TriangleCount);
        } else {
            for (std::uint32_t quad = 0; quad < obj.QuadTextures.size();) {
                std::uint32_t end = quad + 1;
                while (end < obj.QuadTextures.size() && obj.QuadTextures[end] == obj.QuadTextures[quad])
                    ++end;
                draw(obj.QuadTextures[quad], 2 * quad, 2 * (end - quad));
                quad = end;
            }
        }
        glPopMatrix();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
