// Windows-1251 text and Windows-made paths on a case-sensitive UTF-8 file system.
#include "common/Files.h"
#include "common/Cp1251.h"
#include "common/DataText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The letters ё and Ё are tested along with the others because their codes, B8 and A8, lie outside
// the unbroken run C0 to FF that holds the rest of the Russian alphabet.
TEST(Cp1251, RoundTripsCyrillic) {
    const std::string cp1251 = "\xCA\xE0\xF0\xF2\xE0 \xB8\xA8"; // "Карта ёЁ"
    EXPECT_EQ(Cp1251ToUtf8(cp1251), "Карта ёЁ");
    EXPECT_EQ(Utf8ToCp1251("Карта ёЁ"), cp1251);
    EXPECT_EQ(Cp1251ToUtf8("plain ascii"), "plain ascii");
}

// Text that can't be converted leaves a mark in its place: U+FFFD (bytes EF BF BD) towards UTF-8,
// a question mark towards Windows-1251. The three bytes of 日 give a single mark. Converting back
// doesn't restore the original.
TEST(Cp1251, UnmappableTextIsMarkedNotLost) {
    EXPECT_EQ(Cp1251ToUtf8("a\x98z"), "a\xEF\xBF\xBDz") << "0x98 has no character in Windows-1251";
    EXPECT_EQ(Utf8ToCp1251("a日z"), "a?z");
    EXPECT_EQ(Utf8ToCp1251("a\xFFz"), "a?z") << "broken UTF-8";
}

// Works inside a small tree with mixed-case Latin and Cyrillic names, since the paths under test
// are mostly relative. The current folder belongs to the whole process, so it is saved and put
// back.
class ResolvePathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder;
        // the removal below clears what an earlier run with the same id may have left.
        Root = fs::temp_directory_path() / ("drask-paths-" + std::to_string(::getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root / "Sys" / "Текстуры");
        std::ofstream(Root / "Sys" / "Текстуры" / "Стена.BMP") << "x";
        Previous = fs::current_path();
        fs::current_path(Root);
    }
    void TearDown() override {
        // Step out before the folder is deleted, or the process would be left in a folder that no
        // longer exists and later relative paths would fail.
        fs::current_path(Previous);
        fs::remove_all(Root);
    }
    fs::path Root, Previous;
};

TEST_F(ResolvePathTest, BackslashCyrillicMismatchedCase) {
    // "sys\ТЕКСТУРЫ\стена.bmp" in Windows-1251, every component in the wrong case.
    const std::string dataPath = "sys\\\xD2\xC5\xCA\xD1\xD2\xD3\xD0\xDB\\\xF1\xF2\xE5\xED\xE0.bmp";
    // Backslashes become slashes, the text becomes UTF-8 and each component takes the spelling
    // found on disk, Cyrillic included, so the result can be opened as it is.
    const std::string resolved = ResolvePath(dataPath);
    EXPECT_EQ(resolved, "Sys/Текстуры/Стена.BMP");
    EXPECT_TRUE(FileExists(resolved));
    std::string bytes, reason;
    ASSERT_TRUE(ReadFileBytes(resolved, bytes, reason)) << reason;
    EXPECT_EQ(bytes, "x");
}

TEST_F(ResolvePathTest, ExactAndMissingPaths) {
    EXPECT_EQ(ResolvePath("Sys\\\xD2\xE5\xEA\xF1\xF2\xF3\xF0\xFB"), "Sys/Текстуры") << "exact: no lookup";
    // A "." component is kept, and the lookup goes on behind it.
    EXPECT_EQ(ResolvePath(".\\SYS\\.\\\xF2\xE5\xEA\xF1\xF2\xF3\xF0\xFB"), "./Sys/./Текстуры");
    EXPECT_EQ(ResolvePath("Sys\\Missing\\a.bmp"), "Sys/Missing/a.bmp") << "unresolved: converted as given";
    EXPECT_FALSE(FileExists(ResolvePath("Sys\\Missing\\a.bmp")));
    EXPECT_FALSE(FileExists("Sys")) << "a folder is not a file";
    EXPECT_EQ(ResolvePath((Root / "SYS").string()), (Root / "Sys").string()) << "absolute paths";
    std::string bytes, reason;
    // A folder exists but has no bytes to give, so the read must fail and say why.
    EXPECT_FALSE(ReadFileBytes("Sys", bytes, reason));
    EXPECT_FALSE(reason.empty());
}

