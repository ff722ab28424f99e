// Room for models imported from 3DS files: materials, objects and the model holding them.
// Nothing reads such files yet; these classes exist so a primitive list can hold and copy them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Any owned part of a material or object whose content is not settled yet.
struct TPlainObject {
    virtual ~TPlainObject() = default;
};

// Owns one OpenGL texture name; its T3DObject deletes the texture.
struct TTextureHolder : TPlainObject {
    std::uint32_t TextureId = 0; // 0 = no texture
};

class TMaterial {
  public:
    virtual ~TMaterial();

    std::string Name;
    std::string TextureFile;
    std::int32_t Values1[3] = {};
    std::unique_ptr<TPlainObject> Parts[4];
    std::int32_t Values2[2] = {};
};

class T3DObject {
  public:
    virtual ~T3DObject();

    std::int32_t Value = 0;
    std::string Name;
    std::unique_ptr<TTextureHolder> TextureHolder;
    std::array<float, 8> Values{};
    std::unique_ptr<TPlainObject> Extra;
    std::vector<std::array<float, 3>> Vertices;
    std::vector<std::array<float, 3>> Normals;
    std::vector<std::array<float, 2>> TexCoords;
    std::vector<std::array<std::int32_t, 6>> Faces;
};

class T3DModel {
  public:
    virtual ~T3DModel();

    std::vector<std::unique_ptr<TMaterial>> Materials;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    std::vector<std::unique_ptr<T3DObject>> Objects3d;
};
