// Whole-file replacement: what a reader sees, what is left beside the file, and what a failure
// says.
#include "common/AtomicFile.h"
#include "common/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Folder = fs::path(::testing::TempDir()) /
                 ("drask-atomic-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::vector<std::string> Entries(const fs::path& folder = {}) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.empty() ? Folder : folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Read(const fs::path& file) {
        std::string bytes, reason;
        EXPECT_TRUE(ReadFileBytes(file.string(), bytes, reason)) << file << ": " << reason;
        return bytes;
    }

    fs::path Folder;
};

TEST_F(AtomicFileTest, TheFileIsReplacedWholeAndNothingIsLeftBesideIt) {
    struct Umask {
        mode_t Previous = umask(022);
        ~Umask() { umask(Previous); }
    } mask;
    const std::string file = (Folder / "list.txt").string();
    // Longer, shorter, empty, binary: each write leaves exactly its own bytes.
    const std::string contents[] = {std::string(100000, 'a') + "end", "short\n", "",
                                    std::string("nul\0byte\r\n", 10)};
    for (const std::string& bytes : contents) {
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(file, bytes, error)) << error;
        EXPECT_EQ(Read(file), bytes);
        EXPECT_EQ(Entries(), std::vector<std::string>{"list.txt"});
    }
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u) << "a new file as any program makes one";

    const std::string save = (Folder / "player.sav").string();
    std::string error;
    AtomicWriteOptions privateFile;
    privateFile.Mode = 0600;
    ASSERT_TRUE(WriteFileAtomically(save, "state", error, privateFile)) << error;
    ASSERT_EQ(stat(save.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, FailuresNameTheFileAndTheReasonAndLeaveNothingBehind) {
    std::ofstream(Folder / "plain") << "a file, not a folder";
    fs::create_directory(Folder / "taken");
    std::ofstream(Folder / "taken" / "inside") << "x";
    const struct {
        std::string Path;
        const char* Step;
        int Error;
    } cases[] = {
        {(Folder / "missing" / "shot.png").string(), "cannot be written", ENOENT},
        {(Folder / "plain" / "shot.png").string(), "cannot be written", ENOTDIR},
        // The temporary file is made and written; the rename refuses to put it over a folder.
        {(Folder / "taken").string(), "cannot be replaced", EISDIR},
    };
    const auto before = Entries();
    for (const auto& c : cases) {
        WriteFailure failure;
        EXPECT_FALSE(WriteFileAtomically(c.Path, "bytes", failure)) << c.Path;
        EXPECT_EQ(failure.Reason, std::strerror(c.Error)) << c.Path;
        EXPECT_EQ(failure.Message, c.Path + ": " + c.Step + " (" + std::strerror(c.Error) + ")");
        EXPECT_EQ(Entries(), before) << "no temporary file left for " << c.Path;
        std::string message;
        EXPECT_FALSE(WriteFileAtomically(c.Path, "bytes", message));
        EXPECT_EQ(message, failure.Message);
    }
    EXPECT_EQ(Read(Folder / "plain"), "a file, not a folder");
    EXPECT_EQ(Read(Folder / "taken" / "inside"), "x");
}

TEST_F(AtomicFileTest, AWriteStoppedBeforeTheRenameLeavesTheOldFileAndItsOwnTemporary) {
    const fs::path file = Folder / "slot.sav";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(file.string(), "old", error)) << error;
    AtomicWriteOptions crash;
    crash.StopBeforeRename = true;
    ASSERT_TRUE(WriteFileAtomically(file.string(), "new", error, crash)) << error;
    EXPECT_EQ(Read(file), "old");
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "slot.sav");
    EXPECT_TRUE(std::regex_match(
        entries[1], std::regex("slot\\.sav\\." + std::to_string(getpid()) + "\\.[A-Za-z0-9]{6}\\.tmp")))
        << entries[1];
    EXPECT_EQ(Read(Folder / entries[1]), "new") << "complete, as the crash found it";
    // The next write is not disturbed by the leftover.
    ASSERT_TRUE(WriteFileAtomically(file.string(), "newer", error)) << error;
    EXPECT_EQ(Read(file), "newer");
}

