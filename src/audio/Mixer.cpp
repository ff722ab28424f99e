// The mixer over OpenAL Soft, with libsndfile decoding the sound files and writing the capture.
#include "audio/Mixer.h"

#include "audio/SoundDecode.h"

#include "common/ViewAngles.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h> // loopback rendering and the HRTF request
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Full volume inside this fraction of an emitter's radius.
constexpr float EmitterFullVolumeFraction = 0.1f;
constexpr int CaptureChannels = 2;

struct Source {
    ALuint Id = 0;
    SoundGroup Group = SoundGroup::Effects;
    std::uint64_t Started = 0; // order of starting, for giving way
    bool PausedByGame = false; // resumed when the game runs again
    float Gain = 1;            // the sound's own share, before its group's volume
};

struct MixerState {
    ALCdevice* Device = nullptr;
    ALCcontext* Context = nullptr;
    AudioSettings Settings;
    std::vector<Source> Effects;  // EffectSources of them once open
    std::vector<Source> Emitters; // one each, looping
    std::vector<ALuint> Buffers;
    std::uint64_t Starts = 0;
    bool GamePaused = false;
    // Loopback capture.
    LPALCRENDERSAMPLESSOFT RenderSamples = nullptr;
    SNDFILE* Capture = nullptr;
    int CaptureFd = -1;
    std::string CaptureFile;
    std::string CaptureError;
    double CapturedMs = 0;
    std::int64_t CapturedFrames = 0;
    sf_count_t FramesInFile = 0; // whole frames that reached the file
    std::vector<std::int16_t> Scratch;
};
MixerState Mixer;

