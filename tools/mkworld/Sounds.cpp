// Synthesised sounds of the demo world: short noise bursts and decaying tones for the steps,
// sweeps for the jump and the landing, and two seamless loops for the emitters.
#include "mkworld/Sounds.h"

#include "mkworld/Noise.h"

#include "common/AtomicFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int StepVariants = 3;

// Uniform noise in -1..1, the same on every run.
float White(int i, std::uint32_t seed) {
    return HashInts(static_cast<std::uint32_t>(i), seed) / 2147483647.5f - 1.0f;
}

// One-pole low-pass: `amount` near 1 lets everything through, near 0 only the lowest sounds.
struct LowPass {
    float Amount;
    float State = 0;
    float operator()(float x) {
        State += Amount * (x - State);
        return State;
    }
};

// `seconds` of samples from `f(i, t)`, scaled so the loudest is `peak` of full scale.
std::vector<std::int16_t> Render(double seconds, float peak, const std::function<float(int, double)>& f) {
    const int count = static_cast<int>(seconds * DemoSoundRate);
    std::vector<float> wave(static_cast<std::size_t>(count));
    float loudest = 1e-6f;
    for (int i = 0; i < count; ++i) {
        wave[i] = f(i, static_cast<double>(i) / DemoSoundRate);
        loudest = std::max(loudest, std::fabs(wave[i]));
    }
    std::vector<std::int16_t> out(wave.size());
    for (std::size_t i = 0; i < wave.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lround(wave[i] / loudest * peak * 32767.0f));
    return out;
}

// A hard, bright step: a high-passed noise tick with a short ring.
std::vector<std::int16_t> TileStep(int variant) {
    LowPass lp{0.35f};
    const double ring = 1700 + 140 * variant;
    return Render(0.09, 0.6f, [&](int i, double t) {
        const float noise = White(i, 100 + variant);
        const float bright = noise - lp(noise);
        return static_cast<float>(bright * std::exp(-t / 0.012) +
                                  0.5 * std::sin(2 * Pi * ring * t) * std::exp(-t / 0.008));
    });
}

// A soft, long brush: low-passed noise that swells and fades, with a few crackles of stalks.
std::vector<std::int16_t> GrassStep(int variant) {
    LowPass lp{0.12f};
    return Render(0.2, 0.45f, [&](int i, double t) {
        const float noise = lp(White(i, 200 + variant));
        const double envelope = (1 - std::exp(-t / 0.015)) * std::exp(-t / 0.05);
        const float crackle = White(i / 40, 250 + variant) > 0.93f ? White(i, 260 + variant) * 0.3f : 0.0f;
        return static_cast<float>((noise * 3 + crackle) * envelope);
    });
}

// A hollow knock: two decaying partials of a board and a short thump.
std::vector<std::int16_t> WoodStep(int variant) {
    LowPass lp{0.08f};
    const double f = 185 + 17 * variant;
    return Render(0.17, 0.7f, [&](int i, double t) {
        const double body =
            std::sin(2 * Pi * f * t) + 0.45 * std::sin(2 * Pi * f * 2.71 * t) * std::exp(-t / 0.02);
        const float thump = lp(White(i, 300 + variant)) * static_cast<float>(std::exp(-t / 0.004)) * 6;
        return static_cast<float>(body * std::exp(-t / 0.045) + thump);
    });
}

// A breath and a short rising tone.
std::vector<std::int16_t> Jump() {
    LowPass lp{0.18f};
    const double length = 0.22;
    return Render(length, 0.5f, [&](int i, double t) {
        const double shape = std::sin(Pi * t / length);
        const double phase = 2 * Pi * (200 * t + 0.5 * 400 * t * t / length);
        return static_cast<float>(lp(White(i, 400)) * 2.5 * shape + 0.35 * std::sin(phase) * shape);
    });
}

// A heavy, falling thud.
std::vector<std::int16_t> Land() {
    LowPass lp{0.05f};
    return Render(0.4, 0.9f, [&](int i, double t) {
        const double phase = 2 * Pi * (95 * t - 0.5 * 50 * t * t / 0.4);
        return static_cast<float>(std::sin(phase) * std::exp(-t / 0.09) +
                                  lp(White(i, 500)) * 8 * std::exp(-t / 0.03));
    });
}

std::vector<std::int16_t> Click() {
    return Render(0.04, 0.5f, [](int, double t) {
        return static_cast<float>((std::sin(2 * Pi * 1500 * t) + 0.4 * std::sin(2 * Pi * 3000 * t)) *
                                  std::exp(-t / 0.006));
    });
}

