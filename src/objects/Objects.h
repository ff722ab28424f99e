// Models as the object files describe them: a model owns primitive lists, a primitive list owns
// quads (and room for the reserved kinds), a quad is one flat textured four-cornered surface.
// A model also owns its collision boxes and one display list per primitive list.
//
// Drawing and display lists need a current OpenGL context; building, copying and reading the
// fields do not. ObjectFile.h has the context-free reader.
#pragma once

#include "common/Color.h"
#include "geometry/CollisionBoxes.h"
#include "geometry/MeshStore.h"
#include "geometry/VectorMath.h"
#include "objects/DisplayListShare.h"
#include "objects/ObjectFile.h"
#include "objects/ReservedKinds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Build setting: when on, every quad drawn gets a white outline, to see a model's seams.
constexpr bool DebugOutlines = false;

// The record as read, plus what only a quad in a model has. The corners, colours, extras and
// layers are the record's fields, so a record becomes a quad, and a quad is copied, by one
// assignment.
class TQuad : public TQuadRecord {
  public:
    // Corners zero, colours white, no layers, ModeCode 2, ExtraVector3 (1, 100, 1), and a mesh
    // holding one quad slot that DrawQuad refills.
    TQuad();

    // Layers becomes a copy of `layers`, in order.
    void SetLayers(const std::vector<TQuadLayer>& layers);

    // Draws the quad through its one-quad mesh with layer 0's texture and scale (a quad without
    // layers draws untextured at scale 1), then a green outline when Selected and a white one
    // when DebugOutlines is on. Culled against the current frustum like any mesh.
    void DrawQuad();

    // The outlines DrawQuad adds after the quad's surface (green when Selected, white when
    // DebugOutlines), and whether there are any.
    bool HasOutlines() const;
    void DrawOutlines() const;

    // The corners go into a mesh as AppendQuad puts them (objects/QuadMesh.h); texture (0, 0)
    // lies at Corner1, (s, 0) at Corner2, (0, s) at Corner3, (s, s) at Corner4.
    std::string Name;
    std::int32_t Param = 0;
    bool Selected = false;
    std::uint8_t ExtraByte3 = 0; // construction only; copies start at 0
    TRender Mesh;
};

// Outlines both triangles of a quad, diagonal Corner2-Corner3 included, as one line loop
// c1, c2, c3, c2, c4, c3 in `color` at `width` pixels, untextured and unblended. The depth test
// is switched off for the outline unless keepDepthTest. Line width, colour, texture and blend
// state are left as set.
void DrawQuadOutline(const TVector3& c1, const TVector3& c2, const TVector3& c3, const TVector3& c4,
                     const TColor4& color, std::uint8_t width, bool keepDepthTest);

class TGLPremitives {
  public:
    TGLPremitives() = default;
    TGLPremitives(const TGLPremitives&) = delete; // Assign is the copy, with its own rules
    TGLPremitives& operator=(const TGLPremitives&) = delete;
    // Deletes the display list in ListId, unless a copy still shares it.
    virtual ~TGLPremitives();

    // Appends a new default quad and returns its index (0 for the first).
    std::int32_t NewQuad();
    // Draws what DrawQuad on quads 0 .. QuadCount - 1 in order would draw, each quad culled
    // against the current frustum on its own, but as few long draws: one per run of consecutive
    // passing quads with equal texture (an outline ends a run). The quads' own meshes are not
    // touched.
    void DrawQuads();
    // Deep copy: new quads with their own meshes (Selected and ExtraByte3 not copied), the
    // reserved kinds by their copy rules, and ListId shared with the source.
    void Assign(const TGLPremitives& source);

    // 32-bit: a model's quad count is not bounded by anything but memory.
    std::int32_t QuadCount = 0;
    std::vector<TQuad> Quads; // entries from QuadCount on are unused
    std::int16_t BoxCount = 0;
    std::vector<std::unique_ptr<TBox>> BoxList;
    std::int16_t SphereCount = 0;
    std::vector<std::unique_ptr<TSphere>> SphereList;
    std::int16_t TorusCount = 0;
    std::vector<std::unique_ptr<TTorus>> TorusList;
    std::int16_t Model3dsCount = 0;
    std::vector<std::unique_ptr<TModel3ds>> Model3dsList;
    std::int16_t BlenderCount = 0;
    std::vector<std::unique_ptr<TModelBlender>> BlenderList;
    std::int32_t ListId = -1; // -1 = none
    std::int16_t ExtraWord = 0;
    std::string Name;

  private:
    TDisplayListShare ListShare;
};

class TModel {
  public:
    // An empty name becomes "Drask3DObject:" and a random number 0..31999. The collision list
    // takes the model's name and a margin of 0.
    explicit TModel(const std::string& name);
    TModel(const TModel&) = delete; // Assign is the copy, with its own rules
    TModel& operator=(const TModel&) = delete;
    // Deletes the model's display lists.
    virtual ~TModel();

    // Drops every primitive list and deletes the display lists; PrimitiveCount becomes 0.
    virtual void Clear();

    // Appends an empty primitive list (not compiled: display list -1) and makes it current.
    void AddPrimitive();
    // Reads an object file (Windows-1251 path) into primitive list 0, one collision box per
    // quad, then compiles the display lists. The file is read in full before the model is
    // touched, so a DataError leaves the model as it was. A model without a primitive list
    // gets one.
    void LoadFromFile(std::string_view path);
    // The building half of LoadFromFile, from a file already parsed; given the data to keep, the
    // quads take over its records' layers instead of copying them.
    void LoadFromData(const TObjectFileData& data);
    void LoadFromData(TObjectFileData&& data);
    // LoadFromData without the display lists: quads and collision boxes only, no OpenGL, so
    // models can be filled on any thread; BuildDisplayLists then follows on the context's.
    void TakeQuads(TObjectFileData&& data);
    // One fresh display list per primitive list, recording DrawQuads; lists compiled before are
    // deleted. The frustum test of each quad happens now, against the current frustum.
    void BuildDisplayLists();
    // Copies the source's primitive lists (by TGLPremitives::Assign), name and carried values,
    // then compiles display lists of its own. The collision list is not copied.
    void Assign(const TModel& source);

    std::int16_t PrimitiveCount = 0;
    std::int16_t CurrentPrimitive = 0;
    std::string Name;
    TVector3 ExtraVector1, ExtraVector2, ExtraVector3;
    TVector3 Scale{1, 1, 1};
    std::vector<std::int32_t> DisplayLists; // same index as Primitives; -1 = not compiled
    std::vector<std::unique_ptr<TGLPremitives>> Primitives;
    std::unique_ptr<TCollision> Collision;

  private:
    void DeleteDisplayLists();
};

// Prefix of the names given to models made without one; a random number follows.
constexpr const char* DefaultModelNamePrefix = "Drask3DObject:";
// The generator those numbers come from, in one explicit place: the process seeds it from the
// clock, a test with a fixed value to get known names.
void SeedModelNames(std::uint32_t seed);