// ALSA and the audio library write their own diagnostics while back ends are tried; a machine
// without a device would show a screen of them before our one warning. They are hidden while
// the device opens unless the player asked the audio library for its log.
class QuietStandardError {
  public:
    QuietStandardError() {
        if (std::getenv("ALSOFT_LOGLEVEL")) return;
        Saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (Saved < 0 || null < 0) {
            if (null >= 0) close(null);
            return;
        }
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietStandardError() {
        if (Saved < 0) return;
        dup2(Saved, STDERR_FILENO);
        close(Saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int Saved = -1;
};

ALCint HrtfRequest(HrtfMode mode) {
    switch (mode) {
    case HrtfMode::On:
        return ALC_TRUE;
    case HrtfMode::Off:
        return ALC_FALSE;
    case HrtfMode::Auto:
        break;
    }
    return ALC_DONT_CARE_SOFT;
}

float GroupVolume(SoundGroup group) {
    const AudioSettings& s = Mixer.Settings;
    return group == SoundGroup::Ambient ? s.AmbientVolume : s.EffectsVolume;
}

bool IsGameGroup(SoundGroup group) {
    return group != SoundGroup::Menu;
}

ALint SourceState(ALuint id) {
    ALint state = AL_STOPPED;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    return state;
}

void StopAndDetach(Source& s) {
    alSourceStop(s.Id);
    alSourcei(s.Id, AL_BUFFER, 0);
    s.PausedByGame = false;
}

void CloseCapture() {
    if (!Mixer.Capture) return;
    // The close writes the header's sizes over the one written at the start, in place, so it
    // fits under a file-size limit that stopped the samples.
    if (sf_close(Mixer.Capture) != 0 && Mixer.CaptureError.empty())
        Mixer.CaptureError = Mixer.CaptureFile + ": the sound capture could not be finished";
    Mixer.Capture = nullptr;
    if (close(Mixer.CaptureFd) != 0 && Mixer.CaptureError.empty())
        Mixer.CaptureError =
            Mixer.CaptureFile + ": the sound capture could not be finished (" + std::strerror(errno) + ")";
    Mixer.CaptureFd = -1;
}

bool OpenDevice(const std::string& captureFile, std::string& warning) {
    if (captureFile.empty()) {
        QuietStandardError quiet;
        Mixer.Device = alcOpenDevice(nullptr);
        if (!Mixer.Device) {
            warning = "no sound: no audio device could be opened; playing silently";
            return false;
        }
        return true;
    }
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        warning = "no sound capture: the audio library has no loopback device";
        return false;
    }
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    Mixer.RenderSamples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    Mixer.Device = openLoopback ? openLoopback(nullptr) : nullptr;
    if (!Mixer.Device || !Mixer.RenderSamples) {
        warning = "no sound capture: the loopback device could not be opened";
        return false;
    }
    SF_INFO info{};
    info.samplerate = CaptureRate;
    info.channels = CaptureChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // Opened here and handed to libsndfile, so that a header cut short (a file-size limit below
    // its size) is known to be this run's own file and removed, not left as a file no player reads.
    Mixer.CaptureFile = captureFile;
    Mixer.CaptureFd = open(captureFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    std::string reason = Mixer.CaptureFd < 0 ? std::strerror(errno) : "";
    if (Mixer.CaptureFd >= 0) {
        Mixer.Capture = sf_open_fd(Mixer.CaptureFd, SFM_WRITE, &info, SF_FALSE);
        if (!Mixer.Capture) {
            reason = sf_strerror(nullptr);
            close(Mixer.CaptureFd);
            Mixer.CaptureFd = -1;
            unlink(captureFile.c_str());
        }
    }
    if (!Mixer.Capture) {
        Mixer.CaptureError = captureFile + ": the sound capture cannot be written (" + reason + ")";
        warning = Mixer.CaptureError;
        alcCloseDevice(Mixer.Device);
        Mixer.Device = nullptr;
        return false;
    }
    return true;
}

} // namespace

bool OpenMixer(const AudioSettings& settings, const std::string& captureFile, std::string& warning) {
    CloseMixer();
    Mixer = MixerState{};
    Mixer.Settings = settings;
    if (!OpenDevice(captureFile, warning)) return false;
    std::vector<ALCint> attributes = {ALC_HRTF_SOFT, HrtfRequest(settings.Hrtf)};
    if (Mixer.Capture) {
        const ALCint format[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,           ALC_FREQUENCY,   CaptureRate};
        attributes.insert(attributes.end(), std::begin(format), std::end(format));
    }
    attributes.push_back(0);
    Mixer.Context = alcCreateContext(Mixer.Device, attributes.data());
    if (!Mixer.Context || !alcMakeContextCurrent(Mixer.Context)) {
        warning = "no sound: the audio device refused a mixing context; playing silently";
        CloseMixer();
        return false;
    }
    // Emitters fade to silence at their radius; nothing moves fast enough to want a Doppler shift.
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    alDopplerFactor(0);
    alListenerf(AL_GAIN, settings.Volume);
    Mixer.Effects.resize(EffectSources);
    for (Source& s : Mixer.Effects) {
        alGenSources(1, &s.Id);
        // At the listener: centred, never attenuated.
        alSourcei(s.Id, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s.Id, AL_POSITION, 0, 0, 0);
        alSourcef(s.Id, AL_ROLLOFF_FACTOR, 0);
    }
    if (alGetError() != AL_NO_ERROR) {
        warning = "no sound: the audio device could not make its sources; playing silently";
        CloseMixer();
        return false;
    }
    return true;
}

void CloseMixer() {
    if (Mixer.Context) {
        FreeSounds();
        for (Source& s : Mixer.Effects)
            alDeleteSources(1, &s.Id);
        Mixer.Effects.clear();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(Mixer.Context);
        Mixer.Context = nullptr;
    }
    if (Mixer.Device) {
        alcCloseDevice(Mixer.Device);
        Mixer.Device = nullptr;
    }
    CloseCapture();
}

bool MixerOpen() {
    return Mixer.Context != nullptr;
}

bool CaptureFailed(std::string& error) {
    error = Mixer.CaptureError;
    return !error.empty();
}

SoundBuffer LoadSound(const PcmSound& sound) {
    if (!MixerOpen() || sound.Samples.empty()) return 0;
    ALuint id = 0;
    alGetError();
    alGenBuffers(1, &id);
    alBufferData(id, AL_FORMAT_MONO16, sound.Samples.data(),
                 static_cast<ALsizei>(sound.Samples.size() * sizeof(std::int16_t)), sound.Rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        return 0;
    }
    Mixer.Buffers.push_back(id);
    return id;
}

SoundBuffer LoadSoundFile(const std::string& dataPath, std::string& error) {
    PcmSound sound;
    if (!ReadListedSound(dataPath, sound, error)) return 0;
    const SoundBuffer buffer = LoadSound(sound);
    if (buffer == 0) error = "the audio device refused it";
    return buffer;
}

void FreeSounds() {
    if (!MixerOpen()) return;
    for (Source& s : Mixer.Effects)
        StopAndDetach(s);
    for (Source& s : Mixer.Emitters) {
        StopAndDetach(s);
        alDeleteSources(1, &s.Id);
    }
    Mixer.Emitters.clear();
    if (!Mixer.Buffers.empty())
        alDeleteBuffers(static_cast<ALsizei>(Mixer.Buffers.size()), Mixer.Buffers.data());
    Mixer.Buffers.clear();
}

void PlaySound(SoundBuffer buffer, float gain, SoundGroup group) {
    if (!MixerOpen() || buffer == 0) return;
    if (IsGameGroup(group) && Mixer.GamePaused) return;
    // A free source, or else the one that started longest ago.
    Source* chosen = nullptr;
    for (Source& s : Mixer.Effects) {
        const ALint state = SourceState(s.Id);
        if (state != AL_PLAYING && state != AL_PAUSED) {
            chosen = &s;
            break;
        }
        if (!chosen || s.Started < chosen->Started) chosen = &s;
    }
    StopAndDetach(*chosen);
    chosen->Group = group;
    chosen->Started = ++Mixer.Starts;
    alSourcei(chosen->Id, AL_BUFFER, static_cast<ALint>(buffer));
    chosen->Gain = std::clamp(gain, 0.0f, 1.0f);
    alSourcef(chosen->Id, AL_GAIN, chosen->Gain * GroupVolume(group));
    alSourcePlay(chosen->Id);
}

bool AddEmitter(SoundBuffer buffer, float x, float y, float z, float radius, float volume) {
    if (!MixerOpen() || buffer == 0) return false;
    Source s;
    s.Group = SoundGroup::Ambient;
    alGetError();
    alGenSources(1, &s.Id);
    if (alGetError() != AL_NO_ERROR) return false;
    alSourcei(s.Id, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(s.Id, AL_LOOPING, AL_TRUE);
    alSource3f(s.Id, AL_POSITION, x, y, z);
    alSourcef(s.Id, AL_REFERENCE_DISTANCE, radius * EmitterFullVolumeFraction);
    alSourcef(s.Id, AL_MAX_DISTANCE, radius);
    s.Gain = volume;
    alSourcef(s.Id, AL_GAIN, volume * GroupVolume(SoundGroup::Ambient));
    if (Mixer.GamePaused)
        s.PausedByGame = true; // starts when the game runs again
    else
        alSourcePlay(s.Id);
    Mixer.Emitters.push_back(s);
    return true;
}

void SetVolumes(float volume, float effectsVolume, float ambientVolume) {
    AudioSettings& settings = Mixer.Settings;
    settings.Volume = volume;
    settings.EffectsVolume = effectsVolume;
    settings.AmbientVolume = ambientVolume;
    if (!MixerOpen()) return;
    alListenerf(AL_GAIN, volume);
    // Sounds already playing follow at once: an emitter loops for as long as the scene lasts.
    for (const Source& s : Mixer.Effects)
        alSourcef(s.Id, AL_GAIN, s.Gain * GroupVolume(s.Group));
    for (const Source& s : Mixer.Emitters)
        alSourcef(s.Id, AL_GAIN, s.Gain * GroupVolume(SoundGroup::Ambient));
}

void SetListener(float x, float y, float z, float yaw, float pitch) {
    if (!MixerOpen()) return;
    const ViewDirection f = ViewForward(yaw, pitch), up = ViewUp(yaw, pitch);
    const ALfloat orientation[6] = {
        static_cast<ALfloat>(f.x),  static_cast<ALfloat>(f.y),  static_cast<ALfloat>(f.z),
        static_cast<ALfloat>(up.x), static_cast<ALfloat>(up.y), static_cast<ALfloat>(up.z),
    };
    alListener3f(AL_POSITION, x, y, z);
    alListenerfv(AL_ORIENTATION, orientation);
}

void PauseGameSounds(bool paused) {
    if (!MixerOpen() || paused == Mixer.GamePaused) return;
    Mixer.GamePaused = paused;
    auto each = [paused](Source& s) {
        if (!IsGameGroup(s.Group)) return;
        if (paused) {
            if (SourceState(s.Id) == AL_PLAYING) {
                alSourcePause(s.Id);
                s.PausedByGame = true;
            }
        } else if (s.PausedByGame) {
            alSourcePlay(s.Id);
            s.PausedByGame = false;
        }
    };
    for (Source& s : Mixer.Effects)
        each(s);
    for (Source& s : Mixer.Emitters)
        each(s);
}

bool GameSoundsPaused() {
    return Mixer.GamePaused;
}

void AdvanceCapture(double milliseconds) {
    if (!Mixer.Capture || !MixerOpen() || !(milliseconds > 0)) return;
    Mixer.CapturedMs += milliseconds;
    const auto target = static_cast<std::int64_t>(std::llround(Mixer.CapturedMs * CaptureRate / 1000.0));
    const std::int64_t frames = target - Mixer.CapturedFrames;
    if (frames <= 0) return;
    Mixer.Scratch.resize(static_cast<std::size_t>(frames) * CaptureChannels);
    // Rendered even after a failed write: the mix goes on as the run does.
    Mixer.RenderSamples(Mixer.Device, Mixer.Scratch.data(), static_cast<ALCsizei>(frames));
    Mixer.CapturedFrames = target;
    if (!Mixer.CaptureError.empty()) return;
    const sf_count_t written = sf_writef_short(Mixer.Capture, Mixer.Scratch.data(), frames);
    if (written > 0) Mixer.FramesInFile += written;
    if (written == frames) return;
    Mixer.CaptureError =
        Mixer.CaptureFile + ": the sound capture could not be written (" + sf_strerror(Mixer.Capture) + ")";
    // A full disk or a file-size limit can stop a write inside a frame: the file is cut back to
    // the frames written whole, and the close then gives the header their count. Nothing more is
    // written, so the capture is the run's first part without a gap.
    sf_count_t whole = Mixer.FramesInFile;
    sf_command(Mixer.Capture, SFC_FILE_TRUNCATE, &whole, sizeof whole);
}

std::size_t PlayingSources() {
    if (!MixerOpen()) return 0;
    std::size_t n = 0;
    for (const Source& s : Mixer.Effects)
        n += SourceState(s.Id) == AL_PLAYING;
    for (const Source& s : Mixer.Emitters)
        n += SourceState(s.Id) == AL_PLAYING;
    return n;
}
