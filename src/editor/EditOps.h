// The editor's changes to a map as pure functions over its content, and the undo history that
// keeps every state since the map was loaded. Nothing here knows the scene or OpenGL: the caller
// brings the world up to date from the two contents a change leaves (see EditScene.h).
#pragma once

#include "editor/MapText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Grid steps Ctrl+G cycles through, in world units.
constexpr float GridSteps[] = {1, 2, 4, 8, 16};
constexpr int GridStepCount = 5;
// 8 units: the demo world's walls and tiles come in eights, so moves stay on its lines.
constexpr int DefaultGridIndex = 3;

// Placement indices, ascending, without repeats.
using TSelection = std::vector<std::size_t>;

// Every selected placement moved by `delta`; their lines get the new offset tokens.
TMapContent MoveSelection(const TMapContent& content, const TSelection& selection, TVector3 delta,
                          char separator);
// Copies of the selected placements moved by `delta`, appended after the last placement in
// selection order; `copies` becomes their indices.
TMapContent DuplicateSelection(const TMapContent& content, const TSelection& selection, TVector3 delta,
                               char separator, const std::string& eol, TSelection& copies);
// The content without the selected placements.
TMapContent DeleteSelection(const TMapContent& content, const TSelection& selection);
// Why a model of the object list cannot be placed by a map, or "" when it can: the map reader
// takes a placement's name up to the first space, so such a name would never read back.
std::string UnplaceableReason(const std::string& modelName);
// A new placement of `model` at `offset`, appended last.
TMapContent AddPlacement(const TMapContent& content, const std::string& model, TVector3 offset,
                         char separator, const std::string& eol);
// The start point set to `start`, line 1's other bytes kept.
TMapContent SetStartPoint(const TMapContent& content, TVector3 start, char separator);

// Every state since the map was loaded: Undo walks back, Redo forward, a new change after an
// undo drops the states that were undone.
struct TEditHistory {
    std::vector<TMapContent> Undone; // states before the current one, oldest first
    std::vector<TMapContent> Redone; // states undone, the next redo last
    TMapContent Current;
    TMapContent Saved; // what the file holds: the load, or the last save
    // Counts every change, undo and redo since the load: tells one moment of editing from another.
    std::uint64_t Revision = 0;

    void Reset(const TMapContent& loaded);
    void Change(TMapContent next);
    // False when there is nothing to undo (or redo).
    bool Undo();
    bool Redo();
    bool Unsaved() const { return !(Current == Saved); }
    // Heap bytes the undo and redo states hold (capacities, as the allocator gives them out),
    // not counting the current content or the saved one.
    std::size_t Bytes() const;
};
