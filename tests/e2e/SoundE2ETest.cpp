// Sound as a player hears it: the engine renders its mix into a WAV file frame by frame
// (--sound-capture), driven by a script at a fixed frame time, and the file is read back. Each
// sound of the test list is a pure tone of its own pitch, so a tone filter tells them apart.
#include "GameRun.h"
#include "MenuPoints.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int FrameMs = 16;
// The pitch of each test sound.
constexpr double TilesHz = 440, GrassHz = 1320, JumpHz = 2640, LandHz = 220, ClickHz = 3520, EmitterHz = 660;

void WriteTone(const std::string& path, double hz, double seconds, bool loop) {
    const int rate = 22050;
    const int count = static_cast<int>(seconds * rate);
    std::vector<short> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Bursts start at once and end without a click; loops are whole cycles.
        const double envelope = loop ? 1.0 : std::min(1.0, (seconds - t) / 0.005);
        samples[i] = static_cast<short>(std::lround(16000 * envelope * std::sin(2 * Pi * hz * t)));
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << path;
    sf_write_short(f, samples.data(), count);
    sf_close(f);
}

// A copy of the demo world whose sound list is `list` and whose sounds are the test tones.
std::string SoundWorld(const std::string& name, const std::string& list) {
    const std::string world = CopyOfDemoWorld(name);
    const std::string folder = world + "/Sys/Saves/tones";
    std::filesystem::create_directories(folder);
    WriteTone(folder + "/tiles.wav", TilesHz, 0.06, false);
    WriteTone(folder + "/grass.wav", GrassHz, 0.06, false);
    WriteTone(folder + "/jump.wav", JumpHz, 0.08, false);
    WriteTone(folder + "/land.wav", LandHz, 0.1, false);
    WriteTone(folder + "/click.wav", ClickHz, 0.04, false);
    WriteTone(folder + "/emitter.wav", EmitterHz, 1.0, true);
    std::ofstream(world + "/Sys/Saves/Sounds.drasksnd", std::ios::binary) << list;
    return world;
}

const std::string EventsAndSteps = "[jump]\r\ntones\\jump.wav\r\n[land]\r\ntones\\land.wav\r\n"
                                   "[menu_click]\r\ntones\\click.wav\r\n"
                                   "[footsteps]\r\ntones\\tiles.wav\r\n"
                                   "[footsteps grass.gif]\r\ntones\\grass.wav\r\n";

struct Capture {
    int Rate = 0;
    std::vector<float> Left, Right;
    double Seconds() const { return Rate ? static_cast<double>(Left.size()) / Rate : 0; }
};

Capture ReadCapture(const std::string& file) {
    Capture c;
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f) {
        ADD_FAILURE() << "no capture at " << file;
        return c;
    }
    EXPECT_EQ(info.channels, 2);
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * 2);
    sf_readf_float(f, frames.data(), info.frames);
    sf_close(f);
    c.Rate = info.samplerate;
    for (std::size_t i = 0; i + 1 < frames.size(); i += 2) {
        c.Left.push_back(frames[i]);
        c.Right.push_back(frames[i + 1]);
    }
    return c;
}

