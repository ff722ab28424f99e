// The recovery file of unsaved edits, without a scene: its name and a write that cannot happen.
#include "editor/Editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(Recovery, TheFileIsNamedAfterTheGameFolderAndTheMapInOnePlainName) {
    const struct {
        const char* Game;
        const char* Map;
        const char* Start; // what the name begins with
    } cases[] = {
        {"/home/a/games/My world", "Sys/Saves/Map1.draskmap", "/data/recovery/My_world-Map1-"},
        {"/home/a/games/../..", "Sys/Saves/Map1.draskmap", "/data/recovery/-Map1-"},
        {"/", "Sys/Saves/Map1.draskmap", "/data/recovery/-Map1-"},
    };
    for (const auto& c : cases) {
        const std::string name = RecoveryFileName("/data/recovery", c.Game, c.Map);
        EXPECT_EQ(name.rfind(c.Start, 0), 0u) << name;
        EXPECT_EQ(fs::path(name).parent_path(), "/data/recovery") << name;
        EXPECT_EQ(fs::path(name).extension(), ".draskmap") << name;
    }
    EXPECT_NE(RecoveryFileName("/r", "/a/x", "Sys/Saves/Map1.draskmap"),
              RecoveryFileName("/r", "/b/x", "Sys/Saves/Map1.draskmap"))
        << "two worlds of one name keep their own";
}

// The editor holding a one-line map with one move unsaved; the recovery file under `root`.
void StartEditing(const fs::path& root) {
    ResetEditor();
    EditorState& e = Editor();
    e.Map = ParseMapText("0 20 0 \r\n1\r\nfloor 0 0 0 0 0 0 0 0 0 \r\n", "Map1.draskmap");
    e.History.Reset(e.Map.Content);
    e.Ready = true;
    TMapContent moved = e.Map.Content;
    moved.Placements[0].Line = "floor 8 0 0 0 0 0 0 0 0 ";
    moved.Placements[0].Offset.x = 8;
    e.History.Change(moved);
    e.RecoveryPath = (root / "drask" / "recovery" / "x-Map1-0.draskmap").string();
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Unsaved edits are kept every half minute of frames, as a save would write them, and the file
// goes once they are undone back to what the map holds.
TEST(Recovery, UnsavedEditsAreKeptEveryHalfMinuteAndDroppedWhenUndone) {
    std::string pattern = testing::TempDir() + "drask-recovery-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    StartEditing(root);
    const fs::path kept = Editor().RecoveryPath;
    EXPECT_EQ(EditorFrame(RecoveryIntervalMs - 1), "");
    EXPECT_FALSE(fs::exists(kept)) << "not before half a minute of frames";
    EXPECT_EQ(EditorFrame(1), "");
    EXPECT_EQ(Read(kept), FormatMapText(Editor().Map, Editor().History.Current));
    EXPECT_EQ(Read(kept), "0 20 0 \r\n1\r\nfloor 8 0 0 0 0 0 0 0 0 \r\n");
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(Editor().History.Undo());
    EXPECT_EQ(EditorFrame(16), "");
    EXPECT_FALSE(fs::exists(kept)) << "undone back to the file: nothing to recover";
    ResetEditor();
    fs::remove_all(root);
}

// A recovery that cannot be written is a notice, and the next try waits for the next interval.
TEST(Recovery, AWriteThatCannotHappenIsANoticeAndWaits) {
    std::string pattern = testing::TempDir() + "drask-recovery-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    std::ofstream(root / "drask") << "a file where the folder should be";
    StartEditing(root);
    ASSERT_TRUE(EditUnsaved());
    const std::string notice = EditorFrame(RecoveryIntervalMs);
    EXPECT_EQ(notice.rfind("Unsaved edits not kept for recovery: ", 0), 0u) << notice;
    EXPECT_EQ(EditorFrame(RecoveryIntervalMs - 1), "") << "no new try before the next interval";
    EXPECT_EQ(KeepEditsForRecovery().empty(), false) << "the end of a session says why too";
    ResetEditor();
    fs::remove_all(root);
}

} // namespace
