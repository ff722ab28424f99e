// Save files without a window: what is written reads back exactly, a damaged file is refused
// with its line and kept, a failed write leaves the old save, two writers take turns, and the
// scene identity follows every scene file.
#include "game/SaveGame.h"
#include "map/SceneIdentity.h"

#include "game/Notice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The folder name carries the process id, so two runs at the same time do not share files. The
// static is filled at the first call, which empties the folder; later calls only return the path,
// so files of earlier tests stay and each test picks its own file or subfolder name.
std::string Folder() {
    static const std::string folder = [] {
        const std::string dir = ::testing::TempDir() + "drask_saves_" + std::to_string(getpid());
        std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
        return dir;
    }();
    return folder;
}

// Temporary files of the atomic writer left in `folder`.
int Leftovers(const std::string& folder) {
    int count = 0;
    // The iterator does not enter subfolders, so a count for the shared folder leaves out files in
    // the subfolders other tests make.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().extension() == ".tmp";
    return count;
}

// Reads in binary so that the tests compare the bytes as they lie on disk. A file that cannot be
// opened gives an empty string rather than an error.
std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The numbers are picked to need all their digits: -63.999996f is the float next to -64, and six
// significant digits would read back as -64. The damaged-file cases search for the text these
// values produce, such as "yaw = 359.899994", so a change here must be made there too.
SaveRecord Sample() {
    SaveRecord r;
    r.SceneId = "0123456789abcdef";
    r.Position = TVector3{12.5f, 4.0784f, -63.999996f};
    r.Yaw = 359.9f;
    r.Pitch = -81.3f;
    r.FallSpeed = 0.1f;
    r.JumpSpeed = 4.2f;
    r.OnGround = true;
    return r;
}

TEST(SaveGame, WhatIsWrittenReadsBackBitForBit) {
    const std::string file = Folder() + "/round.sav";
    std::string error;
    ASSERT_EQ(WriteSaveFile(file, Sample(), error), SaveWriteResult::Written) << error;
    EXPECT_EQ(Read(file).find("version = 1\n"), Read(file).find('\n') + 1) << "the version comes first";
    SaveRecord r;
    ASSERT_EQ(ReadSaveFile(file, r, error), SaveTextResult::Read) << error;
    const SaveRecord s = Sample();
    // The comparisons are exact, floats included; a tolerance would hide digits lost in the text.
    EXPECT_EQ(r.SceneId, s.SceneId);
    EXPECT_EQ(r.Position.x, s.Position.x);
    EXPECT_EQ(r.Position.y, s.Position.y);
    EXPECT_EQ(r.Position.z, s.Position.z);
    EXPECT_EQ(r.Yaw, s.Yaw);
    EXPECT_EQ(r.Pitch, s.Pitch);
    EXPECT_EQ(r.FallSpeed, s.FallSpeed);
    EXPECT_EQ(r.JumpSpeed, s.JumpSpeed);
    EXPECT_EQ(r.OnGround, s.OnGround);
    EXPECT_EQ(Leftovers(Folder()), 0) << "no temporary file is left";
}

struct BadSave {
    const char* Name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It takes the
    // whole text of a good save and returns the damaged one.
    std::string (*Edit)(const std::string& good);
    // It begins with the colon and the line number, since the test puts the path in front and
    // compares the complete message.
    const char* Message; // after "<file>"
};

// Test names and failures show the case's name, not its raw bytes.
void PrintTo(const BadSave& c, std::ostream* out) {
    *out << c.Name;
}

// Replaces the first match only, wherever it stands, even inside a line. Without a match the text
// comes back unchanged; a damaged-file case would then read a good save and fail, so a stale
// search text does not pass unnoticed.
std::string ReplaceLine(const std::string& text, const std::string& from, const std::string& to) {
    std::string out = text;
    const auto at = out.find(from);
    if (at != std::string::npos) out.replace(at, from.size(), to);
    return out;
}

