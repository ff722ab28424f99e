// Copy and release rules of the reserved object kinds.
#include "objects/ReservedKinds.h"

// This body runs before the members are destroyed, so ListShare can still decide whether the list
// goes or stays for a copy.
TSphere::~TSphere() {
    ListShare.Release(ListId);
}
TTorus::~TTorus() {
    ListShare.Release(ListId);
}

// Copied field by field: a field added to TBox keeps its default in copies until it gets a line
// here.
std::unique_ptr<TBox> CopyBox(const TBox& source) {
    auto box = std::make_unique<TBox>();
    box->Name = source.Name;
    box->Param = source.Param;
    box->ExtraVector1 = source.ExtraVector1;
    box->Param2 = source.Param2;
    box->ExtraVector2 = source.ExtraVector2;
    box->ExtraVector3 = source.ExtraVector3;
    box->ExtraBytes = source.ExtraBytes;
    return box;
}

std::unique_ptr<TSphere> CopySphere(const TSphere& source) {
    auto sphere = std::make_unique<TSphere>();
    sphere->Name = source.Name;
    sphere->ExtraValues1 = source.ExtraValues1;
    sphere->ExtraValues2 = source.ExtraValues2;
    sphere->ExtraWord = source.ExtraWord;
    sphere->ListId = source.ListId;
    // ListId alone would leave two spheres naming one list with unconnected shares; this ties
    // them, so the first to go does not delete it.
    source.ListShare.ShareWith(source.ListId, sphere->ListShare);
    return sphere;
}

std::unique_ptr<TTorus> CopyTorus(const TTorus& source) {
    auto torus = std::make_unique<TTorus>();
    torus->Name = source.Name;
    torus->ExtraValues1 = source.ExtraValues1;
    torus->ExtraValues2 = source.ExtraValues2;
    torus->ListId = source.ListId;
    source.ListShare.ShareWith(source.ListId, torus->ListShare);
    return torus;
}

std::unique_ptr<TModel3ds> CopyModel3ds(const TModel3ds& source) {
    auto holder = std::make_unique<TModel3ds>();
    holder->Name = source.Name;
    holder->ExtraValues = source.ExtraValues;
    // Both holders now see each other's changes to the model, and its textures are deleted once,
    // by ~T3DObject.
    holder->Model3ds = source.Model3ds; // the model made for the new holder goes here
    return holder;
}

std::unique_ptr<TModelBlender> CopyModelBlender(const TModelBlender& source) {
    auto holder = std::make_unique<TModelBlender>();
    holder->Name = source.Name;
    holder->ExtraValues = source.ExtraValues;
    // TGameObj's own assignment decides what is shared here.
    holder->GameObj = source.GameObj;
    return holder;
}
