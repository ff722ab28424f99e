// The options screen as a player works it: real keys under a window manager, a keyboard script
// heard through the sound capture, and a pad script; what it changed acts at once and is in the
// settings file afterwards.
#include "Desktop.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The value of `key` under [section] in a settings file's text, "" when it is not there.
std::string SettingIn(const std::string& text, const std::string& section, const std::string& key) {
    std::istringstream lines(text);
    std::string line, current;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            current = line.substr(1, line.find(']') - 1);
            continue;
        }
        const auto equals = line.find('=');
        if (current != section || equals == std::string::npos) continue;
        auto trim = [](const std::string& t) {
            const auto a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
            return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
        };
        if (trim(line.substr(0, equals)) == key) return trim(line.substr(equals + 1));
    }
    return "";
}

// How far `after` is from `before` magnified by `zoom` about the centre of the view: the mean
// difference of the channels over the middle of the screen (clear of the notice line).
double ZoomMismatch(const Picture& before, const Picture& after, double zoom) {
    const double cx = after.Width / 2.0, cy = after.Height / 2.0;
    double sum = 0;
    int count = 0;
    for (int y = after.Height * 3 / 20; y < after.Height * 17 / 20; y += 2)
        for (int x = after.Width * 3 / 20; x < after.Width * 17 / 20; x += 2) {
            const int sx = static_cast<int>(cx + (x + 0.5 - cx) / zoom);
            const int sy = static_cast<int>(cy + (y + 0.5 - cy) / zoom);
            int r0, g0, b0, r1, g1, b1;
            before.Pixel(sx, sy, r0, g0, b0);
            after.Pixel(x, y, r1, g1, b1);
            sum += std::abs(r0 - r1) + std::abs(g0 - g1) + std::abs(b0 - b1);
            ++count;
        }
    return sum / (3.0 * count);
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The desktop of the real-input tests, with a key held as a finger holds it and F12's picture.
class OptionsE2EDesktop : public Desktop {
  protected:
    // A key held for a few frames, as a finger does: a capture reads a key that is down, and a
    // press and release within one frame would never be down when a frame looks.
    void Press(const std::string& key) const {
        X("keydown " + key);
        ASSERT_TRUE(FramesLater(3));
        X("keyup " + key);
        ASSERT_TRUE(FramesLater(3));
    }
    // F12, and the picture it wrote: the newest file in the screenshots folder.
    std::string Screenshot() const {
        const std::string folder = DataHomeFolder() + "/drask/screenshots";
        const std::size_t had = FilesIn(folder).size();
        Press("F12");
        EXPECT_TRUE(WaitUntil("a screenshot", [&] { return FilesIn(folder).size() > had; }));
        const std::vector<std::string> files = FilesIn(folder);
        return files.empty() ? "" : files.back();
    }
};

TEST_F(OptionsE2EDesktop, RealKeysNarrowTheViewAndBindJumpToASecondKey) {
    // An empty settings file of the test's own: whatever is in it afterwards, the screen wrote.
    const std::string config = TempFile("real-keys.ini");
    std::ofstream(config).close();
    const std::string window = StartEngine("real-keys", DemoWorld(), {"--config", config});
    ASSERT_TRUE(EnterGame(window));
    ASSERT_TRUE(FramesLater(10));
    const TraceRow standing = Now().back();
    const std::string wide = Screenshot();

    // The Video page opens on its first row; fov is its sixth, 60 degrees by default.
    Press("F9");
    for (int i = 0; i < 5; ++i)
        Press("Down");
    for (int i = 0; i < 3; ++i)
        Press("Left");
    Press("Escape");
    ASSERT_TRUE(FramesLater(5));
    const TraceRow back = Now().back();
    EXPECT_FALSE(back.InMenu) << "Escape closes the options screen, not into the menu";
    EXPECT_EQ(back.X, standing.X);
    EXPECT_EQ(back.Z, standing.Z);
    EXPECT_EQ(back.Yaw, standing.Yaw) << "closing it turns nothing";
    EXPECT_EQ(back.Pitch, standing.Pitch);
    EXPECT_EQ(SettingIn(ReadText(config), "video", "fov"), "45") << ReadText(config);

    const std::string narrow = Screenshot();
    const Picture before = ReadPicture(wide), after = ReadPicture(narrow);
    ASSERT_FALSE(before.Empty());
    ASSERT_EQ(after.Width, before.Width);
    // From 60 to 45 degrees the view shows everything tan(30) / tan(22.5) times larger.
    const double zoom = std::tan(30 * 3.14159265358979 / 180) / std::tan(22.5 * 3.14159265358979 / 180);
    const double same = ZoomMismatch(before, after, 1), zoomed = ZoomMismatch(before, after, zoom),
                 shrunk = ZoomMismatch(before, after, 1 / zoom);
    EXPECT_GT(same, 5) << "the pictures differ";
    EXPECT_LT(zoomed, same / 3) << "the earlier picture magnified is the new one: " << zoomed << " vs "
                                << same;
    EXPECT_LT(zoomed, shrunk / 3) << zoomed << " vs " << shrunk;

    // Keys is the fifth page; jump the sixth row. J goes on the list beside Space.
    Press("F9");
    for (int i = 0; i < 4; ++i)
        Press("Tab");
    for (int i = 0; i < 5; ++i)
        Press("Down");
    const std::size_t asking = Now().size();
    Press("Return");
    Press("j");
    Press("Escape");
    ASSERT_TRUE(FramesLater(5));
    const std::vector<TraceRow> meanwhile = Now();
    for (std::size_t i = asking; i < meanwhile.size(); ++i)
        ASSERT_TRUE(meanwhile[i].OnGround)
            << "the J the screen took jumps in no frame: " << meanwhile[i].Frame;
    EXPECT_EQ(SettingIn(ReadText(config), "keys", "jump"), "Space, J") << ReadText(config);

    // J jumps at once, and Space still does: the new key is added, not put in Space's place.
    for (const char* key : {"j", "space"}) {
        const std::size_t from = Now().size();
        const float ground = Now().back().Y;
        Press(key);
        EXPECT_TRUE(Rows(
            [&](const auto& r) {
                float top = ground;
                for (std::size_t i = from; i < r.size(); ++i)
                    top = std::max(top, r[i].Y);
                return top > ground + 1 && r.back().OnGround && r.back().Y < top - 1;
            },
            "a jump and a landing"))
            << key;
    }
}

constexpr int FrameMs = 16;
constexpr double ClickHz = 3520;
constexpr double Pi = 3.14159265358979323846;

// A copy of the demo world whose menu click is a 40 ms tone of its own pitch.
std::string ClickWorld(const std::string& name) {
    const std::string world = CopyOfDemoWorld(name);
    const int rate = 22050, count = rate * 40 / 1000;
    std::vector<short> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] =
            static_cast<short>(std::lround(16000 * std::sin(2 * Pi * ClickHz * i / rate)));
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open((world + "/Sys/Saves/click.wav").c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr);
    if (f) {
        sf_write_short(f, samples.data(), count);
        sf_close(f);
    }
    std::ofstream(world + "/Sys/Saves/Sounds.drasksnd", std::ios::binary) << "[menu_click]\r\nclick.wav\r\n";
    return world;
}

