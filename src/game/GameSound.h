// The game's sounds: the game folder's sound list loaded into the mixer with each scene,
// footsteps paced by the distance walked and chosen by the texture under the feet, the jump and
// the landing, the menu click, and the listener following the eye. The flow calls it after each
// frame; it reads the camera, the player and the world and changes none of them. A game folder
// without a sound list, or sound switched off, makes every call here do nothing.
#pragma once

#include "audio/Mixer.h"
#include "audio/SoundList.h"
#include "game/Camera.h"
#include "game/Movement.h"
#include "geometry/MeshStore.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

// Footsteps sound every this many units walked on the ground: two a second walking, three and
// a third running.
constexpr float StrideLength = 5.0f;
// The first step after standing still comes after half a stride: a step is under way.
constexpr float FirstStepDistance = StrideLength / 2;
// A move longer than this in one frame is a jump of place (the End key, a restored save), not
// walking: even a run capped at 100 ms moves 1.7 units.
constexpr float MaxWalkPerFrame = 5.0f;
// Downward speed at landing, in units per 100 ms: below the first, stepping off a stair or
// settling at the start makes no thud; from the second on the landing is at full volume. A jump
// on level ground lands at about 3.6.
constexpr float LandingMinSpeed = 1.5f;
constexpr float LandingFullSpeed = 6.0f;
// How far below the sphere's bottom a surface still counts as under the feet.
constexpr float FeetReach = 2.0f;

// The files of one set, decoded; one is picked at random each time, never the last one again.
struct LoadedSoundSet {
    std::vector<SoundBuffer> Buffers;
    int Last = -1;
};

struct GameSoundState {
    bool Wanted = false;      // the mixer is open and the settings let the game make sounds
    bool Loaded = false;      // the list has been read since start-up (the texture names need the registry)
    bool ReadForMenu = false; // read before any scene; the first scene load keeps it
    std::array<LoadedSoundSet, SoundEventCount> Events;
    LoadedSoundSet Footsteps;
    std::vector<std::int32_t> SurfaceTextures; // texture index of each surface set
    std::vector<LoadedSoundSet> Surfaces;
    std::mt19937 Random{0x5eed};
    // The walk as the previous game frame left it; `Tracking` false after a load, so the first
    // frame only takes note.
    bool Tracking = false;
    TVector3 LastPosition;
    bool WasOnGround = false;
    float LastJumpSpeed = 0;
    float StepDistance = StrideLength - FirstStepDistance; // walked since the last footstep
};
GameSoundState& GameSound();
void ResetGameSound();

// Called once before the loop: `wanted` when the mixer is open and the settings allow sound.
// The list itself is read when the first frame has run, once start-up has read the texture
// list its footstep sections name (the menu's click is heard before any scene).
void StartGameSound(bool wanted);

// Reads the sound list of the game folder and replaces the sounds of the previous scene: the
// event and footstep sets, the emitters. Warnings go to standard error; nothing stops the game.
// Texture names are looked up in the texture registry. The first scene keeps the sounds the
// start menu read instead of reading them again (a list changed in between is read by the next
// load, F5 included).
void LoadGameSounds();

// The menu's click: a button was hit.
void PlayMenuClick();

// After every frame: the events of a game frame's walk (footsteps, jump, landing), the listener
// at the eye, the game's sounds paused while the menu is up, and the capture advanced by the
// frame's time. `gameFrame` when the frame moved the viewer; `flying` makes no steps.
void GameSoundFrame(bool gameFrame, bool menuShown, bool flying, float frameTime);

// The texture of the surface under the feet of a viewer sphere centred at `centre`: the
// highest triangle whose outline, seen from above, holds the centre and that lies
// at most ViewerRadius + FeetReach below it. -1 when there is none.
std::int32_t TextureUnderFeet(const TRender& world, const TVector3& centre);

// The index of the next file of a set of `count`, never `last` again when there is a choice.
int PickSoundIndex(int count, int last, std::mt19937& random);
