// The player's screenshot key: the decision to take a picture, its folder and name, the writing
// and the report. The platform only captures the frame and encodes the PNG.
#include "PlayerScreenshot.h"

#include "common/AtomicFile.h"
#include "common/UserFolders.h"
#include "game/Controls.h"
#include "game/Notice.h"
#include "platform/Screenshot.h"
#include "shell/Shell.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
PlayerScreenshotState Data;

// Local time to the millisecond, so pictures sort by when they were taken and two in one second
// do not collide.
std::string ScreenshotName() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[64];
    std::snprintf(name, sizeof name, "drask-%04d%02d%02d-%02d%02d%02d-%03d.png", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return name;
}

void Report(const std::string& file, const std::string& name, bool written, const std::string& reason) {
    if (written) {
        std::printf("%s\n", file.c_str());
        std::fflush(stdout);
        ShowNotice("Screenshot " + name, ShortNoticeMs);
    } else {
        // The whole path on screen too, now that a notice wraps instead of running off the edge.
        ShowErrorNoticeUtf8("Screenshot " + file + " failed: " + reason);
    }
}
} // namespace

PlayerScreenshotState& PlayerScreenshots() {
    return Data;
}
void ResetPlayerScreenshots() {
    Data = PlayerScreenshotState{};
}

void NoteScreenshotKey() {
    const bool down = Controls().Keys.Held(Input().KeyState, Action::Screenshot);
    if (down && !Data.KeyWasDown && !ScreenshotsFolder().empty()) Platform::RequestFrameCapture();
    Data.KeyWasDown = down;
}

void SaveScreenshotTaken() {
    Platform::FramePicture picture;
    if (!Platform::TakeFrameCapture(picture)) return;
    const std::string folder = ScreenshotsFolder();
    const std::string name = ScreenshotName();
    const std::string file = folder + "/" + name;
    std::string folderReason;
    WriteFailure failure;
    const bool written = MakeFolders(folder, folderReason) && Platform::WritePng(file, picture, failure);
    Report(file, name, written, folderReason.empty() ? failure.Reason : folderReason);
}
