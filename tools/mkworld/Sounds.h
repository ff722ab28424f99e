// The demo world's sounds, synthesised here (noise, decaying tones, sweeps), and its sound list.
// Each sound is a pure function of its variant number, so every run writes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int DemoSoundRate = 22050;

struct DemoSound {
    std::string File; // relative to the sound list's folder, '/' separated
    std::vector<std::int16_t> Samples;
};

// Every sound the demo sound list names.
std::vector<DemoSound> DemoSounds();
// The list naming them: events, footsteps on tiles (the default), grass and wood, the wind on
// the platform and the hum by the pillars.
std::string DemoSoundListText();

// Writes `samples` (mono, 16-bit) as a WAV file through libsndfile.
bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples, int rate,
              std::string& error);
