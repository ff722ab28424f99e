// Shared display-list names, deleted once.
#include "objects/DisplayListShare.h"

#include <GL/gl.h>

TDisplayListShare::Owner::~Owner() {
    if (Id > 0) glDeleteLists(static_cast<GLuint>(Id), 1);
}

void TDisplayListShare::ShareWith(std::int32_t listId, TDisplayListShare& copy) const {
    if (listId <= 0) {
        copy.Part.reset();
        return;
    }
    if (!Part || Part->Id != listId) Part = std::make_shared<Owner>(listId);
    copy.Part = Part;
}

void TDisplayListShare::Release(std::int32_t listId) {
    if (Part && Part->Id == listId) {
        Part.reset();
        return;
    }
    // The holder's field was set without sharing: the list is this holder's alone. A stale part
    // for another name is dropped too.
    Part.reset();
    if (listId > 0) glDeleteLists(static_cast<GLuint>(listId), 1);
}