// FileName() gives the name found on disk, not the one asked for, so error messages point at the
// real file.
TEST_F(ResolvePathTest, DataFileOpensThroughResolution) {
    std::ofstream(Root / "Sys" / "list.drasktex") << "1\r\nwall.bmp1\r\n";
    DataFile file = DataFile::Open("SYS\\LIST.DRASKTEX");
    EXPECT_EQ(file.FileName(), "Sys/list.drasktex");
    EXPECT_EQ(file.ReadLine(), "1");
    EXPECT_EQ(file.ReadLine(), "wall.bmp1");
}

// A game folder with a file inside, a file beside it outside, and links each way.
class GameFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Base = fs::temp_directory_path() / ("drask-confine-" + std::to_string(::getpid()));
        fs::remove_all(Base);
        Root = Base / "game";
        fs::create_directories(Root / "Sys" / "Sounds");
        std::ofstream(Root / "Sys" / "Sounds" / "Step.wav") << "inside";
        std::ofstream(Base / "secret.txt") << "outside";
        // Three links: out.wav leads to the file outside, alias.wav to its neighbour inside, and
        // up to the folder above the game. Paths through the first and the last look as if they
        // were inside.
        fs::create_symlink(Base / "secret.txt", Root / "Sys" / "Sounds" / "out.wav");
        fs::create_symlink("Step.wav", Root / "Sys" / "Sounds" / "alias.wav");
        fs::create_directory_symlink(Base, Root / "Sys" / "up");
        Previous = fs::current_path();
        // ResolveInGameFolder is not told where the game folder is; these tests run it with Root
        // as the current folder.
        fs::current_path(Root);
    }
    void TearDown() override {
        fs::current_path(Previous);
        // remove_all deletes a link itself and doesn't follow it, so the link "up", which points
        // back at Base, can't send it round in circles.
        fs::remove_all(Base);
    }
    fs::path Base, Root, Previous;
};

// What counts is where a path ends after links and `..` are followed, not how it is written. From
// Sys/Sounds three `..` lead through Sys and game to Base, so secret.txt is refused there, while
// going out and back in by ..\game is allowed.
TEST_F(GameFolderTest, ListedPathsStayInsideTheGameFolder) {
    // The temporary folder may itself be reached through a link, so the expected paths are made
    // canonical, as the resolved ones are.
    const std::string inside = fs::canonical(Root / "Sys" / "Sounds" / "Step.wav").string();
    const std::string secret = fs::canonical(Base / "secret.txt").string();
    struct Case {
        const char* Path;
        bool Allowed;
        std::string Expected; // the path to open, or what the refusal says
    };
    const Case cases[] = {
        {"Sys\\Sounds\\Step.wav", true, inside},
        {"sys\\SOUNDS\\step.WAV", true, inside}, // the case of each component still looked up
        {"Sys\\Sounds\\alias.wav", true, inside},
        {"Sys\\Sounds\\..\\Sounds\\Step.wav", true, inside},
        {"..\\game\\Sys\\Sounds\\Step.wav", true, inside},            // out and back in again
        {"Sys\\Sounds\\missing.wav", true, "Sys/Sounds/missing.wav"}, // opening says it is missing
        {"Sys\\Sounds\\..\\..\\..\\secret.txt", false, "outside the game folder: " + secret},
        {"Sys\\Sounds\\out.wav", false, "outside the game folder: " + secret},
        {"Sys\\up\\secret.txt", false, "outside the game folder: " + secret},
        {"/dev/zero", false, "outside the game folder: /dev/zero"},
        // Missing beyond `..`: the folder it would be in is outside, so it is refused, not missing.
        {"..\\..\\..\\..\\nowhere\\x.wav", false, "outside the game folder: /"},
    };
    for (const Case& c : cases) {
        std::string path = "unset", reason;
        EXPECT_EQ(ResolveInGameFolder(c.Path, path, reason), c.Allowed) << c.Path << ": " << reason;
        // An allowed path is compared with the path returned, a refused one with the reason given.
        EXPECT_EQ(c.Allowed ? path : reason, c.Expected) << c.Path;
    }
}

