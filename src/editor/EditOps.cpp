// Changes to a map's content as steps that keep what they replace, and the history of them.
#include "editor/EditOps.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {
TVector3 Add(TVector3 a, TVector3 b) {
    return TVector3{a.x + b.x, a.y + b.y, a.z + b.z};
}

// The raw bits let comparison and hashing tell 0 from -0, which == treats as equal, and let a NaN
// match itself, which == denies. Copying with memcpy keeps the reinterpretation well defined.
std::uint32_t Bits(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Bit for bit: a step is kept only when some byte or number of the content really changes.
bool SamePoint(TVector3 a, TVector3 b) {
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
}

// A string's own allocation, or nothing while it fits in the string itself.
std::size_t HeapBytes(const std::string& s) {
    // An empty string's capacity is the room inside the object itself. Anything larger lives on
    // the heap, where the terminating zero takes one more byte than capacity() tells.
    return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
}

std::size_t HeapBytes(const TEditPlacement& p) {
    return HeapBytes(p.Name) + HeapBytes(p.Line) + HeapBytes(p.Eol);
}

// Counts capacities, not sizes, so the same step measures the same when it is added to Held and
// when it is taken off. Steps must therefore be moved between the lists: a copy may have smaller
// capacities, and Held would drift.
std::size_t StepBytes(const TEditStep& step) {
    std::size_t bytes = sizeof(TEditStep) + step.Lines.capacity() * sizeof(TEditStep::TLineEdit) +
                        step.In.capacity() * sizeof(TEditStep::TKept) +
                        step.Out.capacity() * sizeof(std::size_t);
    for (const TEditStep::TLineEdit& edit : step.Lines)
        bytes += HeapBytes(edit.Line);
    for (const TEditStep::TKept& kept : step.In)
        bytes += HeapBytes(kept.Placement);
    return bytes;
}

// The content's hash: the start line's and every placement's at its index, summed, so a change
// of a few lines updates it from those lines alone.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15u;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

std::uint64_t TextHash(const std::string& text) {
    return std::hash<std::string>{}(text);
}

// The index goes into the hash because ContentHash sums its terms: without it, two lines trading
// places would leave the sum as it was.
std::uint64_t LineHash(std::size_t index, TVector3 numbers, const std::string& line) {
    std::uint64_t h = Mix(Mix(index) ^ TextHash(line));
    h = Mix(h ^ Bits(numbers.x));
    // y is widened before the shift, since shifting a 32-bit value by 32 is undefined. It fills
    // the high half and z the low, so exchanging the two changes the word.
    return Mix(h ^ (std::uint64_t{Bits(numbers.y)} << 32 | Bits(numbers.z)));
}

std::uint64_t PlacementHash(const TMapContent& content, std::size_t index) {
    const TEditPlacement& p = content.Placements[index];
    // Name and Eol sit at different depths of Mix, so they do not simply cancel or trade places
    // the way two plainly xored hashes would.
    return Mix(LineHash(index, p.Offset, p.Line) ^ Mix(TextHash(p.Name) ^ Mix(TextHash(p.Eol))));
}

std::uint64_t StartHash(const TMapContent& content) {
    return LineHash(StartLineIndex, content.StartPoint, content.StartLine);
}

// A wrapping unsigned sum does not depend on order, and any term can be subtracted again exactly.
// TEditHistory::Apply relies on that to replace single terms.
std::uint64_t ContentHash(const TMapContent& content) {
    std::uint64_t h = StartHash(content);
    for (std::size_t i = 0; i < content.Placements.size(); ++i)
        h += PlacementHash(content, i);
    return h;
}

// `step` is taken by value because Exchange overwrites it with the undo side, which is of no use
// here and goes with the copy.
TMapContent Exchanged(const TMapContent& content, TEditStep step) {
    TMapContent next = content;
    Exchange(next, step);
    return next;
}
} // namespace

