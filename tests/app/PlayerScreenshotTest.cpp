// F12 as the frame hook sees it in the key table: one picture per press, of the first presented
// frame that saw the press, written into the screenshots folder and reported.
#include "PlayerScreenshot.h"
#include "GLFixture.h"
#include "game/Notice.h"
#include "platform/Screenshot.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"
#include "shell/Shell.h"

#include <GL/gl.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/mount.h>

namespace fs = std::filesystem;

namespace {

struct Decoded {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;
};

Decoded ReadPng(const std::string& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Decoded d;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return d;
    image.format = PNG_FORMAT_RGB;
    d.Rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, d.Rgb.data(), 0, nullptr)) return Decoded{};
    d.Width = static_cast<int>(image.width);
    d.Height = static_cast<int>(image.height);
    return d;
}

class PlayerScreenshotTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        Home = fs::path(::testing::TempDir()) /
               ("drask-shots-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Home);
        fs::create_directories(Home);
        if (const char* previous = std::getenv("XDG_DATA_HOME")) Previous = previous;
        setenv("XDG_DATA_HOME", Home.c_str(), 1);
        ResetPlayerScreenshots();
        ResetShellState();
        ResetNotice();
        Platform::FramePicture leftover;
        Platform::TakeFrameCapture(leftover);
    }
    void TearDown() override {
        if (Previous.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", Previous.c_str(), 1);
        fs::remove_all(Home);
    }

    // One run of the frame hook around a frame cleared to `grey`: the key table as given, then the
    // frame (presented or not), then the picture written. Returns what went to standard output.
    std::string Frame(bool f12Down, int grey, bool presents = true) {
        Input().KeyState[Platform::VkF12] = f12Down;
        NoteScreenshotKey();
        glClearColor(grey / 255.0f, grey / 255.0f, grey / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (presents) Platform::SwapBuffers(Platform::CurrentDeviceContext());
        testing::internal::CaptureStdout();
        SaveScreenshotTaken();
        return testing::internal::GetCapturedStdout();
    }

    std::string Folder() const { return (Home / "drask" / "screenshots").string(); }

    // A failure's notice: the picture it meant to write, then the system's reason.
    bool NamesPictureAndReason(const std::string& notice, const std::string& reason) const {
        const std::string start = "Screenshot " + Folder() + "/drask-", end = ".png failed: " + reason;
        return notice.size() > start.size() + end.size() && notice.compare(0, start.size(), start) == 0 &&
               notice.compare(notice.size() - end.size(), end.size(), end) == 0;
    }

    fs::path Home;
    std::string Previous;
};

TEST_F(PlayerScreenshotTest, OnePicturePerPressOfTheFirstPresentedFrameThatSawIt) {
    const struct {
        bool Down;
        int Grey;
        bool Presents;
        bool Pictured;
    } frames[] = {
        {false, 10, true, false}, {true, 20, false, false}, // pressed, but this frame presented nothing
        {true, 30, true, true},                             // so the next one that does is pictured
        {true, 40, true, false},                            // held: no second picture
        {false, 50, true, false}, {true, 60, true, true},   // a new press
        {false, 70, true, false},
    };
    std::vector<std::pair<std::string, int>> written;
    for (const auto& f : frames) {
        const std::string out = Frame(f.Down, f.Grey, f.Presents);
        if (!f.Pictured) {
            EXPECT_EQ(out, "") << "grey " << f.Grey;
            continue;
        }
        ASSERT_FALSE(out.empty()) << "grey " << f.Grey;
        const std::string file = out.substr(0, out.size() - 1);
        EXPECT_EQ(out.back(), '\n');
        EXPECT_EQ(fs::path(file).parent_path(), fs::path(Folder()));
        const std::string name = fs::path(file).filename().string();
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(drask-\d{8}-\d{6}-\d{3}\.png)"))) << name;
        EXPECT_EQ(Notice().Text, "Screenshot " + name);
        written.emplace_back(file, f.Grey);
    }
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 2)
        << "the pictures and nothing else";
    for (const auto& [file, grey] : written) {
        const Decoded picture = ReadPng(file);
        ASSERT_EQ(picture.Width, 800) << file;
        ASSERT_EQ(picture.Height, 600);
        for (std::size_t at : {std::size_t{0}, picture.Rgb.size() / 2, picture.Rgb.size() - 1})
            EXPECT_NEAR(picture.Rgb[at], grey, 1) << file;
    }
}

TEST_F(PlayerScreenshotTest, AFolderThatCannotBeMadeIsReportedAndTheNextPressTriesAgain) {
    std::ofstream(Home / "drask") << "a file where the folder should be";
    testing::internal::CaptureStderr();
    const std::string out = Frame(true, 90);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    const std::string reason = Folder() + ": Not a directory";
    EXPECT_TRUE(NamesPictureAndReason(Notice().Text, reason)) << Notice().Text;
    EXPECT_EQ(err, Notice().Text + "\n") << "the notice, once, on standard error";

    fs::remove(Home / "drask");
    Frame(false, 90);
    const std::string again = Frame(true, 100);
    EXPECT_FALSE(again.empty());
    EXPECT_TRUE(fs::exists(again.substr(0, again.size() - 1))) << again;
}

// A picture that cannot be written leaves no file behind, not even a part of one, and the player
// is told the system's reason: here a read-only file system (a read-only bind mount, since root
// writes through permissions). A file-size limit is met by the real program
// (FileSizeLimitE2ETest), which must survive its signal on its own.
TEST_F(PlayerScreenshotTest, AFailedWriteLeavesNoFileAndGivesTheRealReason) {
    fs::create_directories(Folder());
    const auto expectNothingWritten = [&](const std::string& out, const char* reason) {
        EXPECT_EQ(out, "") << reason;
        EXPECT_TRUE(NamesPictureAndReason(Notice().Text, reason)) << Notice().Text;
        EXPECT_TRUE(fs::is_empty(Folder())) << reason << ": a file was left";
    };

    if (mount(Folder().c_str(), Folder().c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mounts here (not root): the read-only case is left out";
    const bool readOnly =
        mount(nullptr, Folder().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    testing::internal::CaptureStderr();
    const std::string out = Frame(true, 40);
    const std::string err = testing::internal::GetCapturedStderr();
    umount(Folder().c_str());
    ASSERT_TRUE(readOnly);
    expectNothingWritten(out, "Read-only file system");
    EXPECT_NE(err.find(".png failed: Read-only file system\n"), std::string::npos) << err;
}

} // namespace
