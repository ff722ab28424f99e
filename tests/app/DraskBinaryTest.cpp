// The drask executable as a user or a script runs it: exit statuses, messages, screenshots.
#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the built drask program through a shell and judges it by its exit status, its printed
// text and the files it leaves. RunDrask does the running, TempPath names files for this test
// process, and MinimalGame makes a folder the engine can start in. Tests that look for an output
// file first clear away what an earlier run may have left, so that an old file cannot pass for a
// new one. The last test also changes a process limit and a mount, and has to undo both.
struct ProcessResult {
    // Stays -1 when the shell could not be started or did not exit normally, so it matches none of
    // the statuses the tests expect.
    int Status = -1;
    std::string Output; // standard output and standard error together
};

// The environment text is put into the shell command just before timeout, so it can be an env call
// that removes variables or a "cd DIR &&" that changes the start folder. Arguments are not quoted
// here; a caller whose path needs quotes has to add them.
ProcessResult RunDrask(const std::string& args, const std::string& environment = "") {
    // A settings file or saves in the real home must not change what these runs do.
    const std::string home = ::testing::TempDir() + "drask_home_" + std::to_string(getpid());
    // A stuck run is killed after 60 seconds instead of hanging the tests. The 2>&1 is needed
    // because popen passes on standard output alone, and the error messages are checked too.
    const std::string command = "XDG_CONFIG_HOME='" + home + "/config' XDG_DATA_HOME='" + home + "/data' " +
                                environment + " timeout -s KILL 60 " + DRASK_BINARY + " " + args + " 2>&1";
    ProcessResult run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    // Reads until the program closes its end; closing the pipe earlier could cut off a program
    // that is still writing.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.Output.append(buffer, n);
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The process id keeps test programs that run side by side apart. Within one program the same name
// gives the same path, so tests calling MinimalGame share one folder.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "drask_" + std::to_string(getpid()) + "_" + name;
}

// Reads the header but no pixels, which is enough to show that the file is a PNG and how large its
// picture is. The sizes are left alone when it returns false.
bool ReadPngSize(const std::string& file, png_uint_32& width, png_uint_32& height) {
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    // libpng reports an error by jumping back to this setjmp with a nonzero value. The block is
    // then skipped, ok is still false, and the cleanup below runs in both cases.
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, in);
        png_read_info(png, info);
        width = png_get_image_width(png, info);
        height = png_get_image_height(png, info);
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return ok;
}

// The smallest game folder that starts: an empty texture list (the images are missing and only
// reported).
std::string MinimalGame() {
    // Can be called again and again: mkdir -p accepts a folder that exists, and the list is
    // written anew. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    const std::string game = TempPath("game");
    EXPECT_EQ(std::system(("mkdir -p " + game + "/Sys/Saves && printf '0\\n' > " + game +
                           "/Sys/Saves/textures.drasktex")
                              .c_str()),
              0);
    return game;
}

bool Exists(const std::string& file) {
    return access(file.c_str(), F_OK) == 0;
}

TEST(DraskBinary, RunsTheRequestedFramesAndWritesAScreenshot) {
    const std::string shot = TempPath("frame3.png");
    std::remove(shot.c_str());
    const std::string game = MinimalGame();
    // The picture is asked for at frame 3 of 5, so the run has to go on past the screenshot and
    // still end with status 0.
    const ProcessResult run = RunDrask("--no-dialogs --data " + game + " --frames 5 --screenshot 3:" + shot);
    EXPECT_EQ(run.Status, 0) << run.Output;
    png_uint_32 width = 0, height = 0;
    ASSERT_TRUE(ReadPngSize(shot, width, height)) << "no screenshot written";
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(height, 600u);
    std::remove(shot.c_str());
}

