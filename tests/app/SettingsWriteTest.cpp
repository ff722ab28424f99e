// Writing changed settings back: only the changed lines differ, and the reader takes the new values.
#include "SettingsWrite.h"

#include "Settings.h"
#include "common/Files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct NamedFile {
    const char* Name;
    std::string Text;
};

// Every edit below is run on each of these texts. None may already hold an edit's outcome: a text
// with fov = 75 would make "a value changed" a no-op and trip the ASSERT_NE in the test.
const NamedFile Files[] = {
    {"comments", "# drask settings\n; by hand\n[video]\nfov = 60 ; the default\nscale = 2\n\n"
                 "# the mouse\n[mouse]\nsensitivity = 1.5\nunknown_thing = 3\n\n[keys]\njump = Space\n"},
    {"crlf", "[video]\r\nfov = 60\r\n\r\n[mouse]\r\nsensitivity = 2\r\n"},
    {"indented and repeated", "[Video]\n    FOV = 50\n  scale=1\nfov: 70 ; wins\n[mouse]\n\tinvert_y = true\n"
                              "[video]\nvsync = false\n"},
    {"no final line end", "[video]\nfov = 60"},
    {"empty", ""},
};

struct NamedEdit {
    const char* Name;
    std::vector<SettingChange> Changes;
};

// Each change is a section, a key and a value. The keys are in lower case because ValueReplaced
// lowers only the text of the file before it compares, not the key of the change.
const NamedEdit Edits[] = {
    {"a value changed", {{"video", "fov", "75"}}},
    {"a key of a section the files have", {{"mouse", "invert_y", "false"}, {"mouse", "sensitivity", "3"}}},
    {"a key of a missing section", {{"gamepad", "look_speed", "150"}}},
    {"a binding", {{"keys", "jump", "J"}}},
    {"two at once", {{"video", "fov", "80"}, {"audio", "volume", "0.5"}}},
};

// What the reader makes of settings, enough to tell every edit above apart.
std::string Taken(const Settings& s) {
    // A new edit must alter something in this string. If its setting shows neither here nor among
    // the input assignments, the test stops at its ASSERT_NE instead of passing without having
    // checked anything.
    std::string text = "vsync=" + std::to_string(s.Video.Vsync) + " volume=" + std::to_string(s.Audio.Volume);
    for (const std::string& assignment : InputSettingAssignments(s))
        text += " " + assignment;
    return text;
}

// Warnings without their line numbers, which added lines shift.
std::vector<std::string> Unnumbered(std::vector<std::string> warnings) {
    // The texts are read under the name "f", so a warning that starts with "f:12:" comes out
    // starting with "f:". The ^ ties the match to the start, so numbers later in the message still
    // count in the comparison.
    for (std::string& warning : warnings)
        warning = std::regex_replace(warning, std::regex("^f:[0-9]+:"), "f:");
    return warnings;
}

// Each piece keeps its line feed, so the pieces joined give the text back and a last line without
// an end can be told from one with it. "a\nb" gives "a\n" and "b"; an empty text gives no pieces,
// and a final line feed adds no empty one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t feed = text.find('\n', begin);
        const std::size_t end = feed == std::string::npos ? text.size() : feed + 1;
        lines.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return lines;
}

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // can be, hence the way through unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// `after` is `before` with a change's value put in place of another on a line of that key.
bool ValueReplaced(std::string before, const std::string& after, const std::vector<SettingChange>& changes,
                   const std::string& lineEnd) {
    // back() needs text to look at. Both strings are pieces made by Lines, which are never empty.
    // `before` is taken by value, so the line end can be added without touching the caller's line.
    if (before.back() != '\n' && after.back() == '\n') before += lineEnd; // the last line, ended
    // The value may also occur earlier in the line, say within the key, so each place where it
    // stands is tried until one leaves the rest of the line unchanged.
    for (const SettingChange& c : changes)
        for (std::size_t at = after.find(c.Value); at != std::string::npos;
             at = after.find(c.Value, at + 1)) {
            // For "fov = 75 ; the default" the head is "fov = " and the tail " ; the default". The
            // old line "fov = 60 ; the default" starts and ends with the same text, and whatever
            // lies between, here "60", is the value replaced.
            const std::string head = after.substr(0, at), tail = after.substr(at + c.Value.size());
            const std::size_t key = head.find_first_not_of(" \t");
            // The size check comes first because head and tail must not overlap in the old line,
            // and because before.size() - tail.size() would wrap round for a shorter one. The key
            // has to be the first thing after the indentation, in whatever case the file spells
            // it.
            if (key != std::string::npos && before.size() >= head.size() + tail.size() &&
                before.compare(0, head.size(), head) == 0 &&
                before.compare(before.size() - tail.size(), tail.size(), tail) == 0 &&
                Lower(head).compare(key, c.Key.size(), c.Key) == 0)
                return true;
        }
    return false;
}