// Works in three index spaces: Out counts in the content before, Lines among the placements left
// once Out is gone, In in the content after. Taking out, editing and putting in must run in that
// order. With A B C, Out {1} and In {X at 0}, B leaves, A and C remain as 0 and 1, and the result
// is X A C; the step then holds In {B at 1} and Out {0}.
TEditTouched Exchange(TMapContent& content, TEditStep& step) {
    TEditTouched touched;
    std::vector<TEditPlacement>& places = content.Placements;
    // Out first: what is left are the placements both sides share, which the line edits count.
    std::vector<TEditStep::TKept> taken;
    if (!step.Out.empty()) {
        taken.reserve(step.Out.size());
        std::vector<TEditPlacement> kept;
        kept.reserve(places.size());
        std::size_t k = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            // One pass with a single cursor, so Out must ascend without repeats: after {2, 1} the
            // 1 would be passed over. An index beyond the end matches nothing and does not come
            // back in the reversed step.
            if (k < step.Out.size() && step.Out[k] == i) {
                taken.push_back(TEditStep::TKept{i, std::move(places[i])});
                touched.Removed.push_back(i);
                ++k;
            } else {
                kept.push_back(std::move(places[i]));
            }
        }
        places = std::move(kept);
    }
    for (TEditStep::TLineEdit& edit : step.Lines) {
        if (edit.Index == StartLineIndex) {
            // Swapping, not assigning, is what leaves the replaced values in the step for the way
            // back.
            std::swap(content.StartPoint, edit.Offset);
            std::swap(content.StartLine, edit.Line);
            touched.Start = true;
        } else if (edit.Index < places.size()) {
            std::swap(places[edit.Index].Offset, edit.Offset);
            std::swap(places[edit.Index].Line, edit.Line);
        }
    }
    std::vector<std::size_t> added;
    if (!step.In.empty()) {
        added.reserve(step.In.size());
        std::vector<TEditPlacement> merged;
        merged.reserve(places.size() + step.In.size());
        std::size_t from = 0;
        // Shared placements are drawn until the next kept one is due at its index. An index beyond
        // the end lands last, and `added` records the place really taken, so the reverse removes
        // the right one.
        for (TEditStep::TKept& kept : step.In) {
            while (merged.size() < kept.Index && from < places.size())
                merged.push_back(std::move(places[from++]));
            added.push_back(merged.size());
            merged.push_back(std::move(kept.Placement));
        }
        while (from < places.size())
            merged.push_back(std::move(places[from++]));
        places = std::move(merged);
    }
    // A shared placement's index after: its index among the shared ones plus the added before it.
    std::size_t skipped = 0;
    // Both lists ascend, so `skipped` never has to go back. With shared S0 S1 S2 and placements
    // added at 1 and 2, the edit of S1 passes 1 <= 1, then 2 <= 2, and S1 is reported at 1 + 2 =
    // 3.
    for (const TEditStep::TLineEdit& edit : step.Lines) {
        if (edit.Index == StartLineIndex) continue;
        while (skipped < added.size() && added[skipped] <= edit.Index + skipped)
            ++skipped;
        if (edit.Index + skipped < places.size()) touched.Moved.push_back(edit.Index + skipped);
    }
    // Copied here because the list itself is moved into the step two lines on.
    touched.Added = added;
    // What was taken out goes back in at its old index, and what was put in is taken out at its
    // new one. The line edits keep their indices, since the shared placements are the same in both
    // directions.
    step.In = std::move(taken);
    step.Out = std::move(added);
    return touched;
}

TEditStep MoveStep(const TMapContent& content, const TSelection& selection, TVector3 delta, char separator) {
    TEditStep step;
    for (std::size_t i : selection) {
        if (i >= content.Placements.size()) continue;
        const TEditPlacement& p = content.Placements[i];
        TEditStep::TLineEdit edit{i, Add(p.Offset, delta), {}};
        edit.Line = WithOffset(p.Line, edit.Offset, separator);
        // A move can come to nothing: 16777216 + 1 rounds back to 16777216 in a float. If the
        // line's text stays the same too, no edit is made, and a step without edits is not kept by
        // the history.
        if (!SamePoint(edit.Offset, p.Offset) || edit.Line != p.Line) step.Lines.push_back(std::move(edit));
    }
    return step;
}

TEditStep DuplicateStep(const TMapContent& content, const TSelection& selection, TVector3 delta,
                        char separator, const std::string& eol, TSelection& copies) {
    TEditStep step;
    // Cleared before `selection` is read, so the two must not be the same vector.
    copies.clear();
    for (std::size_t i : selection) {
        if (i >= content.Placements.size()) continue;
        TEditPlacement copy = content.Placements[i];
        copy.Offset = Add(copy.Offset, delta);
        copy.Line = WithOffset(copy.Line, copy.Offset, separator);
        copy.Eol = eol;
        // With 10 placements and selection {2, 5}, the copies get 10 and 11: the indices they will
        // have once the step is exchanged, not before.
        copies.push_back(content.Placements.size() + copies.size());
        step.In.push_back(TEditStep::TKept{copies.back(), std::move(copy)});
    }
    return step;
}

