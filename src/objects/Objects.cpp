// Quads, primitive lists and models: building, copying, drawing and display lists.
#include "objects/Objects.h"

#include "geometry/Frustum.h"
#include "geometry/MeshDrawing.h"
#include "objects/QuadMesh.h"
#include "render/BlendModes.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>
#include <algorithm>
#include <random>

namespace {
// Default model names draw from 0 .. DefaultNameRange - 1.
constexpr int DefaultNameRange = 32000;
std::minstd_rand ModelNameRandom;

const TColor4 SelectedOutlineColor{0, 1, 0, 1};
constexpr std::uint8_t SelectedOutlineWidth = 4;
const TColor4 DebugOutlineColor{1, 1, 1, 1};
constexpr std::uint8_t DebugOutlineWidth = 2;

// The items of one reserved kind, copied by `copy`. A count beyond the source's list (a broken
// source) copies what there is and makes default items for the rest.
template <typename T, typename Copy>
void CopyKind(std::int16_t count, const std::vector<std::unique_ptr<T>>& source,
              std::vector<std::unique_ptr<T>>& target, Copy copy) {
    target.clear();
    for (std::int16_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::size_t>(i);
        target.push_back(index < source.size() && source[index] ? copy(*source[index])
                                                                : std::make_unique<T>());
    }
}
} // namespace

TQuad::TQuad() {
    AddQuad(Mesh, Corner1, Corner2, Corner3, Corner4, 0, 1.0f);
}

void TQuad::SetLayers(const std::vector<TQuadLayer>& layers) {
    Layers = layers;
}

void TQuad::DrawQuad() {
    ReplaceQuad(Mesh, 0, *this);
    DeriveMesh(Mesh);
    DrawMesh(Mesh, TVector3{0, 0, 0});
    DrawOutlines();
}

bool TQuad::HasOutlines() const {
    return Selected || DebugOutlines;
}

void TQuad::DrawOutlines() const {
    if (Selected)
        DrawQuadOutline(Corner1, Corner2, Corner3, Corner4, SelectedOutlineColor, SelectedOutlineWidth, true);
    if (DebugOutlines)
        DrawQuadOutline(Corner1, Corner2, Corner3, Corner4, DebugOutlineColor, DebugOutlineWidth, true);
}

void DrawQuadOutline(const TVector3& c1, const TVector3& c2, const TVector3& c3, const TVector3& c4,
                     const TColor4& color, std::uint8_t width, bool keepDepthTest) {
    BindTexture(-1);
    SetBlendMode(BlendOff);
    if (!keepDepthTest) glDisable(GL_DEPTH_TEST);
    const GLfloat rgba[4] = {color.Red, color.Green, color.Blue, color.Alpha};
    glColor4fv(rgba);
    glLineWidth(static_cast<GLfloat>(width));
    glBegin(GL_LINE_LOOP);
    // Both triangles: the loop crosses the shared diagonal c2-c3 on its way round.
    for (const TVector3* c : {&c1, &c2, &c3, &c2, &c4, &c3})
        glVertex3f(c->x, c->y, c->z);
    glEnd();
    if (!keepDepthTest) glEnable(GL_DEPTH_TEST);
}

TGLPremitives::~TGLPremitives() {
    ListShare.Release(ListId);
}

std::int32_t TGLPremitives::NewQuad() {
    const auto index = static_cast<std::size_t>(QuadCount);
    // Entries from QuadCount on are unused leftovers: one is replaced, or a new one appended.
    Quads.resize(index);
    Quads.emplace_back();
    return QuadCount++;
}

void TGLPremitives::DrawQuads() {
    // Each quad is tested as its own mesh would be, and the ones that pass are gathered into one
    // store and drawn by runs of equal texture. Quad by quad that is the same drawing in the same
    // order (less a translation by zero around each), without deriving a mesh per quad, and a
    // display list records a few long draws instead of one short one per quad. An outline
    // follows its quad, so the quads gathered so far are drawn before it.
    TRender passed;
    ReserveQuads(passed, static_cast<std::size_t>(std::max(QuadCount, 0)));
    const auto drawPassed = [&passed] {
        if (passed.ObjectCount == 0) return;
        DrawMeshAccepted(passed, TVector3{0, 0, 0});
        passed.ObjectCount = 0;
    };
    for (std::int32_t i = 0; i < QuadCount; ++i) {
        const TQuad& quad = Quads[static_cast<std::size_t>(i)];
        TVector3 lo, hi;
        QuadBox(quad, lo, hi);
        if (BoxInFrustum(lo, hi)) AppendQuad(passed, quad);
        if (quad.HasOutlines()) {
            drawPassed();
            quad.DrawOutlines();
        }
    }
    drawPassed();
}

