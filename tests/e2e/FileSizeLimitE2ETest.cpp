// Every writer of the engine and its tools under a file-size limit (ulimit -f), with SIGXFSZ at
// its default as a shell leaves it: the program must set the signal aside itself, so the write
// fails like any other, the program says why and carries on or ends normally, an old file keeps
// its bytes, no temporary file is left, and a file written as the run goes ends with a whole line.
#include "GameRun.h"
#include "MenuPoints.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct LimitedRun {
    bool Exited = false; // false when a signal ended it (or it had to be killed)
    int Status = -1;
    int Signal = 0;
    std::string Output; // standard output and error together
};

// Runs `argv` with RLIMIT_FSIZE at `limit` bytes and SIGXFSZ at its default. The output goes
// through a pipe, which the limit does not cover, so the program's messages arrive whole.
LimitedRun RunUnderSizeLimit(const std::vector<std::string>& argv, rlim_t limit) {
    LimitedRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        setenv("XDG_CONFIG_HOME", ConfigHomeFolder().c_str(), 1);
        setenv("XDG_DATA_HOME", DataHomeFolder().c_str(), 1);
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = limit;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(126);
        signal(SIGXFSZ, SIG_DFL);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return run;
    }
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            run.Output.append(buffer, static_cast<std::size_t>(n));
    });
    int status = 0;
    if (!WaitUntil(
            argv[0] + " to end", [&] { return waitpid(child, &status, WNOHANG) != 0; },
            std::chrono::minutes(5))) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    reader.join();
    close(fds[0]);
    run.Exited = WIFEXITED(status);
    run.Status = run.Exited ? WEXITSTATUS(status) : -1;
    run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".tmp") found.push_back(it->path().string());
    return found;
}

