// Changes to a map's content, each a new content, and the history of them.
#include "editor/EditOps.h"

#include <algorithm>

namespace {
bool Selected(const TSelection& selection, std::size_t index) {
    return std::binary_search(selection.begin(), selection.end(), index);
}

TVector3 Add(TVector3 a, TVector3 b) {
    return TVector3{a.x + b.x, a.y + b.y, a.z + b.z};
}

// A string's own allocation, or nothing while it fits in the string itself.
std::size_t HeapBytes(const std::string& s) {
    return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
}

std::size_t HeapBytes(const TMapContent& content) {
    std::size_t bytes = HeapBytes(content.StartLine) + content.Placements.capacity() * sizeof(TEditPlacement);
    for (const TEditPlacement& p : content.Placements)
        bytes += HeapBytes(p.Name) + HeapBytes(p.Line) + HeapBytes(p.Eol);
    return bytes;
}
} // namespace

TMapContent MoveSelection(const TMapContent& content, const TSelection& selection, TVector3 delta,
                          char separator) {
    TMapContent next = content;
    for (std::size_t i : selection) {
        if (i >= next.Placements.size()) continue;
        TEditPlacement& p = next.Placements[i];
        p.Offset = Add(p.Offset, delta);
        p.Line = WithOffset(p.Line, p.Offset, separator);
    }
    return next;
}

TMapContent DuplicateSelection(const TMapContent& content, const TSelection& selection, TVector3 delta,
                               char separator, const std::string& eol, TSelection& copies) {
    TMapContent next = content;
    copies.clear();
    for (std::size_t i : selection) {
        if (i >= content.Placements.size()) continue;
        TEditPlacement copy = content.Placements[i];
        copy.Offset = Add(copy.Offset, delta);
        copy.Line = WithOffset(copy.Line, copy.Offset, separator);
        copy.Eol = eol;
        copies.push_back(next.Placements.size());
        next.Placements.push_back(std::move(copy));
    }
    return next;
}

TMapContent DeleteSelection(const TMapContent& content, const TSelection& selection) {
    TMapContent next = content;
    next.Placements.clear();
    for (std::size_t i = 0; i < content.Placements.size(); ++i)
        if (!Selected(selection, i)) next.Placements.push_back(content.Placements[i]);
    // A line left last keeps its line end; FormatMapText gives one to a line that had none.
    return next;
}

std::string UnplaceableReason(const std::string& modelName) {
    if (modelName.empty()) return "a model without a name cannot be placed by a map";
    if (modelName.find(' ') != std::string::npos)
        return "\"" + modelName + "\" has a space in its name, and the map reader ends a name at a space";
    return {};
}

TMapContent AddPlacement(const TMapContent& content, const std::string& model, TVector3 offset,
                         char separator, const std::string& eol) {
    TMapContent next = content;
    TEditPlacement p;
    p.Name = model;
    p.Offset = offset;
    p.Line = NewPlacementLine(model, offset, separator);
    p.Eol = eol;
    next.Placements.push_back(std::move(p));
    return next;
}

TMapContent SetStartPoint(const TMapContent& content, TVector3 start, char separator) {
    TMapContent next = content;
    next.StartPoint = start;
    next.StartLine = WithStartPoint(content.StartLine, start, separator);
    return next;
}

void TEditHistory::Reset(const TMapContent& loaded) {
    Undone.clear();
    Redone.clear();
    Current = loaded;
    Saved = loaded;
    ++Revision;
}

void TEditHistory::Change(TMapContent next) {
    if (next == Current) return;
    Undone.push_back(std::move(Current));
    Current = std::move(next);
    Redone.clear();
    ++Revision;
}

bool TEditHistory::Undo() {
    if (Undone.empty()) return false;
    Redone.push_back(std::move(Current));
    Current = std::move(Undone.back());
    Undone.pop_back();
    ++Revision;
    return true;
}

bool TEditHistory::Redo() {
    if (Redone.empty()) return false;
    Undone.push_back(std::move(Current));
    Current = std::move(Redone.back());
    Redone.pop_back();
    ++Revision;
    return true;
}

std::size_t TEditHistory::Bytes() const {
    std::size_t bytes = (Undone.capacity() + Redone.capacity()) * sizeof(TMapContent);
    for (const TMapContent& c : Undone)
        bytes += HeapBytes(c);
    for (const TMapContent& c : Redone)
        bytes += HeapBytes(c);
    return bytes;
}
