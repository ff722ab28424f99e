// The mixer: one audio device (or, for automation, a loopback device whose mix is written to a
// WAV file frame by frame), sound buffers decoded from WAV, Ogg Vorbis or FLAC, listener-relative
// effect sounds from a small pool of sources, and looping emitters placed in the world. The
// audio library mixes on its own thread; the game only starts, places and pauses sounds.
// No other unit knows the audio library.
#pragma once

#include "audio/SoundDecode.h"
#include "common/AudioSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Sources kept for one-off sounds (footsteps, jumps, clicks); when all are busy the one started
// longest ago gives way. Emitters have sources of their own on top.
constexpr std::size_t EffectSources = 16;

enum class SoundGroup : std::uint8_t {
    Effects, // the game's own sounds: paused with the game
    Ambient, // emitters: paused with the game
    Menu,    // clicks: play in the menu
};

// Opens the default device, or with `captureFile` the loopback device that renders only when
// AdvanceCapture asks. False with `warning` when no device can be opened: the game then plays
// silently. A capture file that cannot be created is a warning too, and CaptureFailed() says so.
bool OpenMixer(const AudioSettings& settings, const std::string& captureFile, std::string& warning);
// Stops everything, releases the device and finishes the capture file.
void CloseMixer();
bool MixerOpen();
// The capture file could not be created or written; the error is in `error`.
bool CaptureFailed(std::string& error);

// A buffer handle; 0 means none.
using SoundBuffer = std::uint32_t;
// Reads and decodes the sound a list names (`dataPath`: Windows-1251, '\' folders; see
// ReadListedSound) into a buffer. 0 with `error` on failure.
SoundBuffer LoadSoundFile(const std::string& dataPath, std::string& error);
SoundBuffer LoadSound(const PcmSound& sound);
// Stops every source and frees every buffer and emitter (a scene's sounds are replaced whole).
void FreeSounds();

// Plays `buffer` once at the listener, `gain` (0 to 1) times its group's volume. Game sounds
// asked for while the game is paused are dropped.
void PlaySound(SoundBuffer buffer, float gain, SoundGroup group);
// A looping sound at (x, y, z), full volume up to a tenth of `radius`, fading linearly to silence
// at `radius`, panned by direction. Returns false when the source could not be made.
bool AddEmitter(SoundBuffer buffer, float x, float y, float z, float radius, float volume);

// The player's volumes (each 0 to 1), for the sounds to come and the ones playing now; replaced by
// OpenMixer's own settings when it opens later.
void SetVolumes(float volume, float effectsVolume, float ambientVolume);

// The listener is the eye: position, heading (0 looks along -z, positive turns right) and pitch
// (positive looks down), in degrees.
void SetListener(float x, float y, float z, float yaw, float pitch);
// Pauses or resumes the game's sounds (effects and emitters); menu sounds go on.
void PauseGameSounds(bool paused);
bool GameSoundsPaused();

// With a capture file: renders `milliseconds` of the mix into it. Fractions of a sample are
// carried, so the file's length follows the sum of the frame times exactly.
void AdvanceCapture(double milliseconds);
constexpr int CaptureRate = 44100;

// Sources now playing (not paused or stopped), effects and emitters together.
std::size_t PlayingSources();