TEST(DraskBinary, OutputNamesAreRelativeToTheStartFolderNotTheGameFolder) {
    const std::string game = MinimalGame(), start = TempPath("start");
    ASSERT_EQ(std::system(("mkdir -p " + start).c_str()), 0);
    std::remove((start + "/shot.png").c_str());
    std::remove((start + "/trace.csv").c_str());
    const ProcessResult run =
        RunDrask("--no-dialogs --data " + game + " --frames 3 --screenshot 2:shot.png --trace trace.csv",
                 "cd " + start + " &&");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(Exists(start + "/shot.png"));
    EXPECT_TRUE(Exists(start + "/trace.csv"));
    EXPECT_FALSE(Exists(game + "/shot.png"));
}

// Missing folders make opening the file fail, while /dev/full opens and then fails on writing, so
// both kinds of failure are covered for both outputs. The second screenshot, at frame 3, comes
// after the failing one at frame 2; its file shows that the run went on.
TEST(DraskBinary, AnOutputThatCannotBeWrittenEndsTheRunWithStatusOne) {
    const std::string game = MinimalGame(), shot = TempPath("still_written.png");
    const struct {
        const char* Options;
        const char* Message;
    } cases[] = {
        {"--screenshot 2:/nonexistent-folder/shot.png",
         "drask: cannot write the screenshot \"/nonexistent-folder/shot.png\" (No such file or directory)"},
        {"--screenshot 2:/dev/full",
         "drask: cannot write the screenshot \"/dev/full\" (No space left on device)"},
        {"--trace /nonexistent-folder/trace.csv",
         "drask: cannot write the trace file \"/nonexistent-folder/trace.csv\" (No such file or directory)"},
        {"--trace /dev/full", "drask: cannot write the trace file \"/dev/full\" (No space left on device)"},
    };
    for (const auto& c : cases) {
        std::remove(shot.c_str());
        const ProcessResult run =
            RunDrask("--no-dialogs --data " + game + " --frames 3 " + c.Options + " --screenshot 3:" + shot);
        EXPECT_EQ(run.Status, 1) << c.Options << "\n" << run.Output;
        EXPECT_NE(run.Output.find(c.Message), std::string::npos) << c.Options << "\n" << run.Output;
        EXPECT_TRUE(Exists(shot)) << c.Options << ": the run went on";
    }
    std::remove(shot.c_str());
}

TEST(DraskBinary, AMissingTextureListNamesTheGameFolderAndTheDataOption) {
    const std::string empty = TempPath("not_a_game");
    ASSERT_EQ(std::system(("mkdir -p " + empty).c_str()), 0);
    // The message is expected to hold the resolved path, which differs from the one passed in when
    // the temporary folder lies behind a symbolic link. Called with a null buffer, realpath
    // allocates the result, which has to be freed.
    char* real = realpath(empty.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string folder = real;
    std::free(real);
    const ProcessResult run = RunDrask("--no-dialogs --data " + empty + " --frames 3");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(
        run.Output.find("Error: Sys/Saves/textures.drasktex: cannot be read (No such file or directory)\n"
                        "The game folder was taken to be \"" +
                        folder +
                        "\"; start drask in its game folder, "
                        "or choose the folder with --data DIR."),
        std::string::npos)
        << run.Output;
}

// A mistake in the options is its own line and one more pointing at the help, not the help
// itself; a script's fault is not the options' and is its line alone.
TEST(DraskBinary, BadOptionsAndScriptsExitWithStatusTwo) {
    const std::string hint = "Try 'drask --help' for the options.\n";
    ProcessResult run = RunDrask("--frames abc");
    EXPECT_EQ(run.Status, 2);
    // The whole output is compared, so any further line, such as the full help, would fail the
    // test.
    EXPECT_EQ(run.Output, "drask: --frames expects a frame count from 1, found \"abc\"\n" + hint);
    run = RunDrask("--fullscreen");
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Output, "drask: unknown option \"--fullscreen\"\n" + hint);

    const std::string script = TempPath("bad.script");
    std::ofstream(script) << "1 keydown W\n2 keydown W W\n";
    run = RunDrask("--script " + script);
    EXPECT_EQ(run.Status, 2);
    // With a start position of 0, rfind can match only at the beginning, so a result of 0 means
    // the output starts with this text.
    EXPECT_EQ(run.Output.rfind("drask: " + script + ":2: expected one key code", 0), 0u) << run.Output;
    // The first line end has to be the last character, which means there is exactly one line and
    // no hint after it.
    EXPECT_EQ(run.Output.find('\n'), run.Output.size() - 1) << run.Output;
    std::remove(script.c_str());
}

