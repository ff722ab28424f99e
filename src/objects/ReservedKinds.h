// Boxes, spheres, tori and holders of imported models: kinds a primitive list has room for
// beside its quads. Nothing creates them yet; they are built, copied and released, never drawn.
#pragma once

#include "common/Color.h"
#include "geometry/VectorMath.h"
#include "objects/Blender.h"
#include "objects/DisplayListShare.h"
#include "objects/Unit3DS.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TBox {
  public:
    virtual ~TBox() = default;

    std::string Name;
    std::int32_t Param = 0;
    TVector3 ExtraVector1;
    std::int32_t Param2 = 0;
    TVector3 ExtraVector2;
    TVector3 ExtraVector3{8, 8, 8};
    std::array<std::uint8_t, 4> ExtraBytes{0, 0, 0, 1};
    TColor4 Color{1, 1, 1, 1}; // not copied: a copy starts white
};

// A sphere owns the display list in ListId; its copies share it.
class TSphere {
  public:
    TSphere() = default;
    TSphere(const TSphere&) = delete; // copies are made by CopySphere, which shares the list
    TSphere& operator=(const TSphere&) = delete;
    virtual ~TSphere();

    std::string Name;
    std::array<float, 4> ExtraValues1{};
    std::array<float, 4> ExtraValues2{};
    std::int16_t ExtraWord = 0;
    std::int32_t ListId = 0;
    TDisplayListShare ListShare;
};

// A torus owns the display list in ListId; its copies share it.
class TTorus {
  public:
    TTorus() = default;
    TTorus(const TTorus&) = delete; // copies are made by CopyTorus, which shares the list
    TTorus& operator=(const TTorus&) = delete;
    virtual ~TTorus();

    std::string Name;
    std::array<float, 6> ExtraValues1{};
    std::int32_t Param2 = 0; // not copied
    std::array<float, 3> ExtraValues2{};
    std::int32_t ListId = 0;
    TDisplayListShare ListShare;
};

// Holds a 3DS model. A copy refers to the same model; the model goes with the last holder.
class TModel3ds {
  public:
    TModel3ds() : Model3ds(std::make_shared<T3DModel>()) {}
    virtual ~TModel3ds() = default;

    std::string Name;
    std::array<float, 9> ExtraValues{};
    std::shared_ptr<T3DModel> Model3ds;
};

class TModelBlender {
  public:
    virtual ~TModelBlender() = default;

    std::string Name;
    std::array<float, 9> ExtraValues{};
    TGameObj GameObj;
};

// The copies a primitive list's Assign makes: a new item holding the fields that are copied
// (box colour and torus Param2 keep their construction values; a sphere or torus copy shares
// the display list; a 3DS copy shares the model; a Blender copy shares the polygons).
std::unique_ptr<TBox> CopyBox(const TBox& source);
std::unique_ptr<TSphere> CopySphere(const TSphere& source);
std::unique_ptr<TTorus> CopyTorus(const TTorus& source);
std::unique_ptr<TModel3ds> CopyModel3ds(const TModel3ds& source);
std::unique_ptr<TModelBlender> CopyModelBlender(const TModelBlender& source);
