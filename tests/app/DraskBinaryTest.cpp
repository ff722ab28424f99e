// The drask executable as a user or a script runs it: exit statuses, messages, screenshots.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProcessResult {
    int Status = -1;
    std::string Output; // standard output and standard error together
};

ProcessResult RunDrask(const std::string& args, const std::string& environment = "") {
    // A settings file or saves in the real home must not change what these runs do.
    const std::string home = ::testing::TempDir() + "drask_home_" + std::to_string(getpid());
    const std::string command = "XDG_CONFIG_HOME='" + home + "/config' XDG_DATA_HOME='" + home + "/data' " +
                                environment + " timeout -s KILL 60 " + DRASK_BINARY + " " + args + " 2>&1";
    ProcessResult run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.Output.append(buffer, n);
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "drask_" + std::to_string(getpid()) + "_" + name;
}

bool ReadPngSize(const std::string& file, png_uint_32& width, png_uint_32& height) {
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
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

TEST(DraskBinary, RunsTheRequestedFramesAndWritesAScreenshot) {
    const std::string shot = TempPath("frame3.png");
    std::remove(shot.c_str());
    // The smallest game folder that starts: an empty texture list (the images are missing and
    // only reported).
    const std::string game = TempPath("game");
    ASSERT_EQ(std::system(("mkdir -p " + game + "/Sys/Saves && printf '0\\n' > " + game +
                           "/Sys/Saves/textures.drasktex")
                              .c_str()),
              0);
    const ProcessResult run = RunDrask("--no-dialogs --data " + game + " --frames 5 --screenshot 3:" + shot);
    EXPECT_EQ(run.Status, 0) << run.Output;
    png_uint_32 width = 0, height = 0;
    ASSERT_TRUE(ReadPngSize(shot, width, height)) << "no screenshot written";
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(height, 600u);
    std::remove(shot.c_str());
}

TEST(DraskBinary, BadOptionsAndScriptsExitWithStatusTwo) {
    ProcessResult run = RunDrask("--frames abc");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Output.find("--frames expects a frame count"), std::string::npos) << run.Output;

    const std::string script = TempPath("bad.script");
    std::ofstream(script) << "1 keydown W\n2 keydown W W\n";
    run = RunDrask("--script " + script);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Output.find(script + ":2: expected one key code"), std::string::npos) << run.Output;
    std::remove(script.c_str());
}

TEST(DraskBinary, WithoutADisplayTheStartFailsWithStatusOne) {
    const ProcessResult run =
        RunDrask("--no-dialogs --frames 3", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Output.find("Error: Unable to create window!"), std::string::npos) << run.Output;
}

TEST(DraskBinary, HelpAndVersion) {
    ProcessResult run = RunDrask("--help");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Output.find("--screenshot N:FILE.png"), std::string::npos);
    run = RunDrask("--version");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Output, "Drask 3D Engine Alpha 0.0.3\n");
}

} // namespace
