// One fault in a game folder, read by the engine (the texture list as start-up reads it, the
// scene as New game loads it, the sound list with the mixer writing to a file) and by
// drask-check: both name it in the same words.
#include "GLFixture.h"
#include "GeneratedWorld.h"
#include "audio/Mixer.h"
#include "check/Check.h"
#include "common/GameFolder.h"
#include "game/GameSound.h"
#include "map/Map.h"
#include "textures/TextureList.h"
#include "textures/TextureRegistry.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// `text` with its first `from` replaced by `to`; a test failure when it has none.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // Later occurrences stay as they are. A text without `from` comes back unchanged, since
    // replacing at npos would throw.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no \"" << from << "\" to replace";
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

void Edit(const fs::path& file, const std::string& from, const std::string& to) {
    WriteAll(file, Replaced(ReadAll(file), from, to));
}

// Line `number` (1-based) of `file` with `prefix` put before it.
void Prefix(const fs::path& file, int number, const std::string& prefix) {
    std::string text = ReadAll(file);
    std::size_t at = 0;
    for (int line = 1; line < number; ++line)
        at = text.find('\n', at) + 1;
    // No space is added, so the prefix joins the line's first token: "x" turns 12 into x12. The
    // token count stays the same and the fault is reported at token 1.
    text.insert(at, prefix);
    WriteAll(file, text);
}

// A line end at the close of the text adds no empty line, and an empty text gives no lines, so the
// size is the number of lines printed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The line of the texture list that names `image`, as the checker prefixes an image's message.
std::string TextureListLine(const fs::path& saves, const std::string& image) {
    // Read from the case's own copy, so this must run before that folder is deleted. The first
    // line containing the name counts, and its index is raised by one: index 4 gives ":5: ".
    const std::vector<std::string> lines = Lines(ReadAll(saves / "textures.drasktex"));
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(image) != std::string::npos)
            return "Sys/Saves/textures.drasktex:" + std::to_string(i + 1) + ": ";
    ADD_FAILURE() << image << " is not in the texture list";
    return "";
}

class SameWords : public GLTest {
  protected:
    static void SetUpTestSuite() {
        // This static function hides the base class's one, so that has to be called by name.
        GLTest::SetUpTestSuite();
        Clean = GenerateTestWorld("same-words");
    }
    void SetUp() override {
        GLTest::SetUp();
        Previous = fs::current_path();
    }
    // Also puts the working folder back when an exception other than DataError leaves EngineSays
    // halfway.
    void TearDown() override {
        fs::current_path(Previous);
        ResetGameSound();
        ResetMapState();
        ResetTextureRegistry();
    }

    // What the engine says while it starts on `folder` and loads its scene and sounds: the
    // reader boxes and warnings on standard error, then the error that stopped it, if any.
    std::vector<std::string> EngineSays(const fs::path& folder) {
        // The engine's paths start from the working folder, so this is what picks the world it
        // reads.
        fs::current_path(folder);
        // All cases run in one process, so the sounds, map and textures of the case before must go
        // first.
        ResetGameSound();
        ResetMapState();
        ResetTextureRegistry();
        testing::internal::CaptureStderr();
        std::string stopped;
        // A DataError skips the steps after it, so a broken texture list or scene is not followed
        // by messages about sounds.
        try {
            LoadTextureList(TextureListBase);
            TRender world;
            LoadScene(world);
            std::string warning;
            // The recording goes into the case's folder and is deleted along with it.
            if (OpenMixer(AudioSettings{}, (folder / "capture.wav").string(), warning)) {
                StartGameSound(true);
                LoadGameSounds();
                CloseMixer();
            } else {
                ADD_FAILURE() << "no mixer: " << warning;
            }
        } catch (const DataError& e) {
            stopped = e.what();
        }
        std::vector<std::string> said = Lines(testing::internal::GetCapturedStderr());
        if (!stopped.empty()) said.push_back(stopped);
        // The caller deletes `folder` afterwards, so it must not stay the working folder.
        fs::current_path(Previous);
        return said;
    }

    // Generated once for the suite and only copied from; faults are planted in the copies.
    static std::string Clean;
    fs::path Previous;
};

std::string SameWords::Clean;