// Only indices are needed: Exchange moves the removed placements into the step's In, and that is
// what an undo puts back.
TEditStep DeleteStep(const TMapContent& content, const TSelection& selection) {
    TEditStep step;
    // A line left last keeps its line end; FormatMapText gives one to a line that had none.
    for (std::size_t i : selection)
        if (i < content.Placements.size()) step.Out.push_back(i);
    return step;
}

// The name is taken as given; a caller asks UnplaceableReason first. The index one past the last
// placement makes Exchange append.
TEditStep AddStep(const TMapContent& content, const std::string& model, TVector3 offset, char separator,
                  const std::string& eol) {
    TEditStep step;
    TEditPlacement p;
    p.Name = model;
    p.Offset = offset;
    p.Line = NewPlacementLine(model, offset, separator);
    p.Eol = eol;
    step.In.push_back(TEditStep::TKept{content.Placements.size(), std::move(p)});
    return step;
}

TEditStep StartStep(const TMapContent& content, TVector3 start, char separator) {
    TEditStep step;
    std::string line = WithStartPoint(content.StartLine, start, separator);
    if (!SamePoint(start, content.StartPoint) || line != content.StartLine)
        step.Lines.push_back(TEditStep::TLineEdit{StartLineIndex, start, std::move(line)});
    return step;
}

// Trace: from A B C D to A X D, head is 1 and tail is 1, so Out is {1, 2} and In is {X at 1}. An
// edit of D would carry index 1, its place after A once B and C are out.
TEditStep ReplaceStep(const TMapContent& content, const TMapContent& next) {
    TEditStep step;
    const std::vector<TEditPlacement>&a = content.Placements, &b = next.Placements;
    // Shared: a placement both sides hold alike but for its offset and line.
    const auto shared = [](const TEditPlacement& x, const TEditPlacement& y) {
        // A line edit carries only an offset and a line, so a placement differing in anything else
        // has to be taken out and put in.
        return x.Name == y.Name && x.Eol == y.Eol &&
               std::memcmp(&x.Reserved, &y.Reserved, sizeof x.Reserved) == 0;
    };
    std::size_t head = 0, tail = 0;
    while (head < a.size() && head < b.size() && shared(a[head], b[head]))
        ++head;
    // Leaving out the head keeps the two runs from claiming one placement twice: from A to A A,
    // the head takes the only A, the tail stays 0, and the second A is put in at 1.
    while (tail < a.size() - head && tail < b.size() - head &&
           shared(a[a.size() - 1 - tail], b[b.size() - 1 - tail]))
        ++tail;
    const auto edit = [&](std::size_t index, const TEditPlacement& from, const TEditPlacement& to) {
        if (!SamePoint(from.Offset, to.Offset) || from.Line != to.Line)
            step.Lines.push_back(TEditStep::TLineEdit{index, to.Offset, to.Line});
    };
    for (std::size_t i = 0; i < head; ++i)
        edit(i, a[i], b[i]);
    for (std::size_t k = 0; k < tail; ++k)
        edit(head + k, a[a.size() - tail + k], b[b.size() - tail + k]);
    for (std::size_t i = head; i < a.size() - tail; ++i)
        step.Out.push_back(i);
    for (std::size_t i = head; i < b.size() - tail; ++i)
        step.In.push_back(TEditStep::TKept{i, b[i]});
    // StartLineIndex is the largest index there is, so adding this edit last keeps Lines
    // ascending.
    if (!SamePoint(content.StartPoint, next.StartPoint) || content.StartLine != next.StartLine)
        step.Lines.push_back(TEditStep::TLineEdit{StartLineIndex, next.StartPoint, next.StartLine});
    return step;
}

TMapContent MoveSelection(const TMapContent& content, const TSelection& selection, TVector3 delta,
                          char separator) {
    return Exchanged(content, MoveStep(content, selection, delta, separator));
}

TMapContent DuplicateSelection(const TMapContent& content, const TSelection& selection, TVector3 delta,
                               char separator, const std::string& eol, TSelection& copies) {
    return Exchanged(content, DuplicateStep(content, selection, delta, separator, eol, copies));
}

TMapContent DeleteSelection(const TMapContent& content, const TSelection& selection) {
    return Exchanged(content, DeleteStep(content, selection));
}

TMapContent AddPlacement(const TMapContent& content, const std::string& model, TVector3 offset,
                         char separator, const std::string& eol) {
    return Exchanged(content, AddStep(content, model, offset, separator, eol));
}

