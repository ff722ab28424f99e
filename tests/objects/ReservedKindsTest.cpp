// Building and copying the object model without a context: primitive-list copies, the reserved
// kinds' copy and release rules, model naming.
#include "objects/Objects.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Fills object-model values by hand, copies or releases them, and compares field by field, so each
// expectation fixes a default, a copy rule or an ownership rule. The copy tests set a source list,
// call Assign on a fresh one and read the result, which separates fields that travel from fields
// that keep their constructed value. Model names come from state shared between models, so a test
// that needs a known sequence seeds it first. The last test uses weak pointers to watch when
// shared data is freed.
TEST(ObjectModel, NewQuadCountsAndQuadDefaults) {
    TGLPremitives list;
    EXPECT_EQ(list.NewQuad(), 0);
    EXPECT_EQ(list.NewQuad(), 1);
    EXPECT_EQ(list.NewQuad(), 2);
    EXPECT_EQ(list.QuadCount, 3);
    EXPECT_EQ(list.ListId, -1);
    EXPECT_EQ(list.BoxCount + list.SphereCount + list.TorusCount + list.Model3dsCount + list.BlenderCount, 0);
    const TQuad& q = list.Quads[2];
    EXPECT_EQ(q.ModeCode, 2);
    EXPECT_EQ(q.ExtraVector3.y, 100);
    EXPECT_EQ(q.Colors[3].Alpha, 1);
    EXPECT_TRUE(q.Layers.empty());
    // The quad's own mesh has its one slot from the start, so drawing can refill it.
    ASSERT_EQ(q.Mesh.ObjectCount, 1u);
    EXPECT_EQ(q.Mesh.Objects[0].VertexCount, 4u);
}

TEST(ObjectModel, ModelNamesAndCollisionList) {
    TModel named("crate");
    EXPECT_EQ(named.Name, "crate");
    EXPECT_EQ(named.Collision->Name, "crate");
    EXPECT_EQ(named.Collision->Margin, 0.0f);
    EXPECT_EQ(named.PrimitiveCount, 0);
    EXPECT_EQ(named.Scale.x, 1.0f);

    // The pattern accepts 0 or up to five digits with no leading zero, so std::stoi below cannot
    // overflow before the check against 32000.
    const std::regex generated("Drask3DObject:(0|[1-9][0-9]{0,4})");
    for (int i = 0; i < 50; ++i) {
        TModel unnamed("");
        // The match holds iterators into unnamed.Name, so it may only be read while that model is
        // alive and its name unchanged.
        std::smatch m;
        ASSERT_TRUE(std::regex_match(unnamed.Name, m, generated)) << unnamed.Name;
        EXPECT_LT(std::stoi(m[1]), 32000);
        EXPECT_EQ(unnamed.Collision->Name, unnamed.Name);
    }

    // The names come from explicit state: the same seed gives the same sequence again, and the
    // sequence does not repeat one name over and over.
    const auto names = [](std::uint32_t seed) {
        // Seeding on each call makes the five names depend on the seed alone; the fifty models
        // above have already moved the shared state on.
        SeedModelNames(seed);
        std::vector<std::string> out;
        for (int i = 0; i < 5; ++i)
            out.push_back(TModel("").Name);
        return out;
    };
    const std::vector<std::string> first = names(7);
    EXPECT_EQ(names(7), first);
    EXPECT_NE(names(8), first);
    EXPECT_NE(first[0], first[1]);
}

TEST(ObjectModel, AddPrimitiveStartsUncompiled) {
    TModel model("crate");
    model.AddPrimitive();
    model.AddPrimitive();
    EXPECT_EQ(model.PrimitiveCount, 2);
    // CurrentPrimitive is the index of the newest list, so after two additions it is 1 while the
    // count is 2.
    EXPECT_EQ(model.CurrentPrimitive, 1);
    EXPECT_EQ(model.DisplayLists, (std::vector<std::int32_t>{-1, -1}));
    ASSERT_EQ(model.Primitives.size(), 2u);
    EXPECT_EQ(model.Primitives[1]->QuadCount, 0);
}

