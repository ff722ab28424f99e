// Baked light in the game: after every scene load the game folder's lightmaps are read, checked
// surface by surface against the world and handed to drawing; edit mode's changes keep them in
// step, and its bake (edit_bake) traces a new set in the background and swaps it in when done.
// A game folder without a light list, or `[video] lightmaps = off`, is drawn full-bright.
#pragma once

#include "editor/EditResult.h"
#include "geometry/MeshStore.h"
#include "light/SurfaceLight.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

struct LightBakeJob; // the background bake's own state (GameLight.cpp)

struct GameLightState {
    bool Wanted = true; // `[video] lightmaps`
    LightmapSet Set;    // attached to the world's surfaces; Serial 0: none
    std::unique_ptr<LightBakeJob> Job;
    // How many frames ran while the last bake ran, for tests of the bake's not stalling them.
    std::uint64_t FramesDuringBake = 0;
};
GameLightState& GameLight();
// Waits for a bake still running (it is asked to stop first) and forgets everything; the
// lightmap textures are the context's and stay with it.
void ResetGameLight();

// After each scene load and reload: reads the light list's lightmaps and attaches them to
// `world`, with one notice for surfaces that have none (the map changed since the bake), for a
// light list changed since, for a light list without a bake, or for a broken index or page.
void LoadGameLight(TRender& world);
// `[video] lightmaps`: off drops the light at once; on reads it again for `world`.
void SetLightmapsWanted(bool on, TRender& world);
// Once per frame: swaps in a background bake that has finished.
void GameLightFrame(TRender& world);
// Just before the world is drawn: lights the chunks an edit made again (a surface that moved has
// no light until the next bake).
void LightEditedChunks(TRender& world);

// edit_bake: starts baking the world as edit mode has it, in the background, to be written into
// the game folder and drawn when done. Refused (Failed, with why) wherever a save of the map is,
// and while a bake runs.
EditResult StartLightBake(const TRender& world);
// "" when no bake runs; otherwise its line for the edit panel.
std::string LightBakeLine();
