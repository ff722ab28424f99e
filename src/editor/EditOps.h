// The editor's changes to a map as steps over its content, and the undo history that keeps each
// step by what it replaced. Nothing here knows the scene or OpenGL: every change, undo and redo
// says what it touched (TEditTouched), and Editor.cpp brings the scene up to date from that.
#pragma once

#include "common/UndoLimit.h"
#include "editor/MapText.h"
#include "geometry/MeshPatch.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Grid steps Ctrl+G cycles through, in world units.
constexpr float GridSteps[] = {1, 2, 4, 8, 16};
constexpr int GridStepCount = 5;
// 8 units: the demo world's walls and tiles come in eights, so moves stay on its lines.
constexpr int DefaultGridIndex = 3;

// Placement indices, ascending, without repeats.
using TSelection = std::vector<std::size_t>;

// One change to a map's content, holding only the side of it the content does not have.
// Exchange makes the change and leaves in the step what the change replaced, so the same step
// undoes on the next Exchange and redoes on the one after. A move keeps the moved lines, a
// duplicate or an add only where its placements went, a delete the placements it removed.
struct TEditStep {
    // A line whose numbers differ between the sides: a placement's, by its index among the
    // placements both sides share (every placement, when none came or went), with its offset;
    // or line 1 (StartLineIndex), with the start point.
    struct TLineEdit {
        std::size_t Index = 0;
        TVector3 Offset;
        std::string Line;
    };
    // A placement only the step's side has, at its index there.
    struct TKept {
        std::size_t Index = 0;
        TEditPlacement Placement;
    };
    std::vector<TLineEdit> Lines; // ascending, so line 1 comes last
    std::vector<TKept> In;        // ascending: Exchange puts them in
    std::vector<std::size_t> Out; // placements only the content has, ascending: Exchange takes them out
    bool Empty() const { return Lines.empty() && In.empty() && Out.empty(); }
};
constexpr std::size_t StartLineIndex = ~std::size_t{0};

// What one change, undo or redo touched: what the scene, and anything else derived from the
// placements (drawing, baked light, entities), must bring up to date, and nothing more.
struct TEditTouched {
    std::vector<std::size_t> Moved;   // offset or line changed in place, by index after, ascending
    std::vector<std::size_t> Added;   // by index after, ascending
    std::vector<std::size_t> Removed; // by index before, ascending
    bool Start = false;               // the start point changed
    // Which quads exist changed: the world has to be assembled again.
    bool Layout() const { return !Added.empty() || !Removed.empty(); }
    bool Empty() const { return Moved.empty() && !Layout() && !Start; }
    // What bringing the world mesh up to date touched there; filled by the one who does it.
    TMeshTouched Mesh;
};

// Makes the change `step` holds to `content` and leaves in it what the change replaced.
TEditTouched Exchange(TMapContent& content, TEditStep& step);

// The steps of each change, made against `content`. Every selected placement moved by `delta`;
// their lines get the new offset tokens.
TEditStep MoveStep(const TMapContent& content, const TSelection& selection, TVector3 delta, char separator);
// Copies of the selected placements moved by `delta`, appended after the last placement in
// selection order; `copies` becomes their indices.
TEditStep DuplicateStep(const TMapContent& content, const TSelection& selection, TVector3 delta,
                        char separator, const std::string& eol, TSelection& copies);
// The selected placements taken out.
TEditStep DeleteStep(const TMapContent& content, const TSelection& selection);
// A new placement of `model` at `offset`, appended last.
TEditStep AddStep(const TMapContent& content, const std::string& model, TVector3 offset, char separator,
                  const std::string& eol);
// The start point set to `start`, line 1's other bytes kept.
TEditStep StartStep(const TMapContent& content, TVector3 start, char separator);
// `content` made into `next` whole (a recovery): placements equal at the start and at the end are
// shared, the ones between them taken out and put in.
TEditStep ReplaceStep(const TMapContent& content, const TMapContent& next);

// The same changes as new contents.
TMapContent MoveSelection(const TMapContent& content, const TSelection& selection, TVector3 delta,
                          char separator);
TMapContent DuplicateSelection(const TMapContent& content, const TSelection& selection, TVector3 delta,
                               char separator, const std::string& eol, TSelection& copies);
TMapContent DeleteSelection(const TMapContent& content, const TSelection& selection);
TMapContent AddPlacement(const TMapContent& content, const std::string& model, TVector3 offset,
                         char separator, const std::string& eol);
TMapContent SetStartPoint(const TMapContent& content, TVector3 start, char separator);

// Why a model of the object list cannot be placed by a map, or "" when it can: the map reader
// takes a placement's name up to the first space, so such a name would never read back.
std::string UnplaceableReason(const std::string& modelName);

// The steps since the map was loaded: Undo walks back, Redo forward, a new change after an undo
// drops the steps that were undone. The steps' bytes are held to Limit by dropping the oldest
// undo steps; the newest change is kept even when it alone is larger.
struct TEditHistory {
    std::deque<TEditStep> Undone;  // oldest first
    std::vector<TEditStep> Redone; // the next redo last
    TMapContent Current;
    // Counts every change, undo and redo since the load: tells one moment of editing from another.
    std::uint64_t Revision = 0;
    std::size_t Limit = DefaultUndoMegabytes * UndoMegabyte;
    std::size_t DroppedSteps = 0; // undo steps dropped for Limit since the load

    void Reset(const TMapContent& loaded);
    // Makes a step made against Current. One that changes nothing is not kept.
    TEditTouched Change(TEditStep step);
    TEditTouched Change(const TMapContent& next);
    // False when there is nothing to undo (or redo); `touched`, when given, says what changed.
    bool Undo(TEditTouched* touched = nullptr);
    bool Redo(TEditTouched* touched = nullptr);
    // Current differs from what the file holds (the load, or the last save): by a hash of the
    // content, so undoing back to the saved state, or moving there again, reads as saved.
    bool Unsaved() const { return Hash != SavedHash; }
    void MarkSaved() { SavedHash = Hash; }
    // Heap bytes the undo and redo steps hold: each step's own size and its vectors' and strings'
    // capacities, as the allocator gives them out (the containers' spare room and the current
    // content not counted). What Limit holds.
    std::size_t Bytes() const { return Held; }
    // True once, the first time since the load that Limit dropped steps.
    bool TakeLimitNotice();

  private:
    TEditTouched Apply(TEditStep& step);
    template <typename From, typename To> bool Shift(From& from, To& to, TEditTouched* touched);
    void Trim();
    std::uint64_t Hash = 0, SavedHash = 0;
    std::size_t Held = 0;
    bool LimitReached = false, LimitNoticeDue = false;
};