class BadSaves : public ::testing::TestWithParam<BadSave> {};

TEST_P(BadSaves, AreRefusedWithTheirLineAndText) {
    const BadSave& c = GetParam();
    const std::string file = Folder() + "/bad.sav";
    std::string error;
    ASSERT_EQ(WriteSaveFile(file, Sample(), error), SaveWriteResult::Written) << error;
    const std::string edited = c.Edit(Read(file));
    // Opening truncates the good save, and the temporary stream closes at the end of the
    // statement, so the edited bytes are in the file before it is read.
    std::ofstream(file, std::ios::binary) << edited;
    SaveRecord r;
    EXPECT_EQ(ReadSaveFile(file, r, error), SaveTextResult::Unreadable) << c.Name;
    EXPECT_EQ(error, file + c.Message) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSaves,
    ::testing::Values(
        BadSave{"a number that is not one",
                [](const std::string& t) { return ReplaceLine(t, "yaw = 359.899994", "yaw = 35x"); },
                ":7: expected a finite number, found \"yaw = 35x\""},
        BadSave{"a format version below 1",
                [](const std::string& t) { return ReplaceLine(t, "version = 1", "version = 0"); },
                ":2: expected a format version from 1, found \"version = 0\""},
        BadSave{"a key before the version",
                [](const std::string& t) { return ReplaceLine(t, "version = 1", "w = 1\nversion = 1"); },
                ":2: expected the format version first, found \"w = 1\""},
        BadSave{"a line without a value",
                [](const std::string& t) { return ReplaceLine(t, "pitch = ", "pitch "); },
                ":8: expected key = value, found \"pitch -81.3000031\""},
        BadSave{"a key missing at the end",
                [](const std::string& t) { return ReplaceLine(t, "on_ground = true\n", ""); },
                ":10: expected the key on_ground, found the end of the file"},
        BadSave{"a torn file", [](const std::string& t) { return t.substr(0, t.find("y = ")); },
                ":4: expected the key y, found the end of the file"},
        BadSave{"a line longer than the reader takes, named by its own number",
                [](const std::string& t) {
                    return ReplaceLine(t, "z = ", "# " + std::string(300, 'x') + "\nz = ");
                },
                ":6: expected a line of at most 198 bytes, found \"# "
                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""},
        BadSave{"a NUL byte, which would cut the line short",
                [](const std::string& t) {
                    // The length 18 is needed: 16 characters of text, the NUL and the x. Without
                    // it the string would end at the NUL and the edit would change nothing.
                    return ReplaceLine(t, "on_ground = true", std::string("on_ground = true\0x", 18));
                },
                ":11: expected text without NUL bytes, found \"on_ground = true\\x00x\""},
        BadSave{"the first of two faults",
                [](const std::string& t) {
                    return ReplaceLine(ReplaceLine(t, "yaw = 359.899994", "yaw = 35x"), "x = ", "x\nx = ");
                },
                ":4: expected key = value, found \"x\""}),
    [](const ::testing::TestParamInfo<BadSave>& info) { return "case" + std::to_string(info.index); });

TEST(SaveGame, ABadSaveIsKeptUnderANewNameNeverDeleted) {
    const std::string file = Folder() + "/kept.sav";
    std::ofstream(file) << "first\n";
    EXPECT_EQ(KeepBadSave(file), file + ".bad");
    std::ofstream(file) << "second\n";
    // The plain .bad name is taken by now, so the second file gets a number instead of replacing
    // the first.
    EXPECT_EQ(KeepBadSave(file), file + ".1.bad");
    EXPECT_EQ(Read(file + ".bad"), "first\n");
    EXPECT_EQ(Read(file + ".1.bad"), "second\n");
    // The save is moved, not copied: its own name is free afterwards.
    EXPECT_FALSE(std::ifstream(file).good());
}

