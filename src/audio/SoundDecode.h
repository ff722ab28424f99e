// Sound files to samples: WAV, Ogg Vorbis and FLAC (whatever libsndfile reads), from bytes in
// memory or from a file. No device: the checker uses it as the mixer does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Decoded samples: mono, signed 16-bit. Positional sounds need one channel, so files with more
// are mixed down.
struct PcmSound {
    std::vector<std::int16_t> Samples;
    int Rate = 0;
};

// Longest sound accepted, in seconds: ambient loops are short, and a longer file is most likely
// a mistake that would take a lot of memory.
constexpr double MaxSoundSeconds = 120;

// Decodes a whole file held in memory. False with `error` (libsndfile's reason, or the limit
// that was passed) when it is no sound the engine plays.
bool DecodeSound(const std::string& bytes, PcmSound& sound, std::string& error);

// Reads the file at `path` (UTF-8, already resolved) and decodes it, as it reads, from the file
// itself: only the mono result is ever held whole. The file must be a regular one within
// SoundFileCap, and its header is judged before its samples are read. False with `fault` saying
// what went wrong, as "cannot be read (<reason>)" or "cannot be decoded (<reason>)": the words
// the engine's warning and the checker's error both give after the sound's name.
bool ReadSoundFile(const std::string& path, PcmSound& sound, std::string& fault);

// A sound a list names (`dataPath`, Windows-1251 with '\' folders), found inside the game folder
// (ResolveInGameFolder) and read as above; a path that leaves the folder "cannot be read
// (outside the game folder: <where it leads>)".
bool ReadListedSound(const std::string& dataPath, PcmSound& sound, std::string& fault);
