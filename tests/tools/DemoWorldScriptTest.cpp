// scripts/demo-world.sh, the step of scripts/run.sh that keeps game/ current: run with bash on
// the real generator in a folder of the test's own. An older generator's world is faked by
// rewriting its stamp.
#include "GeneratedWorld.h"
#include "mkworld/MkWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the script under bash against folders below a private Root and judges it by what it leaves
// on disk and what it prints. Each test prepares a game folder, calls Run, then checks the result
// through the version stamp, the checksum manifest and FolderSnapshot maps taken before and after.
// SetUp builds Root from the test's name and the process id, so tests running side by side do not
// share one. TearDown deletes it only after a pass, so a failed test's folders stay for
// inspection.
struct DemoWorldScript : testing::Test {
    fs::path Root;
    void SetUp() override {
        Root = fs::path(testing::TempDir()) /
               ("drask-demo-world-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(getpid()));
        // A failed run leaves its folder behind and process ids are reused, so leftovers are
        // cleared before the test starts.
        fs::remove_all(Root);
        fs::create_directories(Root);
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload taking an error code does not throw on a filesystem error, so a failed
        // cleanup does not fail a test that passed.
        if (!HasFailure()) fs::remove_all(Root, ignored);
    }
    // Runs the script on `game` with the generator; its status, and its output in `out`.
    int Run(const fs::path& game, std::string& out) {
        std::string err;
        const int status = RunCaught("bash " + ShellQuote(DEMO_WORLD_SCRIPT) + " " +
                                         ShellQuote(DRASK_MKWORLD_PATH) + " " + ShellQuote(game.string()),
                                     out, err);
        // Standard error follows standard output in one string, so comparing it with "" demands
        // silence on both streams, and a search finds a message on either.
        out += err;
        return status;
    }
};

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A world of this generator, complete and exactly as written.
void ExpectCurrentAndUntouched(const fs::path& game) {
    EXPECT_EQ(ReadText(game / VersionStampFile), std::string(MkWorldVersion) + "\n");
    // The check runs from inside the folder because the manifest's paths are resolved against the
    // current directory. With --strict a malformed manifest line fails it too.
    EXPECT_EQ(std::system(("cd " + ShellQuote(game.string()) + " && sha256sum --strict --quiet -c " +
                           ManifestFile + " > /dev/null 2>&1")
                              .c_str()),
              0);
    // sha256sum looks only at files the manifest lists, so the additions made by the cases below
    // are looked for by name.
    EXPECT_FALSE(fs::exists(game / "notes.txt"));
    EXPECT_FALSE(fs::exists(game / "mine"));
}

} // namespace

TEST_F(DemoWorldScript, WritesAMissingWorldAndLeavesACurrentOneWithItsEdits) {
    const fs::path game = Root / "game";
    std::string out;
    ASSERT_EQ(Run(game, out), 0) << out;
    ExpectCurrentAndUntouched(game);

    std::ofstream(game / "Sys" / "Saves" / "Map1.draskmap", std::ios::app) << "crate 1 2 3 0 0 0 0 0 0 \n";
    // Taken after the edit, so equality after the second run means the appended crate survived
    // along with everything else.
    const auto edited = FolderSnapshot(game.string());
    ASSERT_EQ(Run(game, out), 0) << out;
    EXPECT_EQ(out, "") << "a current world is played as it is";
    EXPECT_TRUE(FolderSnapshot(game.string()) == edited);
    EXPECT_FALSE(fs::exists(Root / "game.old-1"));
}

