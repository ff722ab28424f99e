// Release order of the 3DS model parts.
#include "objects/Unit3DS.h"

#include <GL/gl.h>

TMaterial::~TMaterial() {
    // The second, third and fourth parts may refer to the first; it goes last.
    Parts[1].reset();
    Parts[2].reset();
    Parts[3].reset();
    Parts[0].reset();
}

T3DObject::~T3DObject() {
    Vertices.clear();
    Normals.clear();
    TexCoords.clear();
    Faces.clear();
    // Name 0 is never a texture, so an object that got none needs no context to go.
    if (TextureHolder && TextureHolder->TextureId != 0) {
        const GLuint id = TextureHolder->TextureId;
        glDeleteTextures(1, &id);
    }
    TextureHolder.reset();
    Extra.reset();
}

T3DModel::~T3DModel() {
    for (auto& object : Objects3d)
        object.reset();
    Objects3d.clear();
    Materials.clear();
}
