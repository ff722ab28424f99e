// Running the drask binary on the demo world with a script, and reading what it left behind.
#pragma once

#include "Waiting.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct TraceRow {
    std::uint32_t Frame = 0;
    bool InMenu = false;
    float X = 0, Y = 0, Z = 0, Yaw = 0, Pitch = 0;
    bool OnGround = false;
    float FrameTime = 0;
    bool Fly = false;
};

struct GameRun {
    int Status = -1; // exit status; -1 when killed
    std::string Stdout, Stderr;
    std::vector<TraceRow> Trace;
    // The row of `frame`; fails the test when it is missing.
    const TraceRow& At(std::uint32_t frame) const;
    // The last row; fails the test when the engine drew no frame.
    const TraceRow& Last() const;
    // The first frame drawn as a game frame, 0 when none.
    std::uint32_t FirstGameFrame() const;
};

// The demo world, generated once per test program, without its light list and lightmaps: drawn
// full-bright, as every picture the tests compare was taken.
const std::string& DemoWorld();
// The demo world as generated, light list and baked lightmaps included.
const std::string& LitDemoWorld();
// A fresh copy of the demo world that a test may break.
std::string CopyOfDemoWorld(const std::string& name);
// A copy of the demo world with every sky face one plain colour and an empty scene, so the
// screen behind the HUD is that colour alone.
std::string PlainSkyWorld(const std::string& name, std::uint8_t grey);
// A shell word for `text` (test paths hold no quote).
std::string Quote(const std::string& text);
// Runs `command` through the shell: its exit status, -1 when a signal ended it.
int Shell(const std::string& command);
// A file name in this program's temporary folder.
std::string TempFile(const std::string& name);
// The XDG configuration and data homes of the current test's runs (in the program's temporary
// folder; they need not exist).
std::string ConfigHomeFolder();
std::string DataHomeFolder();

// Runs xdotool on `display` (ended after 60 s); its standard output, or "" with a test failure
// when it fails.
std::string Xdotool(const std::string& display, const std::string& arguments);
// The first window that `xdotool search --sync CRITERIA` finds, "" with a test failure when none.
// xdotool ends with BadWindow when a window vanishes while it walks the window tree (SDL makes
// and drops helper windows while it starts), so a failed search is asked again, a few times.
std::string FindWindow(const std::string& display, const std::string& criteria);

// Programs the tests run side by side with the engine (X servers, window managers, the engine
// itself under real input).
using Clock = std::chrono::steady_clock;
constexpr auto Patience = WaitPatience;

// Starts a program with extra environment entries ("NAME=value", or "NAME" to remove it),
// standard output and error going to files. The process id, or -1.
pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& out, const std::string& err);
// The exit status, or -1 when the process had to be killed (a signal ended it, or it did not end
// in time, which also fails the test).
int WaitForExit(pid_t pid, Clock::duration patience = Patience);
// Ends a program the test started and waits for it, so nothing it held outlives the test.
void Stop(pid_t pid);
// Polls the trace of a running engine until `done` holds for its rows; on timeout the test fails
// saying the trace never showed `what` (with `detail()`, when given) and the result is false.
bool WaitForTrace(const std::string& trace, const std::string& what,
                  const std::function<bool(const std::vector<TraceRow>&)>& done,
                  const std::function<std::string()>& detail = {});

// An X server of its own (Xvfb picks a free display and says which, -displayfd), so nothing else
// takes its pointer or its focus; stopped, by its process id, when the test ends.
class PrivateDisplay {
  public:
    explicit PrivateDisplay(const std::string& screen = "1024x768x24");
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    pid_t Pid = -1;
    std::string Name; // empty when the server did not come up
};

// Runs drask with --no-dialogs --fixed-frame-time, the script text, a trace and the extra
// options, in `world`. Screenshots go where the extra options say.
// `prefix` goes before the command (an environment for the run, such as another video driver).
GameRun RunGame(const std::string& script, const std::string& extra = "", int frameTime = 16,
                const std::string& world = DemoWorld(), const std::string& prefix = "");
// The command line RunGame would use, writing its outputs to the given files.
std::string GameCommand(const std::string& script, const std::string& extra, int frameTime,
                        const std::string& world, const std::string& trace, const std::string& out,
                        const std::string& err);
// `growing`: the engine is still writing it, so a torn last line is skipped, not a failure.
std::vector<TraceRow> ReadTrace(const std::string& file, bool growing = false);
std::string ReadText(const std::string& file);

struct Picture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb; // rows top first
    bool Empty() const { return Rgb.empty(); }
    void Pixel(int x, int y, int& r, int& g, int& b) const;
    // Pixels in [x0, x1) x [y0, y1) whose three channels are all at least `level`.
    int CountBright(int x0, int y0, int x1, int y1, int level = 200) const;
};
Picture ReadPicture(const std::string& file);

// Script lines that bring the game up from the start menu: the pointer onto New game, a click,
// and the pointer back to the centre so the view is not turned. The click is at frame 2;
// frame 2 is the last menu frame.
std::string NewGameScript();
// Script lines: `key` pressed at `frame` and released at the next; the same with Ctrl held around it.
std::string Key(int frame, const std::string& key);
std::string CtrlKey(int frame, const std::string& key);