TEST(DraskBinary, AConfigThatIsAFolderIsAWarningAndTheRunGoesOnWithTheDefaults) {
    const std::string game = MinimalGame(), folder = TempPath("config_folder");
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    const ProcessResult run = RunDrask("--no-dialogs --data " + game + " --frames 3 --config " + folder);
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find("drask: warning: " + folder +
                              ": cannot be read (Is a directory); using the defaults"),
              std::string::npos)
        << run.Output;
}

TEST(DraskBinary, WithoutADisplayTheStartFailsWithStatusOne) {
    // The variables are removed for this one run; the test program keeps its own display.
    const ProcessResult run =
        RunDrask("--no-dialogs --frames 3", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Output.find("Error: Unable to create window!"), std::string::npos) << run.Output;
}

TEST(DraskBinary, HelpAndVersion) {
    ProcessResult run = RunDrask("--help");
    EXPECT_EQ(run.Status, 0);
    // The help is searched for one option so that its wording may change, while the version line
    // below is compared whole.
    EXPECT_NE(run.Output.find("--screenshot N:FILE.png"), std::string::npos);
    run = RunDrask("--version");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Output, "Drask 3D Engine Alpha 0.0.3\n");
}

// A --screenshot that cannot be written leaves no file, not even a part of one, and says the
// system's reason: a file size limit (the engine sets its signal aside itself; the limit is
// inherited) and a read-only file system (a read-only bind mount, since root writes through
// permissions).
TEST(DraskBinary, AScreenshotThatCannotBeWrittenLeavesNothingAndSaysWhy) {
    const std::string game = MinimalGame(), folder = TempPath("shots");
    // The folder has to start out empty, because the check afterwards is that it is still empty.
    ASSERT_EQ(std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
    const std::string shot = folder + "/shot.png";
    const std::string args = "--no-dialogs --data " + game + " --frames 3 --screenshot 2:" + shot;
    const auto expectNothingWritten = [&](const ProcessResult& run, const char* reason) {
        EXPECT_EQ(run.Status, 1) << run.Output;
        EXPECT_NE(run.Output.find("drask: cannot write the screenshot \"" + shot + "\" (" + reason + ")"),
                  std::string::npos)
            << run.Output;
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << reason << ": a file was left";
    };

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered, to 100 bytes. The hard limit stays as it was, since without
    // privileges a process could not raise it again.
    const rlimit small{100, limit.rlim_max}; // far below any picture of the screen
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ProcessResult limited = RunDrask(args);
    // The old limit comes back right after the run, before anything else in this test program
    // writes a file.
    setrlimit(RLIMIT_FSIZE, &limit);
    expectNothingWritten(limited, "File too large");

    // Mounting the folder onto itself makes it a mount of its own, so it can be made read-only
    // without touching the file system around it. That takes a second call, because Linux ignores
    // the read-only flag while the bind mount is being made.
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mounts here (not root): the read-only case is left out";
    const bool readOnly =
        mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    const ProcessResult onReadOnly = RunDrask(args);
    // Unmounted before the result is asserted: a failing ASSERT_TRUE leaves the test at once and
    // would leave the mount behind.
    umount(folder.c_str());
    ASSERT_TRUE(readOnly);
    expectNothingWritten(onReadOnly, "Read-only file system");
}

} // namespace