// Every line of `before` is in `after`, in order, as it was or with a change's value in it; every
// other line of `after` is a blank line, a changed section's header or a changed key's line.
void ExpectOnlyChangedLines(const std::string& before, const std::string& after,
                            const std::vector<SettingChange>& changes) {
    // The first line decides the line end for the whole text, and a text without a line feed is
    // expected to get "\n". Asking for feed > 0 keeps the look at the character before it inside
    // the string.
    const std::size_t feed = before.find('\n');
    const std::string lineEnd =
        feed != std::string::npos && feed > 0 && before[feed - 1] == '\r' ? "\r\n" : "\n";
    // Added lines must match to the letter: the section and key as the change spells them, " = "
    // between key and value, and the line end of the file.
    auto added = [&](const std::string& line) {
        if (line == lineEnd) return true;
        for (const SettingChange& c : changes)
            if (line == "[" + c.Section + "]" + lineEnd || line == c.Key + " = " + c.Value + lineEnd)
                return true;
        return false;
    };
    // `i` moves on only when an output line accounts for input line `i`. If an edit drops or
    // reorders a line, `i` stays there, and the later lines either fail as not added or leave `i`
    // short of the end.
    const std::vector<std::string> in = Lines(before), out = Lines(after);
    std::size_t i = 0, j = 0;
    while (j < out.size()) {
        // The last input line may have gained a line end, because something was added after it.
        // That is allowed for no other line.
        const bool kept =
            i < in.size() && (out[j] == in[i] || (i + 1 == in.size() && out[j] == in[i] + lineEnd));
        if (kept || (i < in.size() && ValueReplaced(in[i], out[j], changes, lineEnd))) {
            ++i, ++j;
        } else {
            // ASSERT leaves only this function, so after a failure the test carries on with its
            // next edit.
            ASSERT_TRUE(added(out[j]))
                << "line " << j + 1 << " \"" << out[j] << "\" is neither kept, edited nor added";
            ++j;
        }
    }
    EXPECT_EQ(i, in.size()) << "lines lost from the end";
}

TEST(EditSettingsText, ChangesOnlyTheChangedLinesAndReadsBackTheNewValues) {
    for (const NamedFile& file : Files)
        for (const NamedEdit& edit : Edits) {
            SCOPED_TRACE(std::string(file.Name) + " / " + edit.Name);
            const std::string edited = EditSettingsText(file.Text, edit.Changes);
            // The new values are reached by two routes that must agree: `expected` reads the old
            // text and then takes each change as an assignment such as video.fov=75, while `after`
            // only reads the edited text.
            Settings before, expected, after;
            const auto warnings = ApplySettingsText(file.Text, "f", before);
            ApplySettingsText(file.Text, "f", expected);
            for (const SettingChange& c : edit.Changes)
                EXPECT_EQ(ApplySetting(c.Section + "." + c.Key + "=" + c.Value, expected), "");
            ASSERT_NE(Taken(before), Taken(expected)); // else the edit would show nothing
            // The edit may neither bring in a warning nor make an old one go away, so the lines it
            // left alone must still be read as they were.
            EXPECT_EQ(Unnumbered(ApplySettingsText(edited, "f", after)), Unnumbered(warnings)) << edited;
            EXPECT_EQ(Taken(after), Taken(expected)) << edited;
            ExpectOnlyChangedLines(file.Text, edited, edit.Changes);
        }
}