TEST(ObjectModel, PrimitiveListAssignCopiesQuadsWithOwnMeshes) {
    TGLPremitives source;
    source.Name = "walls";
    source.ExtraWord = 12;
    for (int i = 0; i < 3; ++i) {
        // NewQuad returns the index of the quad it adds, so the reference is taken only once that
        // quad exists, and anew on each pass.
        TQuad& q = source.Quads[static_cast<size_t>(source.NewQuad())];
        // Using i in the corners, layers and Param makes the three quads differ, so a copy that
        // mixed up their order would fail.
        q.Corner1 = {float(i), 1, 2};
        q.Corner4 = {3, 4, float(i)};
        q.Colors[2] = {0.5f, 0.25f, 0, 1};
        q.Layers = {MakeQuadLayer(i, 2, 0, 1, 2, 3, {1, 1, 1}, {2, 2, 2}),
                    MakeQuadLayer(9, 1, 0, 0, 0, 0, {}, {})};
        q.Param = 40 + i;
        // A new quad has ModeCode 2, so 0 in the copy can only come from the source.
        q.ModeCode = 0;
        q.Selected = true;
        q.ExtraByte3 = 9;
    }
    TGLPremitives copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Name, "walls");
    EXPECT_EQ(copy.ExtraWord, 12);
    ASSERT_EQ(copy.QuadCount, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TQuad& a = source.Quads[static_cast<size_t>(i)];
        const TQuad& b = copy.Quads[static_cast<size_t>(i)];
        EXPECT_EQ(b.Corner1.x, a.Corner1.x);
        EXPECT_EQ(b.Corner4.z, a.Corner4.z);
        EXPECT_EQ(b.Colors[2].Green, 0.25f);
        ASSERT_EQ(b.Layers.size(), 2u);
        EXPECT_EQ(b.Layers[0].Texture, i);
        // The 3 is the sixth argument passed to MakeQuadLayer above. It belongs to the layer; the
        // quad has an ExtraByte3 of its own, which is not copied.
        EXPECT_EQ(b.Layers[0].ExtraByte3, 3);
        EXPECT_EQ(b.Layers[1].Texture, 9);
        EXPECT_EQ(b.Param, 40 + i);
        EXPECT_EQ(b.ModeCode, 0);
        EXPECT_FALSE(b.Selected) << "selection is not copied";
        EXPECT_EQ(b.ExtraByte3, 0) << "set by construction only";
        EXPECT_NE(&b.Mesh, &a.Mesh);
        EXPECT_EQ(b.Mesh.ObjectCount, 1u);
    }
}