TMapContent SetStartPoint(const TMapContent& content, TVector3 start, char separator) {
    return Exchanged(content, StartStep(content, start, separator));
}

std::string UnplaceableReason(const std::string& modelName) {
    if (modelName.empty()) return "a model without a name cannot be placed by a map";
    if (modelName.find(' ') != std::string::npos)
        return "\"" + modelName + "\" has a space in its name, and the map reader ends a name at a space";
    return {};
}

// Limit stays as set, and Revision counts on instead of returning to zero, so a revision noted
// before the load does not match the state after it.
void TEditHistory::Reset(const TMapContent& loaded) {
    Undone.clear();
    Redone.clear();
    Current = loaded;
    Hash = SavedHash = ContentHash(Current);
    Held = 0;
    DroppedSteps = 0;
    LimitReached = LimitNoticeDue = false;
    ++Revision;
}

// Exchanges `step` into Current, keeping the hash current: from the lines a move touched, or
// whole when placements came or went (the world is assembled again then anyway).
TEditTouched TEditHistory::Apply(TEditStep& step) {
    const bool layout = !step.In.empty() || !step.Out.empty();
    const auto lineHash = [this](std::size_t index) -> std::uint64_t {
        if (index == StartLineIndex) return StartHash(Current);
        return index < Current.Placements.size() ? PlacementHash(Current, index) : 0;
    };
    // The old terms must be subtracted before Exchange and the new ones added after it, as
    // lineHash reads Current. When placements come or go, later indices shift and their terms
    // change with them, hence the whole hash.
    if (!layout)
        for (const TEditStep::TLineEdit& edit : step.Lines)
            Hash -= lineHash(edit.Index);
    TEditTouched touched = Exchange(Current, step);
    if (layout) {
        Hash = ContentHash(Current);
    } else {
        for (const TEditStep::TLineEdit& edit : step.Lines)
            Hash += lineHash(edit.Index);
    }
    ++Revision;
    return touched;
}

// The oldest undo steps go until the steps fit; the last change stays even alone over the limit,
// and redo steps are never dropped.
void TEditHistory::Trim() {
    // With Limit 100 and steps of 60 and 50, Held is 110 and the 60 goes. A single step of 150
    // stays while there is nothing to redo; with redo steps present, even the last undo step may
    // go.
    while (Held > Limit && !Undone.empty() && (Undone.size() > 1 || !Redone.empty())) {
        Held -= StepBytes(Undone.front());
        Undone.pop_front();
        ++DroppedSteps;
        // LimitReached stays set until Reset, so later drops raise no second notice.
        if (!LimitReached) LimitReached = LimitNoticeDue = true;
    }
}

TEditTouched TEditHistory::Change(TEditStep step) {
    // Returns before Redone is cleared, so a change that does nothing costs the player no redo
    // steps.
    if (step.Empty()) return {};
    TEditTouched touched = Apply(step);
    for (const TEditStep& redo : Redone)
        Held -= StepBytes(redo);
    Redone.clear();
    // Measured after Apply, because Exchange has filled the step with the replaced side, which can
    // be of another size: a delete goes in as indices and comes out holding whole placements.
    Held += StepBytes(step);
    Undone.push_back(std::move(step));
    Trim();
    return touched;
}

TEditTouched TEditHistory::Change(const TMapContent& next) {
    return Change(ReplaceStep(Current, next));
}

// Undo and redo are one motion: the newest step of one list is exchanged into Current and kept
// on the other list, where the next exchange takes it back.
template <typename From, typename To> bool TEditHistory::Shift(From& from, To& to, TEditTouched* touched) {
    if (from.empty()) return false;
    TEditStep step = std::move(from.back());
    from.pop_back();
    // Taken off before Apply and added after, each time at the size the step has then. Undoing an
    // add makes its step larger, as it now holds the placement, which is why Trim follows here
    // too.
    Held -= StepBytes(step);
    TEditTouched t = Apply(step);
    Held += StepBytes(step);
    to.push_back(std::move(step));
    Trim();
    if (touched) *touched = std::move(t);
    return true;
}

bool TEditHistory::Undo(TEditTouched* touched) {
    return Shift(Undone, Redone, touched);
}

bool TEditHistory::Redo(TEditTouched* touched) {
    return Shift(Redone, Undone, touched);
}

bool TEditHistory::TakeLimitNotice() {
    const bool due = LimitNoticeDue;
    LimitNoticeDue = false;
    return due;
}