// The amplitude of the `hz` component of `channel` between two times (Goertzel).
double Level(const Capture& c, const std::vector<float>& channel, double hz, double from, double to) {
    const std::size_t begin = static_cast<std::size_t>(std::max(0.0, from) * c.Rate);
    const std::size_t end = std::min(channel.size(), static_cast<std::size_t>(to * c.Rate));
    if (end <= begin) return 0;
    const double k = 2 * std::cos(2 * Pi * hz / c.Rate);
    double s1 = 0, s2 = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const double s = channel[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / static_cast<double>(end - begin);
}

// Times at which a tone of `hz` starts: 10 ms windows rising above a threshold from below half of it.
std::vector<double> Onsets(const Capture& c, double hz, double from = 0, double to = 1e9) {
    constexpr double Window = 0.01, Threshold = 0.08;
    std::vector<double> onsets;
    bool on = false;
    for (double t = from; t + Window <= std::min(to, c.Seconds()); t += Window) {
        const double level = Level(c, c.Left, hz, t, t + Window) + Level(c, c.Right, hz, t, t + Window);
        if (!on && level > Threshold) {
            onsets.push_back(t);
            on = true;
        } else if (on && level < Threshold / 2) {
            on = false;
        }
    }
    return onsets;
}

double Seconds(int frame) {
    return frame * FrameMs / 1000.0;
}

// The length of a capture of `frames` frames: the first frame has no time of its own (no frame
// before it was measured), every later one the fixed frame time.
double CaptureSeconds(int frames) {
    return Seconds(frames - 1);
}
// Where a sound started by frame N begins in the capture: that frame's share of it comes right
// after the share of frame N - 1.
double EventSeconds(int frame) {
    return Seconds(frame - 2);
}

GameRun RunWithCapture(const std::string& world, const std::string& script, int frames,
                       const std::string& wav, const std::string& prefix = "") {
    return RunGame(NewGameScript() + script, "--frames " + std::to_string(frames) + " --sound-capture " + wav,
                   FrameMs, world, prefix);
}

std::string Intervals(const std::vector<double>& t) {
    std::string text;
    for (double v : t)
        text += std::to_string(v) + " ";
    return text;
}

TEST(SoundE2E, FootstepsFollowTheWalkRunFasterAndChangeOnGrass) {
    // A bad emitter line and a missing file are warned about; the rest plays.
    const std::string world =
        SoundWorld("sound-steps",
                   EventsAndSteps + "[footsteps]\r\ntones\\missing.wav\r\n[emitters]\r\n1 2 x 4 1 e.wav\r\n");
    const std::string wav = TempFile("steps.wav");
    // Stand still, walk forwards 2 s (z 64 to 44), stand, run backwards (to z 74.7), stand; then
    // walk backwards from the tiles onto the grass rim (z 80) until the south wall stops it.
    const GameRun run = RunWithCapture(world,
                                       "40 keydown w\n165 keyup w\n"
                                       "200 keydown shift\n200 keydown s\n315 keyup s\n315 keyup shift\n"
                                       "360 keydown s\n460 keyup s\n",
                                       480, wav);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_NE(run.Stderr.find("Sounds.drasksnd:14: expected a number (token 3: emitter z), found \"x\""),
              std::string::npos)
        << run.Stderr;
    EXPECT_NE(run.Stderr.find("Sounds.drasksnd:12: sound \"Sys\\Saves\\tones\\missing.wav\" cannot be read"),
              std::string::npos)
        << run.Stderr;
    const Capture c = ReadCapture(wav);
    EXPECT_NEAR(c.Seconds(), CaptureSeconds(480), 0.0001) << "one frame's time of sound per frame";

    EXPECT_TRUE(Onsets(c, TilesHz, 0, Seconds(40)).empty()) << "standing still makes no step";
    const std::vector<double> walk = Onsets(c, TilesHz, Seconds(40), Seconds(190));
    ASSERT_EQ(walk.size(), 4u) << "2 s at 10 units a second, a step every 5: " << Intervals(walk);
    for (std::size_t i = 1; i < walk.size(); ++i)
        EXPECT_NEAR(walk[i] - walk[i - 1], 0.5, 0.03) << Intervals(walk);
    const std::vector<double> run2 = Onsets(c, TilesHz, Seconds(200), Seconds(350));
    ASSERT_GE(run2.size(), 6u) << Intervals(run2);
    for (std::size_t i = 1; i < run2.size(); ++i)
        EXPECT_NEAR(run2[i] - run2[i - 1], 0.3, 0.03) << "running: " << Intervals(run2);
    EXPECT_TRUE(Onsets(c, GrassHz, 0, Seconds(360)).empty()) << "no grass on the tiles";

    // Backwards from z = 74.7: the first step (after half a stride) is still on the tiles, the
    // grass starts 0.53 s later.
    const double grassFrom = Seconds(360) + (80 - (44 + 115 * 16 / 60.0)) / 10.0;
    const std::vector<double> tiles = Onsets(c, TilesHz, Seconds(360), Seconds(480));
    const std::vector<double> grass = Onsets(c, GrassHz, Seconds(360), Seconds(480));
    ASSERT_FALSE(tiles.empty());
    ASSERT_GE(grass.size(), 2u) << Intervals(grass);
    EXPECT_LT(tiles.back(), grassFrom + 0.1) << Intervals(tiles);
    EXPECT_GT(grass.front(), grassFrom - 0.1) << Intervals(grass);
}

TEST(SoundE2E, AJumpSoundsThenItsLanding) {
    const std::string world = SoundWorld("sound-jump", EventsAndSteps);
    const std::string wav = TempFile("jump.wav");
    const GameRun run = RunWithCapture(world, "60 keydown space\n61 keyup space\n", 150, wav);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    const Capture c = ReadCapture(wav);
    const std::vector<double> jump = Onsets(c, JumpHz), land = Onsets(c, LandHz);
    ASSERT_EQ(jump.size(), 1u) << Intervals(jump);
    ASSERT_EQ(land.size(), 1u) << "the settling at New game makes no thud: " << Intervals(land);
    EXPECT_NEAR(jump[0], EventSeconds(60), 0.015);
    // About 0.7 s in the air on level ground.
    EXPECT_NEAR(land[0] - jump[0], 0.7, 0.08);
    EXPECT_TRUE(Onsets(c, TilesHz).empty()) << "jumping in place is no walk";
}

TEST(SoundE2E, AnEmitterPansToItsSideFadesWithDistanceAndStopsInTheMenu) {
    // To the viewer's right (+x at yaw 0), at the eye's height; heard up to 80 units.
    const std::string world =
        SoundWorld("sound-emitter",
                   "[menu_click]\r\ntones\\click.wav\r\n[emitters]\r\n30 7 64 80 1 tones\\emitter.wav\r\n");
    const std::string wav = TempFile("emitter.wav");
    // Listen; the menu (Escape) and Continue by click; then walk left, away from the emitter.
    const GameRun run = RunWithCapture(world,
                                       "60 keydown escape\n61 keyup escape\n"
                                       "95 mousemove " +
                                           ButtonWords(MenuButton::Continue) +
                                           "\n100 buttondown left\n101 buttonup left\n"
                                           "102 mousemove 400 300\n"
                                           "140 keydown a\n265 keyup a\n",
                                       300, wav);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    ASSERT_TRUE(run.At(80).InMenu);
    const Capture c = ReadCapture(wav);
    const double left = Level(c, c.Left, EmitterHz, 0.5, 0.9), right = Level(c, c.Right, EmitterHz, 0.5, 0.9);
    EXPECT_GT(right, 0.05);
    EXPECT_GT(right, 1.5 * left) << "louder on the right: left " << left << ", right " << right;

    const double menu = Level(c, c.Left, EmitterHz, 1.1, 1.5) + Level(c, c.Right, EmitterHz, 1.1, 1.5);
    EXPECT_LT(menu, 0.005) << "the game's sounds stop in the menu";
    const std::vector<double> click = Onsets(c, ClickHz);
    ASSERT_EQ(click.size(), 2u) << "New game, then Continue: " << Intervals(click);
    EXPECT_NEAR(click[0], EventSeconds(2), 0.015);
    EXPECT_NEAR(click[1], EventSeconds(100), 0.015) << "the click sounds in the menu";
    const double resumed = Level(c, c.Right, EmitterHz, 1.8, 2.2);
    EXPECT_NEAR(resumed, right, 0.3 * right) << "Continue resumes it";

    const double far = Level(c, c.Right, EmitterHz, Seconds(270), Seconds(300));
    EXPECT_LT(far, 0.75 * resumed) << "20 units further away is quieter";
}

TEST(SoundE2E, NoDeviceNoSoundListAndSoundOffAreSilentRuns) {
    const std::string walk = "40 keydown w\n100 keyup w\n";
    // No audio device: one warning, and the game plays on.
    const GameRun noDevice = RunGame(NewGameScript() + walk, "--frames 120", FrameMs, DemoWorld(),
                                     "ALSOFT_DRIVERS=no-such-back-end");
    EXPECT_EQ(noDevice.Status, 0) << noDevice.Stderr;
    EXPECT_EQ(noDevice.Stderr,
              "drask: warning: no sound: no audio device could be opened; playing silently\n");
    EXPECT_LT(noDevice.At(100).Z, 64 - 5) << "the walk went on";

    // Sound switched off opens nothing and says nothing.
    const GameRun off = RunGame(NewGameScript() + walk, "--frames 120 --no-sound", FrameMs, DemoWorld(),
                                "ALSOFT_DRIVERS=no-such-back-end");
    EXPECT_EQ(off.Status, 0) << off.Stderr;
    EXPECT_EQ(off.Stderr, "");

    // A game folder without a sound list: the capture holds the run's length of silence.
    const std::string world = CopyOfDemoWorld("sound-none");
    std::filesystem::remove(world + "/Sys/Saves/Sounds.drasksnd");
    const std::string wav = TempFile("silent.wav");
    const GameRun silent = RunWithCapture(world, walk, 120, wav);
    EXPECT_EQ(silent.Status, 0) << silent.Stderr;
    EXPECT_EQ(silent.Stderr, "");
    const Capture c = ReadCapture(wav);
    EXPECT_NEAR(c.Seconds(), CaptureSeconds(120), 0.0001);
    float loudest = 0;
    for (std::size_t i = 0; i < c.Left.size(); ++i)
        loudest = std::max({loudest, std::fabs(c.Left[i]), std::fabs(c.Right[i])});
    // The audio library dithers its 16-bit output: silence is at most one step of it.
    EXPECT_LE(loudest, 1.0f / 32768) << "silence";

    // A frame of the menu that took 100 s renders no more than the longest game frame.
    const std::string stalled = TempFile("stalled.wav");
    const GameRun stall =
        RunGame("3 frametime 100000\n", "--frames 10 --sound-capture " + stalled, FrameMs, world);
    EXPECT_EQ(stall.Status, 0) << stall.Stderr;
    EXPECT_NEAR(ReadCapture(stalled).Seconds(), Seconds(8) + 0.1, 0.0001);

    // A capture that cannot be written fails the run, as a trace would.
    const GameRun unwritable = RunWithCapture(world, "", 10, TempFile("no-such-folder/x.wav"));
    EXPECT_EQ(unwritable.Status, 1);
    EXPECT_NE(unwritable.Stderr.find("x.wav: the sound capture cannot be written"), std::string::npos)
        << unwritable.Stderr;
}

} // namespace
