// The e2e harness: world generation, running the engine, reading traces and screenshots.
#include "GameRun.h"

#include "MenuPoints.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csignal>
#include <cstdio> // jpeglib.h needs FILE declared first
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifdef DRASK_CHILDREN_WITHOUT_LEAK_CHECK
namespace {
// In the sanitizer build the programs these tests start (the engine with its audio mixer's,
// llvmpipe's and SDL's threads) now and then crash LeakSanitizer's own tracer as they exit
// ("Tracer caught signal 11"), failing runs that leaked nothing. Their leak check is left to
// the unit tests; this program, started before this runs, still checks its own.
const bool ChildrenWithoutLeakCheck = [] { return setenv("ASAN_OPTIONS", "detect_leaks=0", 1) == 0; }();
} // namespace
#endif

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string& TempFolder() {
    static const std::string folder = [] {
        const std::string dir = ::testing::TempDir() + "drask_e2e_" + std::to_string(getpid());
        Shell("mkdir -p " + Quote(dir));
        return dir;
    }();
    return folder;
}

// The generated worlds and screenshots go when every test passed; after a failure they stay
// for a look at what the engine saw.
class TempCleanUp : public ::testing::Environment {
  public:
    void TearDown() override {
        if (::testing::UnitTest::GetInstance()->Passed()) Shell("rm -rf " + Quote(TempFolder()));
    }
};
::testing::Environment* const CleanUp = ::testing::AddGlobalTestEnvironment(new TempCleanUp);

std::string TempFile(const std::string& name) {
    return TempFolder() + "/" + name;
}

namespace {
// One per test, so settings and saves of one test never reach another run in the same program.
std::string TestFolder(const char* kind) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return TempFile(std::string(kind) + "-" +
                    (test ? std::string(test->test_suite_name()) + "." + test->name() : ""));
}
} // namespace

std::string ConfigHomeFolder() {
    return TestFolder("config");
}
std::string DataHomeFolder() {
    return TestFolder("data");
}

namespace {
// ctest generates each world once per run (the E2E.GenerateDemoWorld and
// E2E.GenerateLitDemoWorld fixtures) and shares it read-only through `variable`; a test program
// started by hand makes its own, as the fixture does.
std::string GeneratedDemoWorld(const char* variable, const std::string& name, bool lit) {
    if (const char* shared = std::getenv(variable)) return std::string(shared);
    const std::string dir = TempFile(name);
    // The generator writes only into a new folder; one left by a failed run of an earlier
    // process with the same id is the tests' own.
    const int status =
        Shell("rm -rf " + Quote(dir) + " && " + std::string(MKWORLD_BINARY) + " " + Quote(dir) +
              (lit ? ""
                   : " && rm -r " + Quote(dir + "/Sys/Saves/Lights.drasklit") + " " +
                         Quote(dir + "/Sys/Saves/Lightmaps")));
    if (status != 0) ADD_FAILURE() << "drask-mkworld failed with status " << status;
    return dir;
}
} // namespace

const std::string& DemoWorld() {
    static const std::string world = GeneratedDemoWorld("DRASK_E2E_WORLD", "world", false);
    return world;
}

const std::string& LitDemoWorld() {
    static const std::string world = GeneratedDemoWorld("DRASK_E2E_LIT_WORLD", "lit-world", true);
    return world;
}

std::string CopyOfDemoWorld(const std::string& name) {
    const std::string dir = TempFile(name);
    // The shared world is read-only; its copy is the test's to change.
    Shell("rm -rf " + Quote(dir) + " && cp -r " + Quote(DemoWorld()) + " " + Quote(dir) +
          " && chmod -R u+w " + Quote(dir));
    return dir;
}

namespace {
void WritePlainJpeg(const std::string& file, std::uint8_t grey) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr) << file;
    jpeg_stdio_dest(&info, out);
    info.image_width = info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(8 * 3, grey);
    for (int y = 0; y < 8; ++y) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
}
} // namespace