// A write that fails leaves the old save whole, no temporary file, and a message that says why:
// here a folder on a read-only file system (a read-only bind mount, since root writes through
// permissions). A file-size limit is met by the real program (FileSizeLimitE2ETest), which must
// survive its signal on its own.
TEST(SaveGame, AFailedWriteKeepsTheOldSaveAndSaysWhy) {
    const std::string folder = Folder() + "/failing";
    std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
    const std::string file = folder + "/a.sav";
    std::string error;
    ASSERT_EQ(WriteSaveFile(file, Sample(), error), SaveWriteResult::Written) << error;
    const std::string old = Read(file);
    SaveRecord newer = Sample();
    // The new record must differ from the old one, or a write that went through would leave the
    // same bytes and pass the comparison below.
    newer.Position.x = 99;

    // The folder is mounted onto itself so that only this folder turns read-only. It takes two
    // calls because Linux ignores the read-only flag on the first bind; the remount below sets it.
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "no bind mounts here (not root): the read-only case is left out";
    }
    const bool readOnly =
        mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    // The result is only stored here and checked after the unmount. An ASSERT that failed in
    // between would leave the function and the mount behind.
    const SaveWriteResult onReadOnly = WriteSaveFile(file, newer, error);
    umount(folder.c_str());
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(onReadOnly, SaveWriteResult::Failed);
    EXPECT_NE(error.find("Read-only file system"), std::string::npos) << error;
    EXPECT_EQ(Read(file), old);
    EXPECT_EQ(Leftovers(folder), 0);
}