// Gusts of low-passed noise whose strength and colour drift over the loop; the tail is faded
// into the head so the loop has no seam.
std::vector<std::int16_t> Wind() {
    const double length = 6.0, fade = 0.5;
    const int loop = static_cast<int>(length * DemoSoundRate), tail = static_cast<int>(fade * DemoSoundRate);
    LowPass slow{0.02f}, body{0.05f};
    std::vector<float> raw(static_cast<std::size_t>(loop + tail));
    for (int i = 0; i < loop + tail; ++i) {
        const double t = static_cast<double>(i) / DemoSoundRate;
        const double gust =
            0.55 + 0.3 * std::sin(2 * Pi * t / length) + 0.15 * std::sin(2 * Pi * 3 * t / length + 1);
        body.Amount = static_cast<float>(0.02 + 0.05 * gust);
        raw[i] = body(White(i, 600)) * static_cast<float>(gust) + slow(White(i, 610)) * 0.5f;
    }
    return Render(length, 0.5f, [&](int i, double) {
        if (i >= tail) return raw[i];
        const float w = static_cast<float>(i) / tail;
        return raw[i] * w + raw[loop + i] * (1 - w);
    });
}

// Mains hum with its harmonics, gently beating; whole cycles of everything in the loop.
std::vector<std::int16_t> Hum() {
    const double length = 2.0;
    return Render(length, 0.45f, [&](int, double t) {
        const double beat = 0.8 + 0.2 * std::sin(2 * Pi * t / length);
        return static_cast<float>(beat *
                                  (std::sin(2 * Pi * 55 * t) + 0.5 * std::sin(2 * Pi * 110 * t) +
                                   0.3 * std::sin(2 * Pi * 165 * t) + 0.15 * std::sin(2 * Pi * 220 * t)));
    });
}

std::string Numbered(const char* stem, int n) {
    return std::string("sounds/") + stem + std::to_string(n + 1) + ".wav";
}

} // namespace

std::vector<DemoSound> DemoSounds() {
    std::vector<DemoSound> sounds = {
        {"sounds/jump.wav", Jump()}, {"sounds/land.wav", Land()}, {"sounds/click.wav", Click()},
        {"sounds/wind.wav", Wind()}, {"sounds/hum.wav", Hum()},
    };
    for (int v = 0; v < StepVariants; ++v) {
        sounds.push_back({Numbered("step_tiles", v), TileStep(v)});
        sounds.push_back({Numbered("step_grass", v), GrassStep(v)});
        sounds.push_back({Numbered("step_wood", v), WoodStep(v)});
    }
    return sounds;
}

std::string DemoSoundListText() {
    auto set = [](const char* header, const char* stem) {
        std::string text = std::string(header) + "\r\n";
        for (int v = 0; v < StepVariants; ++v)
            text += "sounds\\" + std::string(stem) + std::to_string(v + 1) + ".wav\r\n";
        return text;
    };
    return "; The demo world's sounds, made by drask-mkworld.\r\n"
           "[jump]\r\nsounds\\jump.wav\r\n"
           "[land]\r\nsounds\\land.wav\r\n"
           "[menu_click]\r\nsounds\\click.wav\r\n"
           "; Stone tiles, concrete and metal: the default steps.\r\n" +
           set("[footsteps]", "step_tiles") + set("[footsteps grass.gif]", "step_grass") +
           set("[footsteps planks.png]", "step_wood") +
           "; x y z radius volume file: wind over the platform, a hum by the north-east pillar.\r\n"
           "[emitters]\r\n"
           "0 18 -80 60 0,7 sounds\\wind.wav\r\n"
           "48 6 -8 36 0.8 sounds\\hum.wav\r\n";
}

namespace {
// A WAV file built in memory through libsndfile's virtual I/O, then written whole like every
// other file of the world.
struct MemoryFile {
    std::string Bytes;
    sf_count_t At = 0;
};

sf_count_t MemoryLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->Bytes.size());
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto& file = *static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? file.At : whence == SEEK_END ? MemoryLength(user) : 0;
    if (base + offset < 0) return -1;
    file.At = base + offset;
    return file.At;
}

sf_count_t MemoryRead(void* data, sf_count_t count, void* user) {
    auto& file = *static_cast<MemoryFile*>(user);
    const sf_count_t left = std::max<sf_count_t>(0, MemoryLength(user) - file.At);
    const sf_count_t n = std::min(count, left);
    if (n > 0) std::memcpy(data, file.Bytes.data() + file.At, static_cast<std::size_t>(n));
    file.At += n;
    return n;
}

sf_count_t MemoryWrite(const void* data, sf_count_t count, void* user) {
    auto& file = *static_cast<MemoryFile*>(user);
    const auto end = static_cast<std::size_t>(file.At + count);
    if (end > file.Bytes.size()) file.Bytes.resize(end);
    std::memcpy(&file.Bytes[static_cast<std::size_t>(file.At)], data, static_cast<std::size_t>(count));
    file.At += count;
    return count;
}

sf_count_t MemoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->At;
}
} // namespace

bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples, int rate,
              std::string& error) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    MemoryFile file;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!out) {
        error = path + ": WAV encoder failed (" + sf_strerror(nullptr) + ")";
        return false;
    }
    const auto count = static_cast<sf_count_t>(samples.size());
    const bool encoded = sf_write_short(out, samples.data(), count) == count;
    if (sf_close(out) != 0 || !encoded) {
        error = path + ": WAV encoder failed";
        return false;
    }
    return WriteFileAtomically(path, file.Bytes, error);
}