// The capture's two channels summed, and its rate.
std::vector<float> ReadMix(const std::string& file, int& rate) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    std::vector<float> mix;
    if (!f) {
        ADD_FAILURE() << "no capture at " << file;
        return mix;
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, frames.data(), info.frames);
    sf_close(f);
    rate = info.samplerate;
    for (std::size_t i = 0; i + 1 < frames.size(); i += static_cast<std::size_t>(info.channels))
        mix.push_back(frames[i] + frames[i + 1]);
    return mix;
}

// The click's amplitude in 30 ms from 5 ms after `from` (Goertzel at its pitch).
double ClickLevel(const std::vector<float>& mix, int rate, double from) {
    const std::size_t begin = static_cast<std::size_t>((from + 0.005) * rate);
    const std::size_t end = std::min(mix.size(), static_cast<std::size_t>((from + 0.035) * rate));
    if (end <= begin) return 0;
    const double k = 2 * std::cos(2 * Pi * ClickHz / rate);
    double s1 = 0, s2 = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const double s = mix[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / static_cast<double>(end - begin);
}

// Where a sound started in frame N begins in the capture (as SoundE2ETest works it out).
double EventSeconds(int frame) {
    return (frame - 2) * FrameMs / 1000.0;
}

// "N keydown KEY" and "N+1 keyup KEY".
std::string Tap(int frame, const std::string& key) {
    return std::to_string(frame) + " keydown " + key + "\n" + std::to_string(frame + 1) + " keyup " + key +
           "\n";
}
std::string PadTap(int frame, const std::string& button) {
    return std::to_string(frame) + " paddown " + button + "\n" + std::to_string(frame + 1) + " padup " +
           button + "\n";
}

TEST(OptionsE2E, KeysLowerTheEffectsVolumeAndTheMenuClickIsHeardThatMuchQuieter) {
    const std::string world = ClickWorld("options-sound");
    const std::string config = TempFile("options-sound.ini");
    std::ofstream(config).close();
    const std::string wav = TempFile("options-sound.wav");
    // The first Down only shows the highlight, on New game; Up wraps round to Options, and Return
    // presses it: its click at full volume. Escape closes the screen (in the start menu Escape
    // would quit), F9 opens it again; three Tabs reach Sound, two Downs effects_volume, and ten
    // Lefts take it from 1 to 0.5, each step clicking at its new volume. Then New game by keys.
    const int refer = 15;
    std::string script = Tap(5, "down") + Tap(10, "up") + Tap(refer, "return") + Tap(25, "escape") +
                         Tap(35, "120") + Tap(40, "09") + Tap(45, "09") + Tap(50, "09") + Tap(55, "down") +
                         Tap(60, "down");
    std::vector<int> steps;
    for (int i = 0; i < 10; ++i) {
        steps.push_back(70 + 10 * i);
        script += Tap(steps.back(), "left");
    }
    const int newGame = 190;
    script += Tap(175, "escape") + Tap(185, "down") + Tap(newGame, "return");
    const GameRun run =
        RunGame(script, "--frames 220 --config " + config + " --sound-capture " + wav, FrameMs, world);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(run.Stderr, "");
    EXPECT_TRUE(run.At(newGame).InMenu);
    EXPECT_FALSE(run.At(newGame + 1).InMenu) << "Return on New game started it";
    EXPECT_EQ(SettingIn(ReadText(config), "audio", "effects_volume"), "0.5") << ReadText(config);

    int rate = 0;
    const std::vector<float> mix = ReadMix(wav, rate);
    ASSERT_GT(rate, 0);
    const double full = ClickLevel(mix, rate, EventSeconds(refer));
    ASSERT_GT(full, 0.1) << "the Options button's click";
    EXPECT_LT(ClickLevel(mix, rate, EventSeconds(refer) - 0.06), full / 50) << "nothing before it";
    // The listener's gain is the master volume (1 here), a menu sound's own the effects volume.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const double expected = 1 - 0.05 * static_cast<double>(i + 1);
        EXPECT_NEAR(ClickLevel(mix, rate, EventSeconds(steps[i])) / full, expected, 0.005)
            << "the click of step " << i + 1;
    }
    EXPECT_NEAR(ClickLevel(mix, rate, EventSeconds(newGame)) / full, 0.5, 0.005) << "New game's click";
}