// Each case plants one fault in a fresh copy of the clean world, lets the engine and then the
// checker read it, and compares their single lines after taking off what each puts in front.
TEST_F(SameWords, TheEngineAndTheCheckerNameEachFaultAlike) {
    struct Case {
        const char* Name;
        std::function<void(const fs::path& saves)> Plant;
        std::string EnginePrefix;                       // how the engine's channel starts the line
        std::function<std::string(const fs::path&)> At; // what the checker puts before the words
        std::string Words;                              // part of the shared words: the right fault
    };
    const auto none = [](const fs::path&) { return std::string(); };
    // Only the engine's line carries this; the checker's line for the same fault starts straight
    // with the shared words.
    const std::string warning = "drask: warning: ";
    const Case cases[] = {
        {"texture list shorter than its count",
         [](const fs::path& s) {
             // stoi stops at the line end after the count, and everything from the first '\r' on
             // is kept: a list starting "5\r\n" then starts "6\r\n" with the same entries below.
             const std::string list = ReadAll(s / "textures.drasktex");
             WriteAll(s / "textures.drasktex",
                      std::to_string(std::stoi(list) + 1) + list.substr(list.find('\r')));
         },
         "", none, "textures.drasktex:"},
        {"image missing", [](const fs::path& s) { fs::remove(s / "textures" / "planks.png"); },
         "PNG Unit: ", [](const fs::path& s) { return TextureListLine(s, "planks.png"); },
         "Couldn't load PNG - \"Sys\\Saves\\textures\\planks.png\""},
        {"object list count", [](const fs::path& s) { Prefix(s / "ObjList.drasklst", 1, "O"); }, "", none,
         "ObjList.drasklst:1: expected a model count"},
        {"object file missing", [](const fs::path& s) { fs::remove(s / "crate.draskobj"); }, "", none,
         "crate.draskobj: cannot be read (No such file or directory)"},
        {"object file quad", [](const fs::path& s) { Prefix(s / "crate.draskobj", 4, "x"); }, "", none,
         "crate.draskobj:4: expected a number (token 1: corner 1 x)"},
        {"map start point", [](const fs::path& s) { Prefix(s / "Map1.draskmap", 1, "x"); }, "", none,
         "Map1.draskmap:1: expected a number (token 1: start point x)"},
        {"model not in the object list",
         [](const fs::path& s) { Edit(s / "Map1.draskmap", "\ncrate ", "\nCrate "); }, "", none,
         "model \"Crate\" is not in the object list"},
        {"footsteps for a texture the list lacks",
         [](const fs::path& s) {
             Edit(s / "Sounds.drasksnd", "[footsteps grass.gif]", "[footsteps gras.gif]");
         },
         warning, none, "footsteps for \"gras.gif\""},
        {"sound file missing", [](const fs::path& s) { fs::remove(s / "sounds" / "hum.wav"); }, warning, none,
         "hum.wav\" cannot be read (No such file or directory); it stays silent"},
        {"sound file no sound",
         [](const fs::path& s) { WriteAll(s / "sounds" / "jump.wav", "RIFF, no sound"); }, warning, none,
         "jump.wav\" cannot be decoded"},
        {"emitter volume", [](const fs::path& s) { Edit(s / "Sounds.drasksnd", " 0,7 ", " loud "); }, warning,
         none, "(token 5: emitter volume), found \"loud\"; line skipped"},
        {"sound outside the game folder",
         [](const fs::path& s) { Edit(s / "Sounds.drasksnd", "sounds\\hum.wav", "..\\..\\..\\Sys\\x"); },
         warning, none, "cannot be read (outside the game folder: /"},
        {"sound a named pipe",
         [](const fs::path& s) {
             // The real file has to go first, as mkfifo fails on a name that exists. Opening a
             // pipe nobody writes to would block, so a reader that did not look at the file's kind
             // first would hang here.
             fs::remove(s / "sounds" / "hum.wav");
             ASSERT_EQ(mkfifo((s / "sounds" / "hum.wav").c_str(), 0600), 0);
         },
         warning, none, "hum.wav\" cannot be read (a named pipe, not a file); it stays silent"},
        {"image over its cap",
         [](const fs::path& s) { fs::resize_file(s / "textures" / "planks.png", 100 * Megabyte); },
         "PNG Unit: ", [](const fs::path& s) { return TextureListLine(s, "planks.png"); },
         "planks.png\": it is 100 MB, more than the 96 MB an image may be"},
        {"object file a device",
         [](const fs::path& s) {
             // The link leads to a device that yields zeros without end, so the refusal has to
             // come from the kind of file the link points at, not from reading it through.
             fs::remove(s / "crate.draskobj");
             fs::create_symlink("/dev/zero", s / "crate.draskobj");
         },
         "", none, "crate.draskobj: cannot be read (a device, not a file)"},
        {"map over its cap", [](const fs::path& s) { fs::resize_file(s / "Map1.draskmap", 65 * Megabyte); },
         "", none, "Map1.draskmap: cannot be read (it is 65 MB, more than the 64 MB a data list may be)"},
        {"sound list a folder",
         [](const fs::path& s) {
             // A folder cannot be created while a file has its name.
             fs::remove(s / "Sounds.drasksnd");
             fs::create_directory(s / "Sounds.drasksnd");
         },
         warning, none, "Sounds.drasksnd: cannot be read (Is a directory); no sounds"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // concat adds no separator, so the copies lie beside the clean world, as in "world-0" and
        // "world-1". With / they would lie inside the folder being copied.
        const fs::path folder = fs::path(Clean).concat("-" + std::to_string(index++));
        // A folder left from an earlier run would make the copy fail on files that already exist.
        fs::remove_all(folder);
        fs::copy(Clean, folder, fs::copy_options::recursive);
        const fs::path saves = folder / "Sys" / "Saves";
        c.Plant(saves);

        const std::vector<std::string> engine = EngineSays(folder);
        std::ostringstream report, summary;
        const CheckResult result = CheckGameFolder(folder.string(), report, summary);
        const std::vector<std::string> checker = Lines(report.str());
        // Worked out while the folder still exists, because TextureListLine reads the list in it.
        // The folder goes before the assertions, so a failed one leaves no copy behind.
        const std::string at = c.At(saves);
        fs::remove_all(folder);

        // Exactly one line from each side: a fault must neither pass in silence nor set off
        // further messages.
        ASSERT_EQ(engine.size(), 1u) << testing::PrintToString(engine);
        // The checker counts an error even for faults the engine only warns about.
        ASSERT_EQ(result.Errors, 1) << report.str();
        ASSERT_EQ(checker.size(), 1u) << report.str();
        // rfind from position 0 tests whether the line starts with the prefix; an empty prefix
        // fits every line.
        ASSERT_EQ(engine[0].rfind(c.EnginePrefix, 0), 0u) << engine[0];
        const std::string words = engine[0].substr(c.EnginePrefix.size());
        // The whole line has to match. For the missing image the engine's "PNG Unit: " is cut off,
        // and the checker has the texture list's path and line number in its place.
        EXPECT_EQ(checker[0], at + words);
        // Without this, both sides could agree on a fault other than the planted one and still
        // pass.
        EXPECT_NE(words.find(c.Words), std::string::npos) << words;
    }
}

} // namespace
