// Ctrl+S without a scene: what it writes over, what it refuses, and where it keeps edits that
// must not go over another program's change.
#include "editor/EditInput.h"
#include "editor/Editor.h"

#include "Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const Original = "0 20 0 \r\n1\r\nfloor 0 0 0 0 0 0 0 0 0 \r\n";
const char* const Edited = "0 20 0 \r\n1\r\nfloor 8 0 0 0 0 0 0 0 0 \r\n";

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// One move of the one placement, unsaved.
void MoveOnce() {
    EditorState& e = Editor();
    TMapContent moved = e.History.Current;
    moved.Placements[0].Offset.x += 8;
    moved.Placements[0].Line =
        "floor " + std::to_string(static_cast<int>(moved.Placements[0].Offset.x)) + " 0 0 0 0 0 0 0 0 ";
    e.History.Change(moved);
}

// A game folder of its own in the working directory (the engine runs in its game folder), with
// the editor holding its map as read from disk.
class EditSaveTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "drask-save-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Root = pattern;
        fs::create_directories(Root / "Sys" / "Saves");
        Map = Root / "Sys" / "Saves" / "Map1.draskmap";
        Write(Map, Original);
        ASSERT_EQ(getcwd(Previous, sizeof Previous), Previous);
        ASSERT_EQ(chdir(Root.c_str()), 0);
        ResetEditor();
        EditorState& e = Editor();
        e.MapPath = "Sys/Saves/Map1.draskmap";
        e.Map = ParseMapText(Original, e.MapPath);
        e.History.Reset(e.Map.Content);
        e.Ready = true;
        // The editor's first save remembers the bytes it wrote, as a load remembers those it read.
        ASSERT_EQ(EditSave().Text, "Saved Sys/Saves/Map1.draskmap");
        MoveOnce();
    }
    void TearDown() override {
        ResetEditor();
        EXPECT_EQ(chdir(Previous), 0);
        fs::remove_all(Root);
    }
    fs::path Root, Map;
    char Previous[4096] = {};
};

// Another program's change is never written over: the first Ctrl+S refuses and says what to do,
// the repeat keeps the edits beside the map, and they still count as unsaved against it.
TEST_F(EditSaveTest, AnotherProgramsChangeIsRefusedAndTheRepeatKeepsTheEditsBesideTheMap) {
    const std::string outside = std::string(Original) + "# their comment\r\n";
    Write(Map, outside);
    const EditResult refused = EditSave();
    const std::string& first = refused.Text;
    EXPECT_EQ(refused.Kind, EditKind::Failed) << "the edits did not reach the map: said as an error";
    EXPECT_EQ(first.rfind("Not saved: Sys/Saves/Map1.draskmap was changed by another program; F5", 0), 0u)
        << first;
    EXPECT_NE(first.find("Ctrl+S again keeps your edits in Map1.mine.draskmap"), std::string::npos) << first;
    EXPECT_EQ(Read(Map), outside);

    const EditResult kept = EditSave();
    const std::string& second = kept.Text;
    EXPECT_EQ(kept.Kind, EditKind::Done);
    EXPECT_EQ(second.rfind("Saved your edits as Sys/Saves/Map1.mine.draskmap", 0), 0u) << second;
    EXPECT_EQ(Read(Map), outside) << "the other program's change stays";
    EXPECT_EQ(Read(Root / "Sys" / "Saves" / "Map1.mine.draskmap"), Edited);
    EXPECT_TRUE(EditUnsaved()) << "the map itself still lacks the edits";

    // The other program puts back the bytes the editor wrote: the map is ours again.
    Write(Map, Original);
    EXPECT_EQ(EditSave().Text, "Saved Sys/Saves/Map1.draskmap");
    EXPECT_EQ(Read(Map), Edited);
    EXPECT_FALSE(EditUnsaved());
}

