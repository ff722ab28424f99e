// The editor's map text on arbitrary bytes: a map the reader accepts is written back byte for
// byte when nothing changed, and after a move, a duplicate, a placement and a deletion the text
// it writes reads back with exactly those placements; a map it refuses is a DataError naming the
// file and a line.
#include "common/DataText.h"
#include "editor/EditOps.h"
#include "map/SceneFiles.h"

#include <cstdlib>
#include <cstring>

namespace {
bool Same(const TVector3& a, const TVector3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (a.x == b.x && a.y == b.y && a.z == b.z);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TMapText map;
    try {
        map = ParseMapText(text, "fuzz.draskmap");
    } catch (const DataError& error) {
        if (std::strncmp(error.what(), "fuzz.draskmap:", 14) != 0 || error.Line() < 1) std::abort();
        return 0;
    }
    if (FormatMapText(map, map.Content) != text) std::abort();

    TMapContent c = map.Content;
    TSelection all;
    for (std::size_t i = 0; i < c.Placements.size(); ++i)
        all.push_back(i);
    c = MoveSelection(c, all, MakeVector(8, -0.5f, 1.25f), map.Separator);
    TSelection copies;
    c = DuplicateSelection(c, {0}, MakeVector(0, 0, 16), map.Separator, map.NewEol, copies);
    c = AddPlacement(c, "crate", MakeVector(-3.75f, 0, 1e-3f), map.Separator, map.NewEol);
    c = DeleteSelection(c, {1});
    c = SetStartPoint(c, MakeVector(1.5f, 2, -3), map.Separator);
    const std::string written = FormatMapText(map, c);
    DataFile file(written, "written.draskmap");
    TMapData back;
    try {
        back = ParseMap(file);
    } catch (const DataError&) {
        std::abort(); // the editor wrote a map the reader refuses
    }
    if (back.Placements.size() != c.Placements.size() || !Same(back.StartPoint, c.StartPoint)) std::abort();
    for (std::size_t i = 0; i < c.Placements.size(); ++i)
        if (back.PlacementNames[i] != c.Placements[i].Name ||
            !Same(back.Placements[i].Offset, c.Placements[i].Offset))
            std::abort();
    return 0;
}
