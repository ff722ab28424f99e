// The recovery file of unsaved edits, without a scene: its name and a write that cannot happen.
#include "editor/Editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// A recovery that cannot be written is a notice, and the next try waits for the next interval.
TEST(Recovery, AWriteThatCannotHappenIsANoticeAndWaits) {
    std::string pattern = testing::TempDir() + "drask-recovery-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    std::ofstream(root / "drask") << "a file where the folder should be";
    ResetEditor();
    EditorState& e = Editor();
    e.Map = ParseMapText("0 20 0 \r\n1\r\nfloor 0 0 0 0 0 0 0 0 0 \r\n", "Map1.draskmap");
    e.History.Reset(e.Map.Content);
    e.Ready = true;
    TMapContent moved = e.Map.Content;
    moved.Placements[0].Line = "floor 8 0 0 0 0 0 0 0 0 ";
    moved.Placements[0].Offset.x = 8;
    e.History.Change(moved);
    ASSERT_TRUE(EditUnsaved());
    e.RecoveryPath = (root / "drask" / "recovery" / "x-Map1-0.draskmap").string();
    const std::string notice = EditorFrame(RecoveryIntervalMs);
    EXPECT_EQ(notice.rfind("Unsaved edits not kept for recovery: ", 0), 0u) << notice;
    EXPECT_EQ(EditorFrame(RecoveryIntervalMs - 1), "") << "no new try before the next interval";
    EXPECT_EQ(KeepEditsForRecovery().empty(), false) << "the end of a session says why too";
    ResetEditor();
    fs::remove_all(root);
}

} // namespace
