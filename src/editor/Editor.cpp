// Edit mode's state and changes, and how each change reaches the scene.
#include "editor/Editor.h"

#include "common/AtomicFile.h"
#include "common/Files.h"
#include "common/GameFolder.h"
#include "common/InstalledWorld.h"
#include "common/UserFolders.h"
#include "common/ViewAngles.h"
#include "geometry/MeshDrawing.h"
#include "geometry/MeshPatch.h"
#include "geometry/RayPick.h"
#include "map/Map.h"
#include "objects/QuadMesh.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h> // remembers the map's bytes as read or written, to see another writer's change

namespace {
EditorState State;

// Steps per unit a ghost's height on a surface is rounded to (a power of two: exact in a float).
constexpr double SurfaceSteps = 256;

TVector3 Forward(const EditView& view) {
    const ViewDirection f = ViewForward(view.Yaw, view.Pitch);
    return TVector3{static_cast<float>(f.x), static_cast<float>(f.y), static_cast<float>(f.z)};
}

// The horizontal world axis nearest to the view's forward (or, with `right`, its right).
TVector3 NearestAxis(const EditView& view, bool right) {
    const double h = view.Yaw * DegreesToRadians;
    const double x = right ? std::cos(h) : std::sin(h);
    const double z = right ? std::sin(h) : -std::cos(h);
    if (std::fabs(x) >= std::fabs(z)) return TVector3{x < 0 ? -1.0f : 1.0f, 0, 0};
    return TVector3{0, 0, z < 0 ? -1.0f : 1.0f};
}

TVector3 Scaled(TVector3 v, float s) {
    return TVector3{v.x * s, v.y * s, v.z * s};
}

float Grid() {
    return GridSteps[State.GridIndex];
}

const TGLPremitives* PlacedQuads(const std::string& name) {
    const MapState& map = MapModule();
    const std::int32_t index = FindModel(name);
    if (index < 0 || static_cast<std::size_t>(index) >= map.Models.size()) return nullptr;
    const TModel& model = *map.Models[static_cast<std::size_t>(index)];
    if (model.PrimitiveCount < 1 || !model.Primitives[0]) return nullptr;
    return model.Primitives[0].get();
}

std::uint32_t QuadCountOf(const std::string& name) {
    const TGLPremitives* quads = PlacedQuads(name);
    return quads ? static_cast<std::uint32_t>(std::max(quads->QuadCount, 0)) : 0;
}

// The first world quad of each placement, as world assembly lays them out, and one past the last.
std::vector<std::uint32_t> QuadStarts(const TMapContent& content) {
    std::vector<std::uint32_t> starts;
    starts.reserve(content.Placements.size() + 1);
    std::uint32_t at = 0;
    for (const TEditPlacement& p : content.Placements) {
        starts.push_back(at);
        at += QuadCountOf(p.Name);
    }
    starts.push_back(at);
    return starts;
}

void SetSceneTables(const TMapContent& content) {
    MapState& map = MapModule();
    map.StartPoint = content.StartPoint;
    map.PlacementCount = static_cast<std::int32_t>(content.Placements.size());
    map.PlacementNames.clear();
    map.Placements.clear();
    map.PlacementLines.clear();
    for (std::size_t i = 0; i < content.Placements.size(); ++i) {
        const TEditPlacement& p = content.Placements[i];
        map.PlacementNames.push_back(p.Name);
        TPlacement placement;
        placement.Offset = p.Offset;
        placement.Reserved = p.Reserved;
        map.Placements.push_back(placement);
        map.PlacementLines.push_back(static_cast<int>(i) + 3);
    }
}

// The scene follows what a change touched: moved placements re-derive their quads only; anything
// that changes which quads exist assembles the world again.
void ApplyTouched(TEditTouched& touched) {
    const TMapContent& content = State.History.Current;
    if (touched.Layout()) {
        SetSceneTables(content);
    } else {
        MapState& map = MapModule();
        map.StartPoint = content.StartPoint;
        for (std::size_t i : touched.Moved)
            if (i < map.Placements.size()) map.Placements[i].Offset = content.Placements[i].Offset;
    }
    if (!State.World || (touched.Moved.empty() && !touched.Layout())) return;
    ReleaseMeshMemory();
    if (!touched.Layout()) {
        const std::vector<std::uint32_t> starts = QuadStarts(content);
        std::vector<TVector3> corners;
        bool moved = true;
        for (std::size_t k = 0; moved && k < touched.Moved.size(); ++k) {
            const std::size_t i = touched.Moved[k];
            const TGLPremitives* quads = PlacedQuads(content.Placements[i].Name);
            if (!quads) continue;
            corners.clear();
            for (std::int32_t q = 0; q < quads->QuadCount; ++q)
                AppendQuadCorners(corners, quads->Quads[static_cast<std::size_t>(q)],
                                  content.Placements[i].Offset);
            if (!corners.empty()) moved = MoveQuads(*State.World, starts[i], corners, &touched.Mesh);
        }
        if (moved) return;
    }
    BuildWorld(*State.World);
    touched.Mesh = TMeshTouched{};
    touched.Mesh.Whole = true;
}

void Change(TEditStep step) {
    TEditTouched touched = State.History.Change(std::move(step));
    ApplyTouched(touched);
}

// The notice of a change, with word of the undo limit the first time it dropped steps.
EditResult WithUndoNotice(std::string notice) {
    if (!State.History.TakeLimitNotice()) return {EditKind::Done, notice};
    return {EditKind::Done, notice +
                                "; undo history is full: the oldest steps were dropped (undo_megabytes = " +
                                std::to_string(State.History.Limit / UndoMegabyte) + ")"};
}

std::string PlacementText(std::size_t i) {
    const TEditPlacement& p = State.History.Current.Placements[i];
    const char sep = State.Map.Separator;
    return p.Name + " at " + ShortestNumber(p.Offset.x, sep) + " " + ShortestNumber(p.Offset.y, sep) + " " +
           ShortestNumber(p.Offset.z, sep);
}

float Snap(float v) {
    return std::round(v / Grid()) * Grid();
}

// The placement whose quads hold world triangle `triangle`, as world assembly lays them out.
std::size_t PlacementOfTriangle(std::int64_t triangle) {
    const std::vector<std::uint32_t> starts = QuadStarts(State.History.Current);
    const std::uint32_t quad = static_cast<std::uint32_t>(triangle / 2);
    const auto after = std::upper_bound(starts.begin(), starts.end(), quad);
    return static_cast<std::size_t>(after - starts.begin()) - 1;
}

TVector3 PlacementAtTriangle(std::int64_t triangle) {
    const std::size_t i = PlacementOfTriangle(triangle);
    return i < State.History.Current.Placements.size() ? State.History.Current.Placements[i].Offset
                                                       : TVector3{};
}

// A normal (of any length) of world triangle `triangle`, on the side a ray along `direction` meets.
TVector3 FacingNormal(const TObj& obj, std::int64_t triangle, TVector3 direction) {
    const TTriangle& t = obj.Triangles[static_cast<std::size_t>(triangle)];
    const TVector3 a = obj.Vertices[t.First], b = obj.Vertices[t.Second], c = obj.Vertices[t.Third];
    TVector3 n =
        CrossProduct(TVector3{b.x - a.x, b.y - a.y, b.z - a.z}, TVector3{c.x - a.x, c.y - a.y, c.z - a.z});
    if (DotProduct(n, direction) > 0) n = Scaled(n, -1);
    return n;
}

// The box of the palette's model about its own origin; empty at the origin without one.
void PaletteBox(TVector3& low, TVector3& high) {
    low = high = TVector3{};
    const MapState& map = MapModule();
    if (map.ModelCount <= 0 || State.Palette >= map.ModelCount) return;
    const TGLPremitives* quads = PlacedQuads(map.ModelNames[static_cast<std::size_t>(State.Palette)]);
    if (!quads) return;
    std::vector<TVector3> corners;
    for (std::int32_t k = 0; k < quads->QuadCount; ++k)
        AppendQuadCorners(corners, quads->Quads[static_cast<std::size_t>(k)], TVector3{});
    if (corners.empty()) return;
    low = high = corners.front();
    for (const TVector3& p : corners) {
        low = TVector3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = TVector3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
}

// Ctrl+R: the edits a session that ended unsaved kept, as unsaved edits of this one (one undo
// step takes them back out). The kept text becomes the editor's copy of the file whole, so a
// save writes exactly what a save would have written in that session.
EditResult RecoverEdits() {
    struct stat info {};
    if (State.RecoveryPath.empty() || stat(State.RecoveryPath.c_str(), &info) != 0)
        return {EditKind::Refused, "Nothing to recover"};
    std::string bytes, reason;
    if (!ReadFileBytes(State.RecoveryPath, bytes, reason))
        return {EditKind::Failed,
                "Cannot recover: " + State.RecoveryPath + ": cannot be read (" + reason + ")"};
    TMapText kept;
    try {
        kept = ParseMapText(bytes, State.RecoveryPath);
    } catch (const DataError& error) {
        return {EditKind::Failed, std::string("Cannot recover: ") + error.what()};
    }
    for (const TEditPlacement& p : kept.Content.Placements)
        if (FindModel(p.Name) < 0)
            return {EditKind::Failed, "Cannot recover: " + State.RecoveryPath + " places \"" + p.Name +
                                          "\", which the object list no longer has"};
    kept.FileName = State.Map.FileName;
    State.Map = std::move(kept);
    Change(ReplaceStep(State.History.Current, State.Map.Content));
    State.Selection.clear();
    State.RecoveryKept = true;
    State.RecoveryRevision = State.History.Revision;
    return WithUndoNotice("Recovered the unsaved edits (" + State.SaveKey + " saves them)");
}

// What the player may do about a map another program changed under unsaved edits.
std::string ConflictChoices() {
    return "F5 loads it and drops your edits; " + State.SaveKey + " again keeps your edits in " +
           std::string(FileNamePart(MineMapPath(State.MapPath)));
}

// True while the map on disk holds the bytes edit mode last read or wrote (or is gone, so that a
// save loses nothing). A map that cannot be read is left to the write to report.
bool MapOnDiskIsOurs() {
    if (!State.DiskKnown) return true;
    std::string bytes, reason;
    if (!ReadFileBytes(State.MapPath, bytes, reason)) return true;
    return XXH64(bytes.data(), bytes.size(), 0) == State.DiskHash;
}

// The edits into the file beside the map, leaving the map and the edits' unsaved state as they
// are: the edits still differ from the map, and the recovery file still holds them.
EditResult SaveMine() {
    const std::string mine = MineMapPath(State.MapPath);
    if (std::string why = SaveRefusal(mine); !why.empty()) return {EditKind::Failed, "Not saved: " + why};
    std::string error;
    if (!WriteFileAtomically(mine, FormatMapText(State.Map, State.History.Current), error))
        return {EditKind::Failed, "Not saved: " + error};
    return {EditKind::Done,
            "Saved your edits as " + mine + "; " + State.MapPath + " is as the other program left it"};
}

bool SameContentAsScene(const TMapContent& content) {
    const MapState& map = MapModule();
    if (map.PlacementNames.size() != content.Placements.size()) return false;
    for (std::size_t i = 0; i < content.Placements.size(); ++i) {
        const TVector3 a = map.Placements[i].Offset, b = content.Placements[i].Offset;
        if (map.PlacementNames[i] != content.Placements[i].Name || a.x != b.x || a.y != b.y || a.z != b.z)
            return false;
    }
    return true;
}
} // namespace

EditorState& Editor() {
    return State;
}

void ResetEditor() {
    State.Watch.Stop();
    State.World = nullptr;
    State.Ready = false;
    State.NotReady.clear();
    State.MapPath.clear();
    State.Map = TMapText{};
    State.History = TEditHistory{};
    State.Selection.clear();
    State.GridIndex = DefaultGridIndex;
    State.Palette = 0;
    State.WatchWanted = false;
    State.ReloadWaiting = false;
    State.RecoveryPath.clear();
    State.RecoveryClockMs = 0;
    State.RecoveryRevision = 0;
    State.RecoveryKept = false;
    State.DiskKnown = false;
    State.ConflictOffered = false;
}

void EditorSceneLoaded(TRender& world) {
    // Whatever this session kept belonged to edits the load has just dropped.
    if (State.RecoveryKept) DropRecovery();
    State.World = &world;
    State.Selection.clear();
    State.ReloadWaiting = false;
    State.Ready = false;
    State.MapPath = ResolvePath(std::string(MapBase) + MapExtension);
    std::string bytes, reason;
    State.DiskKnown = false;
    State.ConflictOffered = false;
    if (!ReadFileBytes(State.MapPath, bytes, reason)) {
        State.NotReady = State.MapPath + ": cannot be read (" + reason + ")";
    } else {
        State.DiskHash = XXH64(bytes.data(), bytes.size(), 0);
        State.DiskKnown = true;
        try {
            State.Map = ParseMapText(bytes, State.MapPath);
            if (SameContentAsScene(State.Map.Content)) {
                State.Ready = true;
                State.NotReady.clear();
            } else {
                State.NotReady = "the map changed on disk since it was loaded; F5 loads it again";
            }
        } catch (const DataError& error) {
            State.NotReady = error.what();
        }
    }
    State.History.Reset(State.Map.Content);
    State.RecoveryClockMs = 0;
    char folder[PATH_MAX];
    const std::string recoveryFolder = RecoveryFolder();
    State.RecoveryPath = recoveryFolder.empty() || !getcwd(folder, sizeof folder)
                             ? std::string()
                             : RecoveryFileName(recoveryFolder, folder, State.MapPath);
    if (State.Palette >= MapModule().ModelCount) State.Palette = 0;
    if (State.WatchWanted) WatchSceneFiles();
}

bool EditUnsaved() {
    return State.Ready && State.History.Unsaved();
}

EditResult EditClick(const EditView& view, bool add) {
    if (!State.Ready || !State.World || ObjectsInUse(*State.World) == 0) return {};
    double distance = 0;
    const std::int64_t hit = FirstTriangleHit(State.World->Objects[0], view.Eye, Forward(view), distance);
    if (hit < 0) {
        State.Selection.clear();
        return {EditKind::Done, "Selection cleared"};
    }
    const std::size_t placement = PlacementOfTriangle(hit);
    if (placement >= State.History.Current.Placements.size()) return {};
    if (!add) State.Selection.clear();
    const auto at = std::lower_bound(State.Selection.begin(), State.Selection.end(), placement);
    if (at == State.Selection.end() || *at != placement) State.Selection.insert(at, placement);
    return {EditKind::Done, "Selected " + PlacementText(placement)};
}

TVector3 GhostPosition(const EditView& view) {
    const TVector3 f = Forward(view);
    double distance = INFINITY;
    std::int64_t hit = -1;
    if (State.World && ObjectsInUse(*State.World) > 0)
        hit = FirstTriangleHit(State.World->Objects[0], view.Eye, f, distance);
    if (hit >= 0 && distance <= GhostReach) {
        const double hitAt[3] = {view.Eye.x + f.x * distance, view.Eye.y + f.y * distance,
                                 view.Eye.z + f.z * distance};
        const TVector3 normal = FacingNormal(State.World->Objects[0], hit, f);
        const double n[3] = {normal.x, normal.y, normal.z};
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (std::fabs(n[k]) > std::fabs(n[axis])) axis = k;
        TVector3 low, high;
        PaletteBox(low, high);
        const double lows[3] = {low.x, low.y, low.z}, highs[3] = {high.x, high.y, high.z};
        double at[3] = {Snap(static_cast<float>(hitAt[0])), 0, Snap(static_cast<float>(hitAt[2]))};
        if (axis == 1 && n[1] > 0) {
            // On a floor or a top: standing on the surface the crosshair shows, at the nearest grid
            // lines across it. The surface's height is kept to a 1/256 of a unit: the ray's
            // rounding would otherwise put a crate on the floor at 8.9e-16.
            at[1] = std::round(hitAt[1] * SurfaceSteps) / SurfaceSteps - lows[1];
        } else {
            // Against a side (or under a ceiling): the model's box just clear of the face, on the
            // first grid line outside it; beside a placement it stands where that one stands.
            const double grid = Grid();
            // A face on a grid line stays on it despite the ray's rounding.
            constexpr double OnLine = 1.0 / SurfaceSteps;
            at[axis] = n[axis] > 0 ? std::ceil((hitAt[axis] - lows[axis]) / grid - OnLine) * grid
                                   : std::floor((hitAt[axis] - highs[axis]) / grid + OnLine) * grid;
            if (axis != 1) at[1] = PlacementAtTriangle(hit).y;
        }
        return TVector3{static_cast<float>(at[0]), static_cast<float>(at[1]), static_cast<float>(at[2])};
    }
    const TVector3 p{view.Eye.x + f.x * GhostDistance, view.Eye.y + f.y * GhostDistance,
                     view.Eye.z + f.z * GhostDistance};
    return TVector3{Snap(p.x), Snap(p.y), Snap(p.z)};
}

EditResult EditAct(EditAction action, const EditView& view) {
    if (!State.Ready) return {EditKind::Failed, "Edit mode cannot change this map: " + State.NotReady};
    const char sep = State.Map.Separator;
    const TMapContent& content = State.History.Current;
    const bool selected = !State.Selection.empty();
    const auto move = [&](TVector3 axis) -> EditResult {
        if (!selected) return {EditKind::Refused, "Nothing selected"};
        Change(MoveStep(content, State.Selection, Scaled(axis, Grid()), sep));
        return WithUndoNotice(State.Selection.size() == 1 ? "Moved " + PlacementText(State.Selection[0])
                                                          : "Moved");
    };
    switch (action) {
    case EditAction::MoveForward:
        return move(NearestAxis(view, false));
    case EditAction::MoveBack:
        return move(Scaled(NearestAxis(view, false), -1));
    case EditAction::MoveRight:
        return move(NearestAxis(view, true));
    case EditAction::MoveLeft:
        return move(Scaled(NearestAxis(view, true), -1));
    case EditAction::MoveUp:
        return move(TVector3{0, 1, 0});
    case EditAction::MoveDown:
        return move(TVector3{0, -1, 0});
    case EditAction::CycleGrid:
        State.GridIndex = (State.GridIndex + 1) % GridStepCount;
        return {EditKind::Done, "Grid " + ShortestNumber(Grid(), '.')};
    case EditAction::Duplicate: {
        if (!selected) return {EditKind::Refused, "Nothing selected"};
        TSelection copies;
        Change(DuplicateStep(content, State.Selection, Scaled(NearestAxis(view, true), Grid()), sep,
                             State.Map.NewEol, copies));
        State.Selection = copies;
        return WithUndoNotice("Duplicated");
    }
    case EditAction::Delete: {
        if (!selected) return {EditKind::Refused, "Nothing selected"};
        const std::size_t count = State.Selection.size();
        Change(DeleteStep(content, State.Selection));
        State.Selection.clear();
        return WithUndoNotice(count == 1 ? "Deleted 1 placement"
                                         : "Deleted " + std::to_string(count) + " placements");
    }
    case EditAction::PaletteNext:
    case EditAction::PalettePrev: {
        const int models = MapModule().ModelCount;
        if (models <= 0) return {EditKind::Refused, "The object list has no models"};
        State.Palette = (State.Palette + (action == EditAction::PaletteNext ? 1 : models - 1)) % models;
        return {EditKind::Done,
                "Palette: " + MapModule().ModelNames[static_cast<std::size_t>(State.Palette)]};
    }
    case EditAction::Place: {
        const int models = MapModule().ModelCount;
        if (models <= 0) return {EditKind::Refused, "The object list has no models"};
        const std::string& name = MapModule().ModelNames[static_cast<std::size_t>(State.Palette)];
        if (std::string why = UnplaceableReason(name); !why.empty())
            return {EditKind::Failed, "Cannot place: " + why};
        Change(AddStep(content, name, GhostPosition(view), sep, State.Map.NewEol));
        State.Selection = {State.History.Current.Placements.size() - 1};
        return WithUndoNotice("Placed " + PlacementText(State.Selection[0]));
    }
    case EditAction::SetStart: {
        const TVector3 start{view.Centre.x, view.Centre.y - LoadRaise, view.Centre.z};
        Change(StartStep(content, start, sep));
        return WithUndoNotice("Start point set");
    }
    case EditAction::Undo:
    case EditAction::Redo:
    case EditAction::RedoShifted: {
        const bool undo = action == EditAction::Undo;
        TEditTouched touched;
        if (!(undo ? State.History.Undo(&touched) : State.History.Redo(&touched)))
            return {EditKind::Refused, undo ? "Nothing to undo" : "Nothing to redo"};
        ApplyTouched(touched);
        const std::size_t count = State.History.Current.Placements.size();
        State.Selection.erase(std::remove_if(State.Selection.begin(), State.Selection.end(),
                                             [count](std::size_t i) { return i >= count; }),
                              State.Selection.end());
        return WithUndoNotice(undo ? "Undone" : "Redone");
    }
    case EditAction::Save:
        return EditSave();
    case EditAction::Recover:
        return RecoverEdits();
    case EditAction::Bake: // the game's flow starts it
        return {};
    case EditAction::Count:
        break;
    }
    return {};
}

std::string MineMapPath(const std::string& mapPath) {
    const std::size_t extension = std::strlen(MapExtension);
    std::string base = mapPath;
    if (base.size() > extension && strcasecmp(base.c_str() + base.size() - extension, MapExtension) == 0)
        base.resize(base.size() - extension);
    return base + ".mine" + MapExtension;
}

std::string SaveRefusal(const std::string& mapPath) {
    // A link is written through to the file it names, so that file's folder is the one to ask.
    char real[PATH_MAX];
    const std::string target = realpath(mapPath.c_str(), real) ? std::string(real) : mapPath;
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    // The game folder is the working directory; the map lies in Sys/Saves below it.
    struct stat info {};
    const bool installed = IsInstalledDemoWorld(".");
    // Write permission by the mode bits as well as for this user: root may write anywhere, yet a
    // folder nobody may write is someone's read-only world all the same.
    bool writable = access(folder.c_str(), W_OK) == 0 && stat(folder.c_str(), &info) == 0 &&
                    (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (writable && stat(target.c_str(), &info) == 0)
        writable = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (installed || !writable)
        return "this game folder is an installed or read-only world; make a copy of your own with "
               "drask-mkworld first";
    return {};
}

EditResult EditSave() {
    if (!State.Ready) return {EditKind::Failed, "Edit mode cannot change this map: " + State.NotReady};
    if (std::string why = SaveRefusal(State.MapPath); !why.empty())
        return {EditKind::Failed, "Not saved: " + why};
    if (!MapOnDiskIsOurs()) {
        if (State.ConflictOffered) return SaveMine();
        State.ConflictOffered = true;
        return {EditKind::Failed,
                "Not saved: " + State.MapPath + " was changed by another program; " + ConflictChoices()};
    }
    const std::string bytes = FormatMapText(State.Map, State.History.Current);
    std::string error;
    if (!WriteFileAtomically(State.MapPath, bytes, error)) return {EditKind::Failed, "Not saved: " + error};
    State.DiskHash = XXH64(bytes.data(), bytes.size(), 0);
    State.DiskKnown = true;
    State.ConflictOffered = false;
    State.History.MarkSaved();
    State.Watch.NoteOwnWrite(State.MapPath);
    DropRecovery();
    // The save replaced whatever changed on disk meanwhile.
    State.ReloadWaiting = false;
    return {EditKind::Done, "Saved " + State.MapPath};
}

std::vector<std::string> EditPanelLines() {
    std::vector<std::string> lines;
    lines.push_back("EDIT  grid " + ShortestNumber(Grid(), '.'));
    const MapState& map = MapModule();
    if (map.ModelCount > 0 && State.Palette < map.ModelCount)
        lines.push_back("Palette: " + map.ModelNames[static_cast<std::size_t>(State.Palette)]);
    if (State.Selection.size() == 1)
        lines.push_back(PlacementText(State.Selection[0]));
    else if (!State.Selection.empty())
        lines.push_back(std::to_string(State.Selection.size()) + " selected");
    if (!State.Ready)
        lines.push_back("Read only: " + State.NotReady);
    else if (State.History.Unsaved())
        lines.push_back("Unsaved changes (" + State.SaveKey + ")");
    return lines;
}

void SetUndoMegabytes(int megabytes) {
    State.History.Limit = static_cast<std::size_t>(std::max(megabytes, 0)) * UndoMegabyte;
}

void WantFileWatch(bool on) {
    State.WatchWanted = on;
    if (!on) State.Watch.Stop();
}

void WatchSceneFiles() {
    const std::string listPath = ResolvePath(std::string(ObjectListBase) + ObjectListExtension);
    std::vector<std::string> files{ResolvePath(std::string(MapBase) + MapExtension), listPath};
    const std::string folder = PathFolder(std::string(ObjectListBase) + ObjectListExtension);
    for (const std::string& name : MapModule().ModelNames)
        files.push_back(ResolvePath(ObjectFilePath(folder, name)));
    // The light: the list, and the index a bake writes last. A folder that is not there yet
    // cannot be watched; the bake that makes it is the engine's own, or a reload finds it.
    State.LightFiles = {ResolvePath(std::string(LightListBase) + LightListExtension)};
    const std::string index = ResolvePath(std::string(LightmapFolder) + '\\' + LightmapIndexName);
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::path(index).parent_path(), ec))
        State.LightFiles.push_back(index);
    files.insert(files.end(), State.LightFiles.begin(), State.LightFiles.end());
    std::string error;
    if (!State.Watch.Watch(files, error)) std::fprintf(stderr, "drask: warning: %s\n", error.c_str());
}