std::string PlainSkyWorld(const std::string& name, std::uint8_t grey) {
    namespace fs = std::filesystem;
    const std::string world = CopyOfDemoWorld(name);
    int faces = 0;
    for (const auto& entry : fs::recursive_directory_iterator(world)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("RovazIvir", 0) == 0) {
            WritePlainJpeg(entry.path().string(), grey);
            ++faces;
        }
    }
    EXPECT_EQ(faces, 6) << "sky faces in " << world;
    std::ofstream(world + "/Sys/Saves/ObjList.drasklst", std::ios::binary) << "0\r\n";
    std::ofstream(world + "/Sys/Saves/Map1.draskmap", std::ios::binary) << "0 1 64 \r\n0\r\n";
    return world;
}

std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<TraceRow> ReadTrace(const std::string& file, bool growing) {
    std::vector<TraceRow> rows;
    std::istringstream lines(ReadText(file));
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line)) {
        TraceRow r;
        int inMenu = 0, onGround = 0, fly = 0;
        if (std::sscanf(line.c_str(), "%u,%d,%f,%f,%f,%f,%f,%d,%f,%d", &r.Frame, &inMenu, &r.X, &r.Y, &r.Z,
                        &r.Yaw, &r.Pitch, &onGround, &r.FrameTime, &fly) != 10) {
            if (growing && lines.peek() == EOF) break;
            ADD_FAILURE() << "bad trace line \"" << line << "\"";
            continue;
        }
        r.InMenu = inMenu != 0;
        r.OnGround = onGround != 0;
        r.Fly = fly != 0;
        rows.push_back(r);
    }
    return rows;
}

std::string GameCommand(const std::string& script, const std::string& extra, int frameTime,
                        const std::string& world, const std::string& trace, const std::string& out,
                        const std::string& err) {
    static int runs = 0;
    const std::string scriptFile = TempFile("script" + std::to_string(++runs) + ".txt");
    std::ofstream(scriptFile) << script;
    // The player's folders are the test's own: no run reads or writes the real home.
    return "XDG_CONFIG_HOME=" + Quote(ConfigHomeFolder()) + " XDG_DATA_HOME=" + Quote(DataHomeFolder()) +
           " timeout -s KILL 300 " + std::string(DRASK_BINARY) + " --data " + Quote(world) +
           " --no-dialogs --fixed-frame-time " + std::to_string(frameTime) + " --script " +
           Quote(scriptFile) + " --trace " + Quote(trace) + " " + extra + " > " + Quote(out) + " 2> " +
           Quote(err);
}

GameRun RunGame(const std::string& script, const std::string& extra, int frameTime, const std::string& world,
                const std::string& prefix) {
    const std::string trace = TempFile("trace.csv"), out = TempFile("out.txt"), err = TempFile("err.txt");
    std::remove(trace.c_str());
    GameRun run;
    run.Status = Shell(prefix + " " + GameCommand(script, extra, frameTime, world, trace, out, err));
    run.Stdout = ReadText(out);
    run.Stderr = ReadText(err);
    run.Trace = ReadTrace(trace);
    return run;
}

const TraceRow& GameRun::At(std::uint32_t frame) const {
    for (const TraceRow& row : Trace)
        if (row.Frame == frame) return row;
    ADD_FAILURE() << "no trace row for frame " << frame;
    static const TraceRow none;
    return none;
}

const TraceRow& GameRun::Last() const {
    if (!Trace.empty()) return Trace.back();
    ADD_FAILURE() << "no trace row at all: the engine drew no frame";
    static const TraceRow none;
    return none;
}

std::uint32_t GameRun::FirstGameFrame() const {
    for (const TraceRow& row : Trace)
        if (!row.InMenu) return row.Frame;
    return 0;
}

void Picture::Pixel(int x, int y, int& r, int& g, int& b) const {
    const std::size_t i = (static_cast<std::size_t>(y) * Width + x) * 3;
    r = Rgb[i];
    g = Rgb[i + 1];
    b = Rgb[i + 2];
}