TEST_F(DemoWorldScript, AnOlderWorldIsReplacedOnlyWhenNothingInItChanged) {
    // One world of this generator, copied for each case.
    const fs::path made = Root / "made";
    std::string out;
    ASSERT_EQ(Run(made, out), 0) << out;

    struct Case {
        const char* Name;
        std::function<void(const fs::path& game)> Change;
        const char* Aside; // where the old folder must be kept whole, or "" for nowhere
    };
    const Case cases[] = {
        {"nothing changed", [](const fs::path&) {}, ""},
        {"a file changed",
         [](const fs::path& game) {
             std::ofstream(game / "Sys" / "Saves" / "Map1.draskmap", std::ios::app)
                 << "crate 1 2 3 0 0 0 0 0 0 \n";
         },
         "game.old-1"},
        {"a file added", [](const fs::path& game) { std::ofstream(game / "notes.txt") << "mine\n"; },
         "game.old-1"},
        {"an empty folder added", [](const fs::path& game) { fs::create_directory(game / "mine"); },
         "game.old-1"},
        {"a file removed",
         [](const fs::path& game) {
             // A failed ASSERT_TRUE here returns from the lambda only; the case loop still goes on
             // to run the script.
             ASSERT_TRUE(fs::remove(game / "Sys" / "Saves" / "textures" / "tiles.jpg"));
         },
         "game.old-1"},
        {"no manifest", [](const fs::path& game) { fs::remove(game / ManifestFile); }, "game.old-1"},
        {"a file changed, game.old-1 taken",
         [](const fs::path& game) {
             std::ofstream(game / "Sys" / "Saves" / "ObjList.drasklst", std::ios::app) << "extra\n";
             // With the first name occupied, the old world has to go to the next free number, and
             // keep.txt shows whether the earlier folder was disturbed.
             fs::create_directory(game.parent_path() / "game.old-1");
             std::ofstream(game.parent_path() / "game.old-1" / "keep.txt") << "an older save\n";
         },
         "game.old-2"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own parent, case-1, case-2 and so on, so a game.old-1 left by one
        // case cannot influence the numbering in the next.
        const fs::path parent = Root / ("case-" + std::to_string(++index));
        const fs::path game = parent / "game";
        fs::create_directories(parent);
        fs::copy(made, game, fs::copy_options::recursive);
        // The stamp is faked before Change runs and must not itself count as an edit: the first
        // case changes nothing else and expects no folder kept aside.
        std::ofstream(game / VersionStampFile, std::ios::trunc) << "drask-mkworld 0\n";
        c.Change(game);
        // Both snapshots follow Change, so `before` includes the edit and the faked stamp, and a
        // folder kept whole must show both. `oldOne` is an empty map unless the case made a
        // game.old-1.
        const auto before = FolderSnapshot(game.string());
        const auto oldOne = FolderSnapshot((parent / "game.old-1").string());

        ASSERT_EQ(Run(game, out), 0) << out;
        ExpectCurrentAndUntouched(game);
        if (*c.Aside) {
            EXPECT_TRUE(FolderSnapshot((parent / c.Aside).string()) == before) << "kept whole as " << c.Aside;
            EXPECT_NE(out.find("kept as " + (parent / c.Aside).string() + "/"), std::string::npos) << out;
        } else {
            EXPECT_NE(out.find("never changed"), std::string::npos) << out;
        }
        // A folder already called game.old-1 is never touched; none is made for an untouched world.
        EXPECT_TRUE(FolderSnapshot((parent / "game.old-1").string()) ==
                    (std::string(c.Aside) == "game.old-1" ? before : oldOne));
        // No number beyond the expected one may appear: game.old-3 is checked when game.old-2 is
        // expected, otherwise game.old-2.
        EXPECT_FALSE(
            fs::exists(parent / (std::string(c.Aside) == "game.old-2" ? "game.old-3" : "game.old-2")));
    }
}

// An existing folder with no stamp and no files holds nothing to keep, so it is filled without
// being moved aside.
TEST_F(DemoWorldScript, AnEmptyFolderIsWrittenInPlace) {
    const fs::path game = Root / "game";
    fs::create_directories(game);
    std::string out;
    ASSERT_EQ(Run(game, out), 0) << out;
    ExpectCurrentAndUntouched(game);
    EXPECT_FALSE(fs::exists(Root / "game.old-1"));
}