TEST_F(AtomicFileTest, ALinkKeepsPointingAtTheReplacedFileAndAPipeIsWrittenInPlace) {
    fs::create_directory(Folder / "real");
    std::ofstream(Folder / "real" / "list.txt") << "old";
    fs::create_symlink("real/list.txt", Folder / "link.txt");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically((Folder / "link.txt").string(), "through the link", error)) << error;
    EXPECT_TRUE(fs::is_symlink(Folder / "link.txt"));
    EXPECT_EQ(Read(Folder / "real" / "list.txt"), "through the link");
    EXPECT_EQ(Entries(Folder / "real"), std::vector<std::string>{"list.txt"});

    // A rename over a pipe (or a device) would replace it with a plain file.
    const fs::path pipe = Folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        std::ifstream in(pipe, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const bool written = WriteFileAtomically(pipe.string(), "through the pipe", error);
    reader.join();
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// A write killed before its rename leaves its temporary file; the next write of that file removes
// the ones whose writer is gone or that are older than any write takes, and never a running
// writer's fresh one, nor anything that is not a temporary of this file.
TEST_F(AtomicFileTest, LeftoverTemporariesOfTheFileAreRemovedAndARunningWritersStays) {
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::string live = std::to_string(getppid()), gone = std::to_string(dead);
    const struct {
        std::string Name;
        bool Old; // last written two hours ago
        bool Removed;
    } cases[] = {
        {"map.txt." + gone + ".aB3dE9.tmp", false, true},
        {"map.txt." + live + ".aB3dE9.tmp", true, true},
        {"map.txt." + live + ".Zz0Zz0.tmp", false, false},
        {"map.txt.aB3dE9.tmp", true, true}, // the older name carries no process: its age decides
        {"map.txt.Zz0Zz0.tmp", false, false},
        {"other.txt." + gone + ".aB3dE9.tmp", true, false}, // another file's
        {"map.txt.notes.tmp", true, false},                 // not a temporary's name
        {"map.txt." + gone + ".aB3dE9.tmp.keep", true, false},
    };
    const timespec twoHoursAgo[2] = {{time(nullptr) - 2 * 60 * 60, 0}, {time(nullptr) - 2 * 60 * 60, 0}};
    for (const auto& c : cases) {
        std::ofstream(Folder / c.Name) << "left";
        if (c.Old) {
            ASSERT_EQ(utimensat(AT_FDCWD, (Folder / c.Name).c_str(), twoHoursAgo, 0), 0) << c.Name;
        }
    }
    std::string error;
    ASSERT_TRUE(WriteFileAtomically((Folder / "map.txt").string(), "new", error)) << error;
    EXPECT_EQ(Read(Folder / "map.txt"), "new");
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(Folder / c.Name), !c.Removed) << c.Name;
}

// A file shared with a group, or kept private, stays so when it is replaced; the mode asked for
// is a new file's only.
TEST_F(AtomicFileTest, AReplacedFileKeepsItsModeAndGroup) {
    const std::string file = (Folder / "shared.map").string();
    std::ofstream(file) << "old";
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    // Root may give the file any group; anyone else keeps their own and the group is not tried.
    const gid_t group = getgid() + 1;
    const bool grouped = chown(file.c_str(), static_cast<uid_t>(-1), group) == 0;
    AtomicWriteOptions privateFile;
    privateFile.Mode = 0600;
    for (const AtomicWriteOptions& options : {AtomicWriteOptions{}, privateFile}) {
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(file, "new", error, options)) << error;
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        if (grouped) {
            EXPECT_EQ(info.st_gid, group);
        }
    }
    EXPECT_EQ(Read(file), "new");
}

// Threads share one process id, so a temporary name made from the process alone would be shared
// here; only a name each writer holds exclusively keeps the writes apart.
TEST_F(AtomicFileTest, TwoWritersOfOneFileNeverTearItOrFailARename) {
    const std::string file = (Folder / "shared.dat").string();
    const std::string first(300000, '1'), second(70000, '2');
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(file, first, error)) << error;
    std::atomic<bool> writing{true};
    std::atomic<int> failures{0}, torn{0}, reads{0};
    std::thread reader([&] {
        while (writing) {
            std::string bytes, reason;
            if (!ReadFileBytes(file, bytes, reason) || (bytes != first && bytes != second)) ++torn;
            ++reads;
        }
    });
    std::string errors[2];
    const auto writer = [&](int index, const std::string& bytes) {
        for (int i = 0; i < 150; ++i)
            if (!WriteFileAtomically(file, bytes, errors[index])) ++failures;
    };
    std::thread one(writer, 0, first), two(writer, 1, second);
    one.join();
    two.join();
    writing = false;
    reader.join();
    EXPECT_EQ(failures, 0) << errors[0] << errors[1];
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_GT(reads, 0);
    EXPECT_EQ(Entries(), std::vector<std::string>{"shared.dat"});
}

// A tool that must not overwrite asks for a new file only: whatever holds the name is kept, and of
// two writers racing for one free name exactly one gets it, with its own bytes whole.
TEST_F(AtomicFileTest, ANewFileOnlyWriteNeverReplacesWhatHoldsTheName) {
    AtomicWriteOptions newOnly;
    newOnly.NeverReplace = true;
    std::ofstream(Folder / "kept.png") << "the game's own";
    fs::create_symlink("nowhere", Folder / "dangling.png");
    for (const char* name : {"kept.png", "dangling.png"}) {
        WriteFailure failure;
        EXPECT_FALSE(WriteFileAtomically((Folder / name).string(), "other", failure, newOnly)) << name;
        EXPECT_EQ(failure.Reason, std::strerror(EEXIST)) << name;
    }
    EXPECT_EQ(Read(Folder / "kept.png"), "the game's own");
    EXPECT_TRUE(fs::is_symlink(Folder / "dangling.png"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dangling.png", "kept.png"}));

    const std::string bytes[2] = {std::string(200000, 'a'), std::string(50000, 'b')};
    for (int round = 0; round < 50; ++round) {
        const std::string file = (Folder / ("new" + std::to_string(round) + ".png")).string();
        bool won[2] = {false, false};
        std::string reasons[2];
        const auto writer = [&](int index) {
            WriteFailure failure;
            won[index] = WriteFileAtomically(file, bytes[index], failure, newOnly);
            reasons[index] = failure.Reason;
        };
        std::thread one(writer, 0), two(writer, 1);
        one.join();
        two.join();
        ASSERT_NE(won[0], won[1]) << "round " << round << ": exactly one writer makes the file";
        const int loser = won[0] ? 1 : 0;
        EXPECT_EQ(reasons[loser], std::strerror(EEXIST));
        EXPECT_EQ(Read(file), bytes[1 - loser]);
    }
    EXPECT_EQ(Entries().size(), 52u) << "no temporary file is left";
}

} // namespace