// Ctrl+S from the frame's input: the key is taken every time, and the map counts as written (the
// world in play, for a game saved next) only when the save left nothing unsaved, not when the
// edits went beside the map.
TEST_F(EditSaveTest, CtrlSThroughTheInputSaysWhenTheMapOnDiskIsTheWorldInPlay) {
    bool keys[256] = {};
    std::uint8_t pressModifiers[256] = {};
    keys['S'] = keys[Platform::VkControl] = true;
    pressModifiers['S'] = CtrlModifier;
    EditInput input;
    input.Keys = keys;
    input.PressModifiers = pressModifiers;
    input.Bindings = &DefaultKeyBindings();
    Write(Map, std::string(Original) + "# theirs\r\n");
    const struct {
        const char* Name;
        EditKind Kind;
        const char* Starts;
        bool Written;
    } presses[] = {
        {"refused over another program's change", EditKind::Failed, "Not saved: ", false},
        {"kept beside the map", EditKind::Done, "Saved your edits as ", false},
        {"over the map once it is ours again", EditKind::Done, "Saved Sys/Saves/Map1.draskmap", true},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.Name);
        if (press.Written) Write(Map, Original);
        const EditInputOutcome out = HandleEditInput(input);
        EXPECT_EQ(out.Notice.Kind, press.Kind);
        EXPECT_EQ(out.Notice.Text.rfind(press.Starts, 0), 0u) << out.Notice.Text;
        EXPECT_EQ(out.MapWritten, press.Written);
        EXPECT_EQ(out.KeysTaken, std::vector<std::uint8_t>{'S'});
    }
    EXPECT_EQ(Read(Map), Edited);
}

// The watch sees the other program's change first: its notice offers the same choice instead of
// Ctrl+S over the change, and the next Ctrl+S keeps the edits beside the map.
TEST_F(EditSaveTest, TheWatchsNoticeOffersTheSameChoiceAndCountsAsTheFirstRefusal) {
    std::string error;
    ASSERT_TRUE(Editor().Watch.Watch({"Sys/Saves/Map1.draskmap"}, error)) << error;
    const std::string outside = std::string(Original) + "# theirs\r\n";
    Write(Map, outside);
    std::string notice;
    bool lightOnly = false;
    WaitUntil(
        "the watch's notice of the other program's change",
        [&] {
            EXPECT_FALSE(WatchedFilesChanged(notice, lightOnly)) << "no reload over unsaved edits";
            return !notice.empty();
        },
        std::chrono::seconds(2));
    EXPECT_EQ(notice.rfind("Sys/Saves/Map1.draskmap was changed by another program; F5", 0), 0u) << notice;
    EXPECT_NE(notice.find("Ctrl+S again keeps your edits in Map1.mine.draskmap"), std::string::npos)
        << notice;
    EXPECT_EQ(EditSave().Text.rfind("Saved your edits as Sys/Saves/Map1.mine.draskmap", 0), 0u);
    EXPECT_EQ(Read(Map), outside);
}

// Saves of our own follow each other without a question; a map deleted meanwhile loses nothing
// by being written again; the file's mode stays as its owner set it.
TEST_F(EditSaveTest, OwnSavesFollowEachOtherAndKeepTheMapsMode) {
    ASSERT_EQ(chmod(Map.c_str(), 0640), 0);
    EXPECT_EQ(EditSave().Text, "Saved Sys/Saves/Map1.draskmap");
    EXPECT_EQ(fs::status(Map).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    MoveOnce();
    EXPECT_EQ(EditSave().Text, "Saved Sys/Saves/Map1.draskmap");
    fs::remove(Map);
    MoveOnce();
    EXPECT_EQ(EditSave().Text, "Saved Sys/Saves/Map1.draskmap");
    EXPECT_FALSE(fs::exists(Root / "Sys" / "Saves" / "Map1.mine.draskmap"));
}

// A map that is a link into a folder nobody may write is refused like a read-only game folder,
// though the link's own folder is writable.
TEST_F(EditSaveTest, ALinkIntoAReadOnlyFolderIsRefused) {
    const fs::path locked = Root / "locked";
    fs::create_directories(locked);
    fs::rename(Map, locked / "Map1.draskmap");
    fs::create_symlink(locked / "Map1.draskmap", Map);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const EditResult result = EditSave();
    const std::string& notice = result.Text;
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(result.Kind, EditKind::Failed);
    EXPECT_EQ(notice.rfind("Not saved: this game folder is an installed or read-only world", 0), 0u)
        << notice;
    EXPECT_EQ(Read(locked / "Map1.draskmap"), Original);
}

TEST(MineMapPath, PutsMineBeforeTheExtensionWhateverItsCase) {
    EXPECT_EQ(MineMapPath("Sys/Saves/Map1.draskmap"), "Sys/Saves/Map1.mine.draskmap");
    EXPECT_EQ(MineMapPath("Sys/Saves/MAP1.DRASKMAP"), "Sys/Saves/MAP1.mine.draskmap");
    EXPECT_EQ(MineMapPath("odd"), "odd.mine.draskmap");
}

} // namespace