TEST(OptionsE2E, APadAloneReachesTheEffectsVolumeAndLeavesItInTheFile) {
    const std::string config = TempFile("options-pad.ini");
    std::ofstream(config).close();
    // D-pad down shows the highlight, up wraps to Options, A opens it; RB four times passes Sound
    // to Keys, LB comes back; the D-pad takes the row and four steps left (1 to 0.8); B leaves.
    const std::string script =
        PadTap(5, "dpdown") + PadTap(10, "dpup") + PadTap(15, "a") + PadTap(20, "rightshoulder") +
        PadTap(25, "rightshoulder") + PadTap(30, "rightshoulder") + PadTap(35, "rightshoulder") +
        PadTap(40, "leftshoulder") + PadTap(45, "dpdown") + PadTap(50, "dpdown") + PadTap(55, "dpleft") +
        PadTap(60, "dpleft") + PadTap(65, "dpleft") + PadTap(70, "dpleft") + PadTap(80, "b");
    const GameRun run = RunGame(script, "--frames 100 --config " + config);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_TRUE(run.At(99).InMenu) << "B closed the screen into the menu";
    const std::string text = ReadText(config);
    EXPECT_EQ(SettingIn(text, "audio", "effects_volume"), "0.8") << text;
    EXPECT_EQ(SettingIn(text, "audio", "volume"), "") << "nothing else changed: " << text;
}

} // namespace