// Two engines saving into one game folder as fast as they can while a third reads: every save
// reported written is whole (its fields belong together), every read parses, a save that could
// not have its turn says so, and nothing is left behind.
TEST(SaveGame, TwoWritersAndAReaderNeverSeeATornSave) {
    const std::string folder = Folder() + "/two";
    std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
    const std::string file = folder + "/shared.sav";
    constexpr int Saves = 500;
    // Ties the fields together so that a mix of two saves shows: writer 2 at step 7 gives position
    // (2, 7, 14) and yaw 20. The reader checks z = 2 * y and yaw = 10 * x; these small whole
    // numbers are exact as floats, so equality can be used.
    auto record = [](int writer, int i) {
        SaveRecord r = Sample();
        r.Position = TVector3{static_cast<float>(writer), static_cast<float>(i), static_cast<float>(2 * i)};
        r.Yaw = static_cast<float>(10 * writer);
        return r;
    };
    // Travels through the pipe as raw bytes, which works because both ends are the same program.
    // It must stay free of pointers and strings.
    struct Counts {
        int Written = 0, Busy = 0, Other = 0;
    };
    pid_t writers[2];
    int pipes[2][2];
    for (int w = 0; w < 2; ++w) {
        ASSERT_EQ(pipe(pipes[w]), 0);
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        // The child does nothing but save and count. It makes no test assertions here, since its
        // failures would not reach the parent; the counts carry the outcome.
        if (writers[w] == 0) {
            Counts counts;
            for (int i = 0; i < Saves; ++i) {
                std::string error;
                if (WriteSaveFile(file, record(w + 1, i), error) == SaveWriteResult::Written)
                    ++counts.Written;
                else if (error.find("another engine is saving") != std::string::npos)
                    ++counts.Busy;
                else
                    ++counts.Other;
            }
            // _exit ends the child without running the rest of the tests or flushing output
            // buffers copied from the parent. The few bytes fit in the pipe, so the write does not
            // wait for the parent, which reads only after both children have ended.
            _exit(write(pipes[w][1], &counts, sizeof counts) == sizeof counts ? 0 : 1);
        }
        // With its own write end closed, the parent gets end of file if a child dies before
        // reporting, instead of waiting forever. Closing before the next fork also keeps the
        // second child from holding the first pipe open.
        close(pipes[w][1]);
    }
    int reads = 0, refused = 0, foreign = 0, finished = 0;
    while (finished < 2) {
        SaveRecord r;
        std::string error;
        // Until the first save is in place there is no file, and that is not counted as a refused
        // read.
        if (std::ifstream(file).good()) {
            ++reads;
            if (ReadSaveFile(file, r, error) != SaveTextResult::Read)
                ++refused;
            else if (r.Position.z != 2 * r.Position.y || r.Yaw != 10 * r.Position.x)
                ++foreign;
        }
        // Counted afresh each round. In the round a child ends, waitpid returns its pid and reaps
        // it; in later rounds the pid is gone and kill with signal 0 fails, so the child still
        // counts. The loop ends when both count in the same round.
        finished = 0;
        for (pid_t pid : writers)
            finished += waitpid(pid, nullptr, WNOHANG) == pid || kill(pid, 0) != 0;
    }
    Counts total;
    for (auto& p : pipes) {
        Counts counts;
        ASSERT_EQ(read(p[0], &counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
        close(p[0]);
        // With 500 saves the bound is 450, so at least 451 must succeed. The rest may be turned
        // away as busy, but a writer starved by the other fails here.
        EXPECT_GT(counts.Written, Saves * 9 / 10) << "each writer has its turn nearly every time";
        total.Written += counts.Written;
        total.Busy += counts.Busy;
        total.Other += counts.Other;
    }
    std::printf("two writers: %d saves written, %d reported busy, %d failed otherwise; %d reads, %d refused, "
                "%d foreign\n",
                total.Written, total.Busy, total.Other, reads, refused, foreign);
    EXPECT_EQ(total.Other, 0);
    // Without reads the two zero checks below would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(refused, 0) << "of " << reads << " reads";
    EXPECT_EQ(foreign, 0) << "of " << reads << " reads";
    // Both writers have ended, so this is the final state: the last save to take its place must be
    // whole as well.
    SaveRecord last;
    std::string error;
    ASSERT_EQ(ReadSaveFile(file, last, error), SaveTextResult::Read) << error;
    EXPECT_EQ(last.Position.z, 2 * last.Position.y) << "whole";
    EXPECT_EQ(Leftovers(folder), 0);
}

TEST(SaveGame, TheSceneIdentityChangesWithEveryFileOfTheScene) {
    const std::string dir = Folder() + "/scene";
    std::system(("mkdir -p '" + dir + "'").c_str());
    const std::string list = dir + "/list", map = dir + "/map";
    // The list names the object wall, whose file lies beside it. SceneIdentity is given the list
    // and map paths without their extensions.
    std::ofstream(list + ".drasklst") << "1\r\nwall\r\n";
    std::ofstream(dir + "/wall.draskobj") << "wall data\r\n";
    std::ofstream(map + ".draskmap") << "0 0 0 \r\n0\r\n";
    const std::string first = SceneIdentity(list, map);
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(SceneIdentity(list, map), first) << "the same files, the same scene";
    std::ofstream(dir + "/wall.draskobj") << "wall data changed\r\n";
    const std::string second = SceneIdentity(list, map);
    EXPECT_NE(second, first) << "an object file changed";
    std::ofstream(map + ".draskmap") << "0 1 0 \r\n0\r\n";
    // Compared with the second identity, not the first: the changed object file already sets it
    // apart from the first, so only this comparison shows the effect of the map.
    EXPECT_NE(SceneIdentity(list, map), second) << "the map changed";
    // The list still names wall, so the scene now refers to a file that is not there.
    std::remove((dir + "/wall.draskobj").c_str());
    EXPECT_EQ(SceneIdentity(list, map), "") << "a missing file gives no identity";
}

// What Load and Save do with the save that is there: a later build's save is left exactly as it
// is, keys of a later build are skipped, and only a save that cannot be read is moved aside.
TEST(SaveGame, LoadAndSaveKeepWhatTheyCannotReadAndSkipWhatTheyDoNotKnow) {
    const std::string good = FormatSaveText(Sample());
    const struct {
        const char* Name;
        std::string Text;
        // Whether the load succeeds and hands back the saved record.
        bool Restored;
        const char* Notice; // after Load
        bool MovedAside;
        // Whether a SaveGame after the load puts a new save in this place. Garbage was moved
        // aside, so its name is free; a newer version's save blocks the write and keeps its text.
        bool SaveReplacesIt;
    } cases[] = {
        {"this version", good, true, "", false, true},
        {"an unknown key of a later build", ReplaceLine(good, "z = ", "colour = red\nz = "), true, "", false,
         true},
        {"a newer version, whatever follows", ReplaceLine(good, "version = 1", "version = 7\n[colours]\nred"),
         false, "The save was made by a newer version of the engine", false, false},
        {"garbage", "garbage\n", false, "The save could not be read; see the message", true, true},
    };
    for (const auto& c : cases) {
        // Saves and the notice are shared state that outlives a case. They are cleared first so
        // that a message or a decision from the previous case does not carry over.
        ResetSaves();
        ResetNotice();
        EnableSaves(Folder() + "/kinds");
        // The current scene takes the sample's identity, so scene and save agree and the cases
        // differ only in their text.
        Saves().SceneId = Sample().SceneId;
        // Also removes a .bad file left by another case, which would pass for one this case had
        // made.
        std::system(("rm -rf '" + Folder() + "/kinds' && mkdir -p '" + Folder() + "/kinds'").c_str());
        std::ofstream(SavePath(), std::ios::binary) << c.Text;

        SaveRecord restored;
        EXPECT_EQ(RestoreSave(restored), c.Restored) << c.Name;
        if (c.Restored) {
            EXPECT_EQ(restored.Yaw, Sample().Yaw) << c.Name;
        }
        EXPECT_EQ(Notice().Text, c.Notice) << c.Name;
        EXPECT_EQ(std::ifstream(SavePath() + ".bad").good(), c.MovedAside) << c.Name;
        if (!c.MovedAside) {
            EXPECT_EQ(Read(SavePath()), c.Text) << c.Name << ": Load changes nothing";
        }

        SaveRecord now = Sample();
        // The sample's yaw is 359.9, so reading 12 back shows that SaveGame wrote the file and the
        // old save is gone.
        now.Yaw = 12;
        SaveGame(now);
        SaveRecord back;
        std::string error;
        EXPECT_EQ(ReadSaveFile(SavePath(), back, error) == SaveTextResult::Read && back.Yaw == 12,
                  c.SaveReplacesIt)
            << c.Name;
        if (!c.SaveReplacesIt) {
            EXPECT_EQ(Read(SavePath()), c.Text) << c.Name << ": Save keeps it";
        }
    }
    ResetSaves();
}

TEST(SaveGame, ADamagedSaveThatCannotBeMovedAsideIsReportedOnceARun) {
    ResetSaves();
    EnableSaves(Folder() + "/stuck");
    // The path puts a folder where the .bad file would go, and a file cannot be renamed over a
    // folder. It also creates the folder of the save itself.
    std::system(("rm -rf '" + Folder() + "/stuck' && mkdir -p '" + SavePath() + ".bad/x'").c_str());
    std::ofstream(SavePath(), std::ios::binary) << "garbage\n"; // and its .bad name is taken by a folder
    // Two loads of the same damaged file: the first must give the message, the second none.
    // ResetSaves stays outside the loop, since it would start a new run.
    for (const char* expected :
         {"The save could not be read and cannot be moved aside; see the message", ""}) {
        // Clears the first message, which would otherwise still be there at the second check.
        ResetNotice();
        SaveRecord r;
        EXPECT_FALSE(RestoreSave(r));
        EXPECT_EQ(Notice().Text, expected);
        EXPECT_EQ(Read(SavePath()), "garbage\n");
    }
    ResetSaves();
}

} // namespace