TEST(ReservedKinds, CopyRules) {
    TGLPremitives source;
    auto box = std::make_unique<TBox>();
    EXPECT_EQ(box->ExtraVector3.x, 8);
    EXPECT_EQ(box->ExtraBytes[3], 1);
    box->Name = "crate";
    box->Param = 5;
    box->Param2 = 6;
    box->ExtraVector1 = {1, 2, 3};
    box->ExtraBytes = {4, 3, 2, 1};
    // Green and alpha differ from the constructed value of 1, so they show whether the colour was
    // copied; red would be 1 either way.
    box->Color = {1, 0, 0, 0.5f};
    source.BoxList.push_back(std::move(box));
    // The count is a field apart from the vector, and push_back does not touch it, so the two are
    // brought into step by hand for every kind.
    source.BoxCount = 1;

    auto torus = std::make_unique<TTorus>();
    torus->Name = "ring";
    // The box's Param2 is copied but the torus's is not: this 5 shows up as 0 in the copy.
    torus->Param2 = 5;
    torus->ExtraValues1[5] = 2.5f;
    torus->ExtraValues2[2] = 7;
    source.TorusList.push_back(std::move(torus));
    source.TorusCount = 1;

    auto sphere = std::make_unique<TSphere>();
    sphere->ExtraWord = 3;
    sphere->ExtraValues2[1] = 4;
    source.SphereList.push_back(std::move(sphere));
    source.SphereCount = 1;

    TGLPremitives copy;
    copy.Assign(source);
    ASSERT_EQ(copy.BoxCount, 1);
    const TBox& b = *copy.BoxList[0];
    EXPECT_EQ(b.Name, "crate");
    EXPECT_EQ(b.Param, 5);
    EXPECT_EQ(b.Param2, 6);
    EXPECT_EQ(b.ExtraVector1.z, 3);
    EXPECT_EQ(b.ExtraBytes, (std::array<std::uint8_t, 4>{4, 3, 2, 1}));
    EXPECT_EQ(b.Color.Red, 1);
    EXPECT_EQ(b.Color.Green, 1) << "the colour is not copied";
    EXPECT_EQ(b.Color.Alpha, 1);

    ASSERT_EQ(copy.TorusCount, 1);
    EXPECT_EQ(copy.TorusList[0]->Name, "ring");
    EXPECT_EQ(copy.TorusList[0]->Param2, 0) << "Param2 is not copied";
    EXPECT_EQ(copy.TorusList[0]->ExtraValues1[5], 2.5f);
    EXPECT_EQ(copy.TorusList[0]->ExtraValues2[2], 7);

    ASSERT_EQ(copy.SphereCount, 1);
    EXPECT_EQ(copy.SphereList[0]->ExtraWord, 3);
    EXPECT_EQ(copy.SphereList[0]->ExtraValues2[1], 4);
    EXPECT_EQ(copy.SphereList[0]->ListId, source.SphereList[0]->ListId);
}

TEST(ReservedKinds, SharedModelsAndPolygonsGoWithTheLastHolder) {
    std::weak_ptr<T3DModel> model;
    std::weak_ptr<std::vector<TPoligon>> polygons;
    // Declared outside the block so that the copy outlives the source list.
    auto copy = std::make_unique<TGLPremitives>();
    {
        TGLPremitives source;
        auto holder = std::make_unique<TModel3ds>();
        // The model gets an object with a texture holder and a material with one part, so freeing
        // it has to go through nested owners too.
        holder->Model3ds->Objects3d.push_back(std::make_unique<T3DObject>());
        holder->Model3ds->Objects3d[0]->TextureHolder = std::make_unique<TTextureHolder>();
        holder->Model3ds->Materials.push_back(std::make_unique<TMaterial>());
        holder->Model3ds->Materials[0]->Parts[1] = std::make_unique<TPlainObject>();
        holder->ExtraValues[8] = 9;
        // The weak pointer is taken before holder is moved away, and it does not keep the model
        // alive.
        model = holder->Model3ds;
        source.Model3dsList.push_back(std::move(holder));
        source.Model3dsCount = 1;

        auto blender = std::make_unique<TModelBlender>();
        blender->GameObj.Values[4] = 5;
        blender->GameObj.Poligons.Items = std::make_shared<std::vector<TPoligon>>(2);
        polygons = blender->GameObj.Poligons.Items;
        source.BlenderList.push_back(std::move(blender));
        source.BlenderCount = 1;

        copy->Assign(source);
        // lock() makes a temporary owner that ends with this statement, so it does not affect the
        // expiry checks below.
        EXPECT_EQ(copy->Model3dsList[0]->Model3ds, model.lock()) << "the copy refers to the source's model";
        EXPECT_EQ(copy->Model3dsList[0]->ExtraValues[8], 9);
        EXPECT_EQ(copy->BlenderList[0]->GameObj.Values[4], 5);
        EXPECT_EQ(copy->BlenderList[0]->GameObj.Poligons.Items, polygons.lock()) << "shared, not duplicated";
    }
    EXPECT_FALSE(model.expired()) << "the copy still holds the model";
    EXPECT_FALSE(polygons.expired());
    copy.reset();
    EXPECT_TRUE(model.expired()) << "released with the last holder";
    EXPECT_TRUE(polygons.expired());
}

} // namespace
