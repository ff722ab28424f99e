// Edit mode's work: the map as the editor keeps it, the selection, the grid, the palette, the
// changes applied to the scene (a move re-derives only what it touches), undo, saving, and what
// the mode draws. The game's flow owns the mode and calls in here; an operation's notice comes
// back with its kind (EditResult), for the flow to show where the kind says.
#pragma once

#include "editor/EditKeys.h"
#include "editor/EditOps.h"
#include "editor/EditResult.h"
#include "editor/FileWatch.h"
#include "geometry/MeshStore.h"

#include <cstdint>
#include <string>
#include <vector>

// A load puts the viewer's centre this far above the map's start point (the viewer's radius), so
// Ctrl+P sets the start point this far below the centre.
constexpr float LoadRaise = ViewerRadius;

// Where the viewer stands and looks, as the editor needs it.
struct EditView {
    TVector3 Eye;             // where the picture is seen from: the pick ray starts here
    TVector3 Centre;          // the viewer sphere's centre
    float Yaw = 0, Pitch = 0; // degrees; yaw 0 looks along -z, positive pitch looks down
};

// The palette's ghost stands where the crosshair meets a surface up to this far away...
constexpr double GhostReach = 256.0;
// ...and otherwise this far ahead of the eye, on the grid.
constexpr float GhostDistance = 24.0f;

struct EditorState {
    TRender* World = nullptr; // the engine's world mesh, not owned
    bool Ready = false;       // the map text read after the load matches the scene
    std::string NotReady;     // why edit mode cannot change this map
    std::string MapPath;      // the map file as the file system names it
    TMapText Map;
    TEditHistory History;
    TSelection Selection;
    int GridIndex = DefaultGridIndex;
    int Palette = 0;
    TFileWatch Watch;
    bool WatchWanted = false;
    std::vector<std::string> LightFiles; // of the watched files, the light list and lightmap index
    bool ReloadWaiting = false;          // files changed on disk while edits were unsaved
    std::string SaveKey = "Ctrl+S";      // how notices name the save key as the player bound it
    std::string RecoverKey = "Ctrl+R";
    // Unsaved edits are kept in a recovery file of the player's data home, so a closed terminal,
    // a logout or a crash loses at most the last half minute of them.
    std::string RecoveryPath;           // "" when the data home is unknown
    float RecoveryClockMs = 0;          // frame time since the edits were last kept
    std::uint64_t RecoveryRevision = 0; // the history's revision last kept
    bool RecoveryKept = false;          // this session wrote the recovery file
    // The map's bytes as edit mode last read or wrote them, by hash: Ctrl+S writes only over
    // those, never over a change another program made meanwhile.
    std::uint64_t DiskHash = 0;
    bool DiskKnown = false;
    bool ConflictOffered = false; // the player was told; the next Ctrl+S keeps the edits aside
};
EditorState& Editor();
void ResetEditor();

// After every scene load and reload: the map file is read again, the history and the selection
// start afresh. `world` is the mesh the scene was built into.
void EditorSceneLoaded(TRender& world);

// Unsaved changes since the load or the last save.
bool EditUnsaved();

// A left click: selects the placement whose quads the view ray meets first (adding to the
// selection with `add`); a click on nothing clears it. The notice's text is "" for none.
EditResult EditClick(const EditView& view, bool add);
// One action of the key table. The notice's text is "" for none.
EditResult EditAct(EditAction action, const EditView& view);
// Ctrl+S: the map file written through the atomic-file helper. Returns the notice. When another
// program changed the map since edit mode read or wrote it, the first Ctrl+S refuses and offers
// F5 or a repeat; the repeat writes the edits beside the map (MineMapPath), never over it.
EditResult EditSave();
// Where a save that must not replace `mapPath` puts the edits: "Map1.draskmap" gives
// "Map1.mine.draskmap" in the same folder.
std::string MineMapPath(const std::string& mapPath);

// Unsaved edits are written to the recovery file at most this often, in frame time.
constexpr float RecoveryIntervalMs = 30000;

// The recovery file of the map `mapPath` of the game folder `gameFolder` (absolute) under
// `recoveryFolder`: named after both, so two worlds with a Map1 never share one.
std::string RecoveryFileName(const std::string& recoveryFolder, const std::string& gameFolder,
                             const std::string& mapPath);
// Once per frame: while edits are unsaved, keeps them in the recovery file every
// RecoveryIntervalMs; once they are saved or undone, removes the file this session wrote.
// Returns an error notice when the file cannot be written, "" otherwise. Never blocks for long:
// a failed write waits for the next interval.
std::string EditorFrame(float frameTimeMs);
// Writes the unsaved edits to the recovery file now (the session is ending). "" when written or
// when nothing is unsaved; otherwise why not.
std::string KeepEditsForRecovery();
// The unsaved edits are being dropped on purpose, or were saved: the recovery file goes too.
void DropRecovery();
// When edit mode opens: the notice offering edits an earlier session kept for this map (a
// recovery file newer than the map), "" when there are none.
std::string RecoveryOffer();

// Why the map cannot be saved into this game folder, or "" when it can. The one place that
// decides, so installing can add its own rule here.
std::string SaveRefusal(const std::string& mapPath);

// Draws the selection's boxes and the palette ghost in the 3D projection, over everything.
void DrawEditOverlay(const EditView& view);
// Half the length of the crosshair's arms, in screen pixels.
constexpr float CrosshairArm = 8;
// The crosshair at (x, y) of the 2D screen projection, dark under bright like the boxes.
void DrawCrosshair(float x, float y);
// Lines of the edit panel (grid, palette, selection, unsaved), top to bottom.
std::vector<std::string> EditPanelLines();

// The palette's ghost position: standing on the floor or top the crosshair shows (x and z on the
// grid); against a side the crosshair shows, the model's box outside it on the first grid line
// clear of the face, at the height of the placement it belongs to; ahead of the eye on the grid
// when the crosshair shows nothing near.
TVector3 GhostPosition(const EditView& view);

// The undo history's limit, `[editor] undo_megabytes` (megabytes of UndoMegabyte bytes).
void SetUndoMegabytes(int megabytes);

// File watching: turned on from the settings or the command line.
void WantFileWatch(bool on);
// Re-points the watch at the scene's files (after each load).
void WatchSceneFiles();
// True when watched files changed and the scene should be reloaded now; when edits are unsaved
// the reload waits (ReloadWaiting) and `notice` says why. With `lightOnly`, only the light list
// or the lightmap index changed: their light is read again, the scene stays (and unsaved edits
// are no reason to wait).
bool WatchedFilesChanged(std::string& notice, bool& lightOnly);