void TGLPremitives::Assign(const TGLPremitives& source) {
    if (&source == this) return;
    ListShare.Release(ListId);
    ListId = source.ListId;
    source.ListShare.ShareWith(source.ListId, ListShare);
    ExtraWord = source.ExtraWord;
    Name = source.Name;

    // A count beyond the source's quads (a broken source) copies the quads there are.
    QuadCount = static_cast<std::int32_t>(
        std::min(static_cast<std::size_t>(std::max(source.QuadCount, 0)), source.Quads.size()));
    Quads.clear();
    Quads.resize(static_cast<std::size_t>(QuadCount));
    for (std::size_t i = 0; i < Quads.size(); ++i) {
        TQuad& q = Quads[i];
        const TQuad& s = source.Quads[i];
        static_cast<TQuadRecord&>(q) = s;
        q.Name = s.Name;
        q.Param = s.Param;
    }

    BoxCount = source.BoxCount;
    CopyKind(BoxCount, source.BoxList, BoxList, CopyBox);
    SphereCount = source.SphereCount;
    CopyKind(SphereCount, source.SphereList, SphereList, CopySphere);
    TorusCount = source.TorusCount;
    CopyKind(TorusCount, source.TorusList, TorusList, CopyTorus);
    Model3dsCount = source.Model3dsCount;
    CopyKind(Model3dsCount, source.Model3dsList, Model3dsList, CopyModel3ds);
    BlenderCount = source.BlenderCount;
    CopyKind(BlenderCount, source.BlenderList, BlenderList, CopyModelBlender);
}

void SeedModelNames(std::uint32_t seed) {
    ModelNameRandom.seed(seed);
}

TModel::TModel(const std::string& name) : Name(name) {
    if (Name.empty()) Name = DefaultModelNamePrefix + std::to_string(ModelNameRandom() % DefaultNameRange);
    Collision = std::make_unique<TCollision>(Name);
    // Boxes hug the quads: a model's boxes are its own surfaces, not a padded hull.
    Collision->Margin = 0;
}

TModel::~TModel() {
    DeleteDisplayLists();
}

void TModel::DeleteDisplayLists() {
    for (std::int32_t& list : DisplayLists) {
        if (list > 0) glDeleteLists(static_cast<GLuint>(list), 1);
        list = -1;
    }
}

void TModel::Clear() {
    if (PrimitiveCount == 0) return;
    DeleteDisplayLists();
    Primitives.clear();
    DisplayLists.clear();
    PrimitiveCount = 0;
}

void TModel::AddPrimitive() {
    ++PrimitiveCount;
    Primitives.resize(static_cast<std::size_t>(PrimitiveCount));
    DisplayLists.resize(static_cast<std::size_t>(PrimitiveCount), -1);
    CurrentPrimitive = static_cast<std::int16_t>(PrimitiveCount - 1);
    Primitives[static_cast<std::size_t>(CurrentPrimitive)] = std::make_unique<TGLPremitives>();
    DisplayLists[static_cast<std::size_t>(CurrentPrimitive)] = -1;
}

void TModel::LoadFromFile(std::string_view path) {
    LoadFromData(ReadObjectFile(path));
}

void TModel::LoadFromData(const TObjectFileData& data) {
    LoadFromData(TObjectFileData(data));
}

void TModel::LoadFromData(TObjectFileData&& data) {
    TakeQuads(std::move(data));
    BuildDisplayLists();
}

void TModel::TakeQuads(TObjectFileData&& data) {
    if (PrimitiveCount == 0) AddPrimitive();
    Name = std::move(data.Name);
    TGLPremitives& primitives = *Primitives[0];
    primitives.Quads.reserve(primitives.Quads.size() + data.Quads.size());
    Collision->Reserve(data.Quads.size());
    for (TQuadRecord& record : data.Quads) {
        TQuad& q = primitives.Quads[static_cast<std::size_t>(primitives.NewQuad())];
        static_cast<TQuadRecord&>(q) = std::move(record);
        Collision->AddBox(q.Corner1.x, q.Corner1.y, q.Corner1.z, q.Corner4.x, q.Corner4.y, q.Corner4.z);
    }
}

void TModel::BuildDisplayLists() {
    for (std::int16_t i = 0; i < PrimitiveCount; ++i) {
        std::int32_t& list = DisplayLists[static_cast<std::size_t>(i)];
        if (list > 0) glDeleteLists(static_cast<GLuint>(list), 1);
        list = static_cast<std::int32_t>(glGenLists(1));
        glNewList(static_cast<GLuint>(list), GL_COMPILE);
        Primitives[static_cast<std::size_t>(i)]->DrawQuads();
        glEndList();
    }
}

void TModel::Assign(const TModel& source) {
    if (&source == this) return;
    DeleteDisplayLists();
    PrimitiveCount = source.PrimitiveCount;
    CurrentPrimitive = source.CurrentPrimitive;
    Name = source.Name;
    ExtraVector1 = source.ExtraVector1;
    ExtraVector2 = source.ExtraVector2;
    ExtraVector3 = source.ExtraVector3;
    Scale = source.Scale;
    // The source's list names are never taken over: the copy compiles its own right after.
    DisplayLists.assign(static_cast<std::size_t>(std::max<std::int16_t>(PrimitiveCount, 0)), -1);
    Primitives.clear();
    for (std::int16_t i = 0; i < PrimitiveCount; ++i) {
        auto copy = std::make_unique<TGLPremitives>();
        const auto index = static_cast<std::size_t>(i);
        if (index < source.Primitives.size() && source.Primitives[index])
            copy->Assign(*source.Primitives[index]);
        Primitives.push_back(std::move(copy));
    }
    BuildDisplayLists();
}