// Kills the test program when a read hangs, so a wait on a device or a pipe fails the run
// instead of stopping it.
struct HangGuard {
    // SIGALRM ends the process by default, so no handler is needed. The guard is made anew for
    // each case, which gives every read its own 20 seconds.
    HangGuard() { alarm(20); }
    // Cancels the pending alarm; otherwise it would kill whatever test runs 20 seconds later.
    ~HangGuard() { alarm(0); }
};

// Refused means the file is there but its kind or size rules it out; System passes on the error of
// the operating system, as for the missing file. The pipe has no writer, so an ordinary blocking
// open would wait on it for ever.
TEST_F(GameFolderTest, OnlyRegularFilesWithinTheirCapAreRead) {
    ASSERT_EQ(mkfifo("pipe.wav", 0600), 0);
    fs::create_directory("folder.bmp");
    // Sparse: as large as the cap says, at no cost to the disk.
    const auto sized = [](const char* name, std::uintmax_t size) {
        // The stream is a temporary and closes at the end of this statement, so the byte is on
        // file before the size is changed.
        std::ofstream(name).put('x');
        fs::resize_file(name, size);
        // Handing the name back lets a row of the table make its own file while the table is being
        // built.
        return name;
    };
    // A megabyte here is 1,000,000 bytes. A file of exactly the cap is read and one byte more is
    // refused; that size is given in bytes, because in whole megabytes it would look equal to the
    // cap.
    const FileCap megabyte{Megabyte, "a test file"};
    struct Case {
        std::string Path;
        FileCap Cap;
        ReadFailure Failure;
        std::string Reason;
    };
    const Case cases[] = {
        {sized("exact.bin", Megabyte), megabyte, ReadFailure::None, ""},
        {sized("over.bin", Megabyte + 1), megabyte, ReadFailure::Refused,
         "it is 1000001 bytes, more than the 1 MB a test file may be"},
        {sized("huge.tga", 300 * Megabyte), ImageFileCap, ReadFailure::Refused,
         "it is 300 MB, more than the 96 MB an image may be"},
        {sized("map.draskmap", DataListCap.Bytes + 1), DataListCap, ReadFailure::Refused,
         "it is 64000001 bytes, more than the 64 MB a data list may be"},
        {"pipe.wav", OtherFileCap, ReadFailure::Refused, "a named pipe, not a file"},
        {"/dev/zero", OtherFileCap, ReadFailure::Refused, "a device, not a file"},
        {"folder.bmp", OtherFileCap, ReadFailure::Refused, "Is a directory"},
        {"missing.bmp", OtherFileCap, ReadFailure::System, "No such file or directory"},
        // The system says it holds nothing, then gives more than the cap: refused as it reads.
        {"/proc/self/status", FileCap{100, "a test file"}, ReadFailure::Refused,
         "it grew past the 100 bytes a test file may be while it was read"},
    };
    for (const Case& c : cases) {
        HangGuard guard;
        const auto start = std::chrono::steady_clock::now();
        // Starts filled, so a read that fails must also empty it to pass the size check below.
        std::string bytes = "old", reason;
        EXPECT_EQ(ReadCappedFile(c.Path, c.Cap, bytes, reason), c.Failure) << c.Path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.Path;
        EXPECT_EQ(reason, c.Reason) << c.Path;
        // The one row that succeeds is exact.bin, so a megabyte is the size of any successful read
        // here.
        EXPECT_EQ(bytes.size(), c.Failure == ReadFailure::None ? Megabyte : 0) << c.Path;
    }
}

// DataFile::Open wraps the reader's reason in a DataError, in the same form as for a missing file.
// The size is the cap plus five, 64 + 5 = 69 MB.
TEST_F(GameFolderTest, DataFilesAreRefusedWithTheirNameAndReason) {
    std::ofstream("list.drasklst").put('1');
    fs::resize_file("list.drasklst", DataListCap.Bytes + 5 * Megabyte);
    try {
        DataFile::Open("list.drasklst");
        // ADD_FAILURE lets the test go on, so the second cap is checked even when this part fails.
        ADD_FAILURE() << "a data list over its cap was read";
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(),
                     "list.drasklst: cannot be read (it is 69 MB, more than the 64 MB a data list may be)");
    }
    // An object file has a cap of its own, above a data list's.
    EXPECT_NO_THROW(DataFile::Open("list.drasklst", ObjectFileCap));
}

} // namespace