int Picture::CountBright(int x0, int y0, int x1, int y1, int level) const {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int r, g, b;
            Pixel(x, y, r, g, b);
            if (r >= level && g >= level && b >= level) ++count;
        }
    return count;
}

Picture ReadPicture(const std::string& file) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        ADD_FAILURE() << "cannot read screenshot " << file;
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        ADD_FAILURE() << "cannot decode screenshot " << file;
        return picture;
    }
    picture.Width = static_cast<int>(image.width);
    picture.Height = static_cast<int>(image.height);
    picture.Rgb = std::move(pixels);
    return picture;
}

std::string NewGameScript() {
    return "1 mousemove " + ButtonWords(MenuButton::NewGame) +
           "\n"
           "2 buttondown left\n"
           "3 buttonup left\n"
           "3 mousemove 400 300\n";
}

std::string Key(int frame, const std::string& key) {
    return std::to_string(frame) + " keydown " + key + "\n" + std::to_string(frame + 1) + " keyup " + key +
           "\n";
}

std::string CtrlKey(int frame, const std::string& key) {
    return std::to_string(frame) + " keydown 17\n" + Key(frame + 1, key) + std::to_string(frame + 3) +
           " keyup 17\n";
}

namespace {
// xdotool's status and standard output.
int RunXdotool(const std::string& display, const std::string& arguments, std::string& output) {
    const std::string command = "DISPLAY=" + display + " timeout 60 xdotool " + arguments;
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

std::string Xdotool(const std::string& display, const std::string& arguments) {
    std::string output;
    const int status = RunXdotool(display, arguments, output);
    EXPECT_EQ(status, 0) << "xdotool " << arguments << " failed: " << output;
    return status == 0 ? output : "";
}

std::string FindWindow(const std::string& display, const std::string& criteria) {
    constexpr int Attempts = 5;
    std::string output;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (RunXdotool(display, "search --sync " + criteria, output) == 0)
            return output.substr(0, output.find('\n'));
    }
    ADD_FAILURE() << "xdotool search --sync " << criteria << " failed " << Attempts << " times: " << output;
    return "";
}

// Starts a program with extra environment entries ("NAME=value", or "NAME" to remove it),
// standard output and error going to files.
pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& out, const std::string& err) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& entry : environment) {
        const auto equals = entry.find('=');
        if (equals == std::string::npos)
            unsetenv(entry.c_str());
        else
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd >= 0) dup2(outFd, 1);
    if (errFd >= 0) dup2(errFd, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// The exit status, or -1 when the process had to be killed (it did not end in time, or a
// signal ended it).
int WaitForExit(pid_t pid, Clock::duration patience) {
    const std::string name = ReadText("/proc/" + std::to_string(pid) + "/comm");
    int status = 0;
    const bool ended = WaitUntil(
        "process " + std::to_string(pid) + " (" + name.substr(0, name.find('\n')) + ") to end",
        [&] { return waitpid(pid, &status, WNOHANG) != 0; }, patience);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitForTrace(const std::string& trace, const std::string& what,
                  const std::function<bool(const std::vector<TraceRow>&)>& done,
                  const std::function<std::string()>& detail) {
    return WaitUntil(
        "the trace " + trace + " to show " + what, [&] { return done(ReadTrace(trace, true)); }, Patience,
        detail);
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    WaitForExit(pid, std::chrono::seconds(20)); // killed outright when it does not end by then
}

PrivateDisplay::PrivateDisplay(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // -displayfd: the server picks a free display number and writes it once it is ready.
    // -noreset: without it the server starts over whenever its last client leaves, and a window
    // manager connecting just as a short-lived xdotool leaves can lose its connection and quit.
    Pid = Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-screen", "0", screen,
                 "-nolisten", "tcp"},
                {}, "/dev/null", TempFile("xvfb.err"));
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (!number.empty()) Name = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
    Stop(Pid);
}
