// The player's sound settings: the settings file and --no-sound fill them, the mixer and the
// game's sounds read them. The defaults play every sound at its own volume.
#pragma once

#include <cstdint>
#include <string_view>

// Head-related filtering for headphones: the audio library decides (auto), or always, or never.
enum class HrtfMode : std::uint8_t { Auto, On, Off };

// "auto", "on" or "off" (already lower case); false leaves `mode` alone.
inline bool ParseHrtfMode(std::string_view text, HrtfMode& mode) {
    if (text == "auto")
        mode = HrtfMode::Auto;
    else if (text == "on")
        mode = HrtfMode::On;
    else if (text == "off")
        mode = HrtfMode::Off;
    else
        return false;
    return true;
}

struct AudioSettings {
    bool Enabled = true;
    float Volume = 1;        // all sounds, 0 to 1
    float EffectsVolume = 1; // footsteps, jumps, landings, clicks
    float AmbientVolume = 1; // placed emitters
    HrtfMode Hrtf = HrtfMode::Auto;
};