std::string Fresh(const std::string& name) {
    const std::string folder = TempFile(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::vector<std::string> Drask(const std::string& world, const std::string& script, int frames,
                               const std::vector<std::string>& options = {}) {
    static int scripts = 0;
    const std::string file = TempFile("limit-script" + std::to_string(++scripts) + ".txt");
    std::ofstream(file) << script;
    std::vector<std::string> argv = {DRASK_BINARY, "--data",   world, "--no-dialogs", "--fixed-frame-time",
                                     "16",         "--script", file,  "--frames",     std::to_string(frames)};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
}

// The data chunk of a canonical WAV file holds whole stereo 16-bit frames and ends the file, and
// libsndfile reads that many frames back.
void ExpectWholeFrames(const std::string& wav) {
    const std::string bytes = ReadText(wav);
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos) << wav << ": no data chunk";
    ASSERT_GE(bytes.size(), data + 8);
    std::uint32_t size = 0;
    for (int i = 3; i >= 0; --i)
        size = size << 8 | static_cast<unsigned char>(bytes[data + 4 + i]);
    EXPECT_EQ(data + 8 + size, bytes.size()) << wav << ": the header's size is the file's";
    EXPECT_EQ(size % 4, 0u) << wav << ": a frame cut in half";
    SF_INFO info{};
    SNDFILE* in = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(in, nullptr) << wav << ": " << sf_strerror(nullptr);
    EXPECT_EQ(info.frames, static_cast<sf_count_t>(size / 4));
    EXPECT_GT(info.frames, 0);
    sf_close(in);
}

// The menu's Save from a running game: Escape, then the pointer onto Save and a click.
const std::string MenuSave = "20 keydown escape\n21 keyup escape\n22 mousemove " +
                             ButtonWords(MenuButton::Save) +
                             "\n"
                             "23 buttondown left\n24 buttonup left\n";
// Edit mode: E, the pointer onto the crate at (20, 0, -10) and a click, Ctrl+Right moves it
// (a change to save), Ctrl+S.
constexpr const char* EditAndSave = "10 keydown e\n11 keyup e\n20 mousemove 580 316\n30 buttondown left\n"
                                    "31 buttonup left\n40 keydown 17\n41 keydown right\n42 keyup right\n"
                                    "43 keyup 17\n50 keydown 17\n51 keydown s\n52 keyup s\n53 keyup 17\n";

struct Writer {
    std::string Name;
    rlim_t Limit;
    std::vector<std::string> Argv;
    int Status;          // what the writer's failure makes of the exit status
    std::string Message; // what the output says besides "File too large"
    std::string Kept;    // a file there before, which must keep its bytes
    std::string Stream;  // a file written as the run goes: whole lines, or a capture's whole frames
    std::vector<std::string> Folders; // where no temporary file may be left
};

TEST(FileSizeLimitE2E, EveryWriterFailsWithItsReasonKeepsTheOldFileAndLeavesNoTemporary) {
    const std::string out = Fresh("limit-out");
    const std::string saves = DataHomeFolder() + "/drask/saves";
    const std::string shots = DataHomeFolder() + "/drask/screenshots";
    const std::string game = NewGameScript() + MenuSave;

    // An old save to keep: the same Save without a limit first.
    const std::string savedWorld = CopyOfDemoWorld("limit-save");
    ASSERT_EQ(RunGame(game, "--frames 40", 16, savedWorld).Status, 0);
    std::string save;
    for (const auto& entry : fs::directory_iterator(saves))
        if (entry.path().extension() == ".sav") save = entry.path().string();
    ASSERT_FALSE(save.empty()) << "the unlimited Save wrote nothing in " << saves;

    const std::string editWorld = CopyOfDemoWorld("limit-edit");
    std::ofstream(out + "/shot.png") << "an older picture\n";
    const std::string importWorld = CopyOfDemoWorld("limit-import");
    const std::string obj = TempFile("limit-box.obj");
    std::ofstream(obj) << "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nv 0 0 2\nv 2 0 2\nv 2 2 2\nv 0 2 2\n"
                          "f 1 4 3 2\nf 5 6 7 8\nf 1 5 8 4\nf 2 3 7 6\nf 4 8 7 3\nf 1 2 6 5\n";
    const std::string generated = TempFile("limit-world");
    fs::remove_all(generated);

    // Limits below the file for whole-file writers; a few lines' worth for streaming ones.
    const std::string map = editWorld + "/Sys/Saves/Map1.draskmap";
    const std::string objects = importWorld + "/Sys/Saves/ObjList.drasklst";
    const std::string f12 = NewGameScript() + "10 keydown 123\n11 keyup 123\n";
    const std::string walk = NewGameScript() + "10 keydown w\n";
    // clang-format off
    const Writer writers[] = {
        {"the menu's Save", 64, Drask(savedWorld, game, 40), 0,
         "Save failed: " + save, save, "", {saves, savedWorld}},
        {"edit mode's Ctrl+S", 64, Drask(editWorld, NewGameScript() + EditAndSave, 60), 0,
         "Not saved: Sys/Saves/Map1.draskmap: cannot be written", map, "", {editWorld}},
        {"F12", 64, Drask(DemoWorld(), f12, 20), 0, "Screenshot " + shots, "", "", {shots}},
        {"--screenshot", 4096, Drask(DemoWorld(), "", 5, {"--screenshot", "3:" + out + "/shot.png"}), 1,
         "cannot write the screenshot", out + "/shot.png", "", {out}},
        {"--trace", 4096, Drask(DemoWorld(), walk, 200, {"--trace", out + "/trace.csv"}), 1,
         "cannot write the trace file", "", out + "/trace.csv", {out}},
        {"--record", 4096, Drask(DemoWorld(), walk, 400, {"--record", out + "/run.txt"}), 1,
         "cannot write the recording", "", out + "/run.txt", {out}},
        {"--sound-capture", 4096, Drask(DemoWorld(), walk, 60, {"--sound-capture", out + "/sound.wav"}), 1,
         "the sound capture could not be written", "", out + "/sound.wav", {out}},
        {"drask-import", 64, {IMPORT_BINARY, obj, importWorld, "--name", "box"}, 1,
         "Sys/Saves/box.draskobj: cannot be written", objects, "", {importWorld}},
        {"drask-mkworld", 4096, {MKWORLD_BINARY, generated}, 1, generated, "", "", {generated}},
    };
    // clang-format on
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.Name);
        const std::string old = w.Kept.empty() ? "" : ReadText(w.Kept);
        ASSERT_TRUE(w.Kept.empty() || !old.empty()) << w.Kept;
        const LimitedRun run = RunUnderSizeLimit(w.Argv, w.Limit);
        ASSERT_TRUE(run.Exited) << "ended by signal " << run.Signal << " (" << strsignal(run.Signal) << ")\n"
                                << run.Output;
        EXPECT_EQ(run.Status, w.Status) << run.Output;
        EXPECT_NE(run.Output.find("File too large"), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find(w.Message), std::string::npos) << run.Output;
        if (!w.Kept.empty()) {
            EXPECT_EQ(ReadText(w.Kept), old) << w.Kept;
        }
        for (const std::string& folder : w.Folders)
            EXPECT_EQ(Temporaries(folder), std::vector<std::string>{}) << folder;
        if (w.Stream.empty()) continue;
        const std::string text = ReadText(w.Stream);
        ASSERT_FALSE(text.empty()) << w.Stream << ": not even the first part";
        EXPECT_LE(text.size(), w.Limit);
        if (fs::path(w.Stream).extension() == ".wav")
            ExpectWholeFrames(w.Stream);
        else
            EXPECT_EQ(text.back(), '\n') << w.Stream << " ends inside a line";
    }
}

} // namespace
