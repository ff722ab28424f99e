// Watching files: another program's change is reported once the files are quiet, the engine's
// own write is not, and unwatched files of the folder are ignored.
#include "editor/FileWatch.h"
#include "common/AtomicFile.h"

#include "Waiting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct WatchFolder {
    fs::path Folder;
    WatchFolder() {
        // The process id too: two runs of the tests at once must not watch each other's files.
        Folder = fs::path(::testing::TempDir()) /
                 ("watch_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    ~WatchFolder() { fs::remove_all(Folder); }
    std::string File(const std::string& name) const { return (Folder / name).string(); }
};

void Write(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Polls as a frame loop would until the watch reports: the files it names. None, and a test
// failure, when two seconds pass without a report.
std::vector<std::string> Report(TFileWatch& watch) {
    std::vector<std::string> changed;
    WaitUntil(
        "the watch to report a change", [&] { return watch.Poll(Clock::now(), changed); },
        std::chrono::seconds(2));
    return changed;
}

// Polls as a frame loop would for two seconds, in which nothing should be reported: the files of
// a report that came all the same.
std::vector<std::string> ReportAnyway(TFileWatch& watch) {
    std::vector<std::string> changed;
    for (const auto end = Clock::now() + std::chrono::seconds(2); Clock::now() < end;) {
        if (watch.Poll(Clock::now(), changed)) return changed;
        HoldFor(std::chrono::milliseconds(10)); // a frame's time
    }
    return {};
}

TEST(FileWatch, AnotherProgramsChangeIsReportedOnceAfterTheFilesAreQuiet) {
    WatchFolder f;
    const std::string map = f.File("Map1.draskmap"), list = f.File("ObjList.drasklst");
    Write(map, "0 0 0 \n0\n");
    Write(list, "0\n");
    TFileWatch watch;
    std::string error;
    ASSERT_TRUE(watch.Watch({map, list}, error)) << error;
    std::vector<std::string> changed;
    EXPECT_FALSE(watch.Poll(Clock::now(), changed)) << "nothing happened yet";

    // Several writes to two files in a burst: one report naming both, and only after the quiet.
    const auto start = Clock::now();
    Write(map, "0 0 0 \n1\n");
    Write(list, "1\ncrate\n");
    Write(map, "0 0 0 \n0\n0 0 0 \n");
    changed = Report(watch);
    const auto took = Clock::now() - start;
    EXPECT_EQ(changed.size(), 2u);
    EXPECT_GE(took, WatchQuietTime);
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_TRUE(ReportAnyway(watch).empty()) << "reported once";

    // A file of the same folder that is not watched, and a save's temporary file, change nothing.
    Write(f.File("other.txt"), "x");
    EXPECT_TRUE(ReportAnyway(watch).empty());

    // Replaced by a rename, as editors and the atomic writer save: still seen.
    ASSERT_TRUE(WriteFileAtomically(map, "1 1 1 \n0\n", error)) << error;
    EXPECT_EQ(Report(watch), std::vector<std::string>{map});
}

TEST(FileWatch, TheEnginesOwnWriteIsNoChange) {
    WatchFolder f;
    const std::string map = f.File("Map1.draskmap");
    Write(map, "0 0 0 \n0\n");
    TFileWatch watch;
    std::string error;
    ASSERT_TRUE(watch.Watch({map}, error)) << error;
    ASSERT_TRUE(WriteFileAtomically(map, "2 2 2 \n0\n", error)) << error;
    watch.NoteOwnWrite(map);
    EXPECT_TRUE(ReportAnyway(watch).empty());
    // Someone else's write after it is a change again.
    Write(map, "3 3 3 \n0\n");
    EXPECT_EQ(Report(watch), std::vector<std::string>{map});
}

TEST(FileWatch, AFolderThatCannotBeWatchedIsAnError) {
    TFileWatch watch;
    std::string error;
    EXPECT_FALSE(watch.Watch({"/no/such/folder/Map1.draskmap"}, error));
    EXPECT_NE(error.find("/no/such/folder/"), std::string::npos) << error;
    EXPECT_FALSE(watch.Active());
}
} // namespace