// Where the edits land, where the rule has a choice to make.
TEST(EditSettingsText, PlacesEditsWhereAPlayerWouldLookForThem) {
    // Results are compared byte for byte. ';' after a value starts a comment that stays, but "2 #
    // two" is a value as a whole, so the new one replaces all of it. Section and key names match
    // in any case: Video and Fov land on the fov line under [VIDEO].
    const struct {
        const char* Name;
        std::string Before;
        std::vector<SettingChange> Changes;
        std::string After;
    } cases[] = {
        {"inline comment and spacing kept",
         "[video]\n  FOV=60   ; wide\r\n",
         {{"video", "fov", "90"}},
         "[video]\n  FOV=90   ; wide\r\n"},
        {"an empty value keeps its comment apart",
         "[video]\nfov = ; none yet\n",
         {{"video", "fov", "90"}},
         "[video]\nfov = 90 ; none yet\n"},
        {"'#' after a value is part of it",
         "[video]\nscale = 2 # two\n",
         {{"video", "scale", "3"}},
         "[video]\nscale = 3\n"},
        {"the last of a repeated key, in the last of its sections",
         "[video]\nfov=1\n[VIDEO]\nfov=2\n[video]\n",
         {{"Video", "Fov", "90"}},
         "[video]\nfov=1\n[VIDEO]\nfov=90\n[video]\n"},
        {"a new key goes above the next section's heading comment",
         "[video]\nfov = 60\n; more\n\n\n; the mouse\n[mouse]\n",
         {{"video", "scale", "2"}},
         "[video]\nfov = 60\n; more\nscale = 2\n\n\n; the mouse\n[mouse]\n"},
        {"a new key in the last section of its name",
         "[video]\nfov = 60\n[mouse]\n[video]\n\n",
         {{"video", "scale", "2"}},
         "[video]\nfov = 60\n[mouse]\n[video]\nscale = 2\n\n"},
        {"a new section with CR LF, after a blank line",
         "[video]\r\nfov = 60",
         {{"mouse", "invert_y", "true"}},
         "[video]\r\nfov = 60\r\n\r\n[mouse]\r\ninvert_y = true\r\n"},
        {"two new keys of a new section, in order",
         "",
         {{"mouse", "a", "1"}, {"mouse", "b", "2"}},
         "[mouse]\na = 1\nb = 2\n"},
        {"a line too long to be read is no key",
         "[video]\nfov = 60" + std::string(200, ' ') + "x\n",
         {{"video", "fov", "90"}},
         "[video]\nfov = 60" + std::string(200, ' ') + "x\nfov = 90\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditSettingsText(c.Before, c.Changes), c.After) << c.Name;
}

// Binary mode keeps CR LF visible to the comparison. A file that can't be opened gives an empty
// string, the same as an empty file.
std::string ReadAll(const std::string& file) {
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

class WriteSettingChangesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps runs at the same time out of each other's folder, and remove_all
        // clears what an earlier process with the same id may have left.
        Root = ::testing::TempDir() + "drask_settings_write_" + std::to_string(getpid());
        fs::remove_all(Root);
        fs::create_directories(Root);
    }
    void TearDown() override { fs::remove_all(Root); }
    std::string Root;
};

TEST_F(WriteSettingChangesTest, MakesAMissingFileAndItsFoldersThenEditsIt) {
    const std::string file = Root + "/config/drask/drask.ini";
    std::string error;
    ASSERT_TRUE(WriteSettingChanges(file, {{"video", "fov", "75"}}, error)) << error;
    EXPECT_EQ(ReadAll(file), "[video]\nfov = 75\n");
    struct stat info {};
    ASSERT_EQ(stat((Root + "/config/drask").c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions with the set-id and
    // sticky bits. The new folder must be open to its owner alone.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // The mode is changed between the two writes, so the check for 0640 below shows that rewriting
    // an existing file keeps the permissions it had.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(WriteSettingChanges(file, {{"video", "fov", "80"}, {"video", "vsync", "true"}}, error))
        << error;
    EXPECT_EQ(ReadAll(file), "[video]\nfov = 80\nvsync = true\n");
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(WriteSettingChangesTest, AFailureNamesTheFileAndLeavesItAsItWas) {
    const std::string folder = Root + "/folder.ini", big = Root + "/big.ini", plain = Root + "/plain.ini";
    fs::create_directory(folder);
    std::ofstream(big) << "[video]\nfov = 60\n";
    fs::resize_file(big, OtherFileCap.Bytes + 1); // sparse: nothing of it is written to the disk
    std::ofstream(plain) << "[video]\nfov = 60\n";
    // The `plain` rows hold characters with a meaning of their own in the file: a line feed that
    // would start a new line with a [keys] header, a ';' in a key and a ']' in a section name.
    // Such changes must be refused before anything is written.
    const struct {
        std::string File;
        std::vector<SettingChange> Changes;
        const char* Why;
    } cases[] = {
        {folder, {{"video", "fov", "75"}}, "Is a directory"},
        {big, {{"video", "fov", "75"}}, "more than the 256 MB a file may be"},
        {plain, {{"video", "fov", "75\n[keys]"}}, "would not read back"},
        {plain, {{"video", "fov ; x", "75"}}, "would not read back"},
        {plain, {{"video]", "fov", "75"}}, "would not read back"},
    };
    for (const auto& c : cases) {
        // The folder has no text, and reading the big file would pull all of it into memory, so
        // those two are checked after the loop by other means.
        const std::string was = fs::is_regular_file(c.File) && c.File != big ? ReadAll(c.File) : "";
        std::string error;
        EXPECT_FALSE(WriteSettingChanges(c.File, c.Changes, error)) << c.File;
        EXPECT_NE(error.find(c.File), std::string::npos) << error;
        EXPECT_NE(error.find(c.Why), std::string::npos) << error;
        if (c.File == plain) {
            EXPECT_EQ(ReadAll(c.File), was);
        }
    }
    EXPECT_TRUE(fs::is_directory(folder));
    // An empty folder also shows that the failed write left no file of its own inside it.
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(fs::file_size(big), OtherFileCap.Bytes + 1);
    // 17 is the length of the text written at the start: 8 bytes for "[video]\n" and 9 for "fov =
    // 60\n". What follows is only the filling from resize_file.
    std::string head(17, '\0');
    std::ifstream(big, std::ios::binary).read(head.data(), 17);
    EXPECT_EQ(head, "[video]\nfov = 60\n");
}

} // namespace