bool WatchedFilesChanged(std::string& notice, bool& lightOnly) {
    std::vector<std::string> changed;
    const bool fresh = State.Watch.Poll(std::chrono::steady_clock::now(), changed);
    lightOnly = fresh && std::all_of(changed.begin(), changed.end(), [](const std::string& file) {
                    return std::find(State.LightFiles.begin(), State.LightFiles.end(), file) !=
                           State.LightFiles.end();
                });
    if (lightOnly) return true;
    if (fresh && EditUnsaved()) {
        State.ReloadWaiting = true;
        if (std::find(changed.begin(), changed.end(), State.MapPath) != changed.end() && !MapOnDiskIsOurs()) {
            // Saving over it would lose the other program's change: the same choice as Ctrl+S
            // offers, and the next Ctrl+S already knows.
            State.ConflictOffered = true;
            notice = State.MapPath + " was changed by another program; " + ConflictChoices();
        } else {
            notice = changed.front() + " changed on disk; the reload waits for your unsaved edits (" +
                     State.SaveKey + " or undo)";
        }
        return false;
    }
    if (fresh) return true;
    // Edits undone or saved since: a reload that waited goes ahead.
    if (State.ReloadWaiting && !EditUnsaved()) {
        State.ReloadWaiting = false;
        return true;
    }
    return false;
}
