// The sound list reader on good lists and on each fault (a warning with its line, the rest
// read), and the decoder on real and broken files.
#include "audio/SoundList.h"
#include "audio/SoundDecode.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The name given to DataFile is what warnings start with, and the folder is put in front of each
// file name read, so land.wav becomes Sys\Saves\land.wav.
SoundListData Parse(const std::string& text) {
    DataFile file(text, "Sounds.drasksnd");
    return ParseSoundList(file, "Sys\\Saves\\");
}

TEST(SoundList, ReadsEverySectionWithFoldersLinesAndBothDecimalSeparators) {
    const SoundListData list = Parse("; a note\r\n"
                                     "[jump]\r\n"
                                     "sounds\\jump.wav\r\n"
                                     "\r\n"
                                     "[footsteps]\n"
                                     "sounds\\a.wav\n"
                                     "sounds\\b b.ogg\n"
                                     "[footsteps textures\\grass.gif]\n"
                                     "sounds\\grass.flac\n"
                                     "[emitters]\n"
                                     "-1,5 2 3.25 40 0,5 sounds\\wind loop.wav\n"
                                     "[land]\n"
                                     "land.wav\n"
                                     "[footsteps textures\\grass.gif]\n"
                                     "sounds\\grass2.flac\n");
    // The streamed part is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(list.Warnings.empty()) << list.Warnings.front();
    // Events is indexed by the SoundEvent value. ASSERT is used for the size because the next
    // lines read element 0 and must not run without it.
    ASSERT_EQ(list.Events[std::size_t(SoundEvent::Jump)].Files.size(), 1u);
    EXPECT_EQ(list.Events[std::size_t(SoundEvent::Jump)].Files[0].Path, "Sys\\Saves\\sounds\\jump.wav");
    EXPECT_EQ(list.Events[std::size_t(SoundEvent::Jump)].Files[0].Line, 3);
    EXPECT_EQ(list.Events[std::size_t(SoundEvent::Land)].Files[0].Path, "Sys\\Saves\\land.wav");
    EXPECT_TRUE(list.Events[std::size_t(SoundEvent::MenuClick)].Files.empty());
    ASSERT_EQ(list.Footsteps.Files.size(), 2u);
    EXPECT_EQ(list.Footsteps.Files[1].Path, "Sys\\Saves\\sounds\\b b.ogg")
        << "names take the rest of the line";
    ASSERT_EQ(list.Surfaces.size(), 1u) << "a section named twice adds to the first";
    EXPECT_EQ(list.Surfaces[0].Texture, "textures\\grass.gif");
    EXPECT_EQ(list.Surfaces[0].Line, 8);
    EXPECT_EQ(list.Surfaces[0].Steps.Files.size(), 2u);
    ASSERT_EQ(list.Emitters.size(), 1u);
    const EmitterRecord& e = list.Emitters[0];
    // Exact comparison works here because -1.5, 2, 3.25, 40 and 0.5 all have an exact value as a
    // float. New numbers such as 0.1 would need a literal with the f suffix.
    EXPECT_EQ(e.X, -1.5f);
    EXPECT_EQ(e.Y, 2.0f);
    EXPECT_EQ(e.Z, 3.25f);
    EXPECT_EQ(e.Radius, 40.0f);
    EXPECT_EQ(e.Volume, 0.5f);
    EXPECT_EQ(e.File.Path, "Sys\\Saves\\sounds\\wind loop.wav");
    EXPECT_EQ(e.File.Line, 11);
}

TEST(SoundList, EachFaultIsOneWarningWithItsLineAndTheRestIsRead) {
    struct Case {
        const char* Name;
        std::string Text;
        std::string Warning; // the whole warning; the good line after the fault must still count
    };
    const std::string good = "[jump]\njump.wav\n";
    // Entries under a refused header, such as theme.ogg, are dropped without warnings of their
    // own. Emitter fields are separated by exactly one space, so in "1  2" the second token is
    // empty. Of the two CRs after [land] one belongs to the line end, and the other is left over
    // and shown as \x0D.
    const Case cases[] = {
        {"an entry before any section", "a.wav\n" + good,
         "Sounds.drasksnd:1: expected a section: [jump], [land], [menu_click], [footsteps], [footsteps "
         "TEXTURE] "
         "or [emitters] before the first entry, found \"a.wav\"; line skipped"},
        {"an unknown section skips its lines", "[music]\ntheme.ogg\n" + good,
         "Sounds.drasksnd:1: expected a section: [jump], [land], [menu_click], [footsteps], [footsteps "
         "TEXTURE] "
         "or [emitters], found \"[music]\"; line skipped"},
        {"a header without its bracket", "[land\nthud.wav\n" + good,
         "Sounds.drasksnd:1: expected a section: [jump], [land], [menu_click], [footsteps], [footsteps "
         "TEXTURE] "
         "or [emitters] ending in ], found \"[land\"; line skipped"},
        {"a stray CR after a header", "[land]\r\r\nthud.wav\n" + good,
         "Sounds.drasksnd:1: expected a section: [jump], [land], [menu_click], [footsteps], [footsteps "
         "TEXTURE] "
         "or [emitters] ending in ], found \"[land]\\x0D\"; line skipped"},
        {"an emitter with a word for a number", good + "[emitters]\n1 2 x 4 1 a.wav\n",
         "Sounds.drasksnd:4: expected a number (token 3: emitter z), found \"x\"; line skipped"},
        {"an emitter with two spaces", good + "[emitters]\n1  2 3 4 1 a.wav\n",
         "Sounds.drasksnd:4: expected a number (token 2: emitter y), found \"\"; line skipped"},
        {"an emitter cut short", good + "[emitters]\n1 2 3\n",
         "Sounds.drasksnd:4: expected a number (token 3: emitter z), found \"\"; line skipped"},
        {"an emitter without a radius", good + "[emitters]\n1 2 3 0 1 a.wav\n",
         "Sounds.drasksnd:4: expected a number above 0 (token 4: emitter radius), found \"0\"; line skipped"},
        {"an emitter too loud", good + "[emitters]\n1 2 3 4 1,5 a.wav\n",
         "Sounds.drasksnd:4: expected a number from 0 to 1 (token 5: emitter volume), found \"1,5\"; line "
         "skipped"},
        {"an emitter without a file", good + "[emitters]\n1 2 3 4 1 \n",
         "Sounds.drasksnd:4: expected a sound file name after the volume, found \"\"; line skipped"},
    };
    for (const Case& c : cases) {
        const SoundListData list = Parse(c.Text);
        // Exactly one warning means the entries skipped along with a bad header weren't reported
        // again. ASSERT guards the read of Warnings[0].
        ASSERT_EQ(list.Warnings.size(), 1u) << c.Name;
        EXPECT_EQ(list.Warnings[0], c.Warning) << c.Name;
        ASSERT_EQ(list.Events[std::size_t(SoundEvent::Jump)].Files.size(), 1u) << c.Name;
        // thud.wav stands under a broken [land header, so it must not end up in the land set as if
        // the header had been good.
        EXPECT_EQ(list.Events[std::size_t(SoundEvent::Land)].Files.size(), 0u)
            << c.Name << ": skipped with it";
        EXPECT_TRUE(list.Emitters.empty()) << c.Name;
    }
}

TEST(SoundList, LimitsBoundWhatAListCanAskFor) {
    std::string text = "[footsteps]\n";
    // The <= writes one entry more than the limit, the least that has to be refused; the emitters
    // below do the same.
    for (std::size_t i = 0; i <= MaxFilesPerSet; ++i)
        text += "s" + std::to_string(i) + ".wav\n";
    text += "[emitters]\n";
    for (std::size_t i = 0; i <= MaxEmitters; ++i)
        text += "0 0 0 1 1 e.wav\n";
    const SoundListData list = Parse(text);
    EXPECT_EQ(list.Footsteps.Files.size(), MaxFilesPerSet);
    EXPECT_EQ(list.Emitters.size(), MaxEmitters);
    // One warning for each list that is too long, the footsteps before the emitters, in the order
    // of the text.
    ASSERT_EQ(list.Warnings.size(), 2u);
    EXPECT_NE(list.Warnings[0].find(":" + std::to_string(MaxFilesPerSet + 2) + ": expected at most"),
              std::string::npos)
        << list.Warnings[0];
}

TEST(SoundList, SurfacesMatchTheTextureListsFileNames) {
    // A folder may stand on either side and only the file name has to agree, but that must agree
    // in full, extension and case included.
    EXPECT_TRUE(SurfaceMatches("grass.gif", "Sys\\Saves\\textures\\grass.gif"));
    EXPECT_TRUE(SurfaceMatches("textures\\grass.gif", "grass.gif"));
    EXPECT_FALSE(SurfaceMatches("Grass.gif", "grass.gif")) << "texture names compare exactly";
    EXPECT_FALSE(SurfaceMatches("grass", "grass.gif"));
}

// DecodeSound takes a whole file as bytes, so the samples are written to a temporary file by
// libsndfile and read back. `interleaved` holds one sample per channel for each frame, and its
// size should be a multiple of `channels`, since the division below drops a remainder.
std::string WavBytes(int channels, int rate, const std::vector<short>& interleaved) {
    const std::string path = testing::TempDir() + "decode-" + std::to_string(channels) + ".wav";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT can't be used here because it returns without a value, and this function returns a
    // string.
    EXPECT_NE(f, nullptr);
    sf_writef_short(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
    // Closing flushes the samples and completes the header, so it has to come before the file is
    // opened for reading.
    sf_close(f);
    std::string bytes;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            bytes.append(buffer, n);
        std::fclose(in);
    }
    std::remove(path.c_str());
    return bytes;
}

TEST(SoundDecode, MixesChannelsDownAndRefusesWhatIsNoSound) {
    PcmSound sound;
    std::string error;
    // Each frame becomes the mean of its channels: (1000 + 3000) / 2 = 2000, (-200 - 400) / 2 =
    // -300 and (0 + 8) / 2 = 4.
    ASSERT_TRUE(DecodeSound(WavBytes(2, 11025, {1000, 3000, -200, -400, 0, 8}), sound, error)) << error;
    EXPECT_EQ(sound.Rate, 11025);
    EXPECT_EQ(sound.Samples, (std::vector<std::int16_t>{2000, -300, 4}));

    const std::string wav = WavBytes(1, 8000, {1, 2, 3, 4});
    for (const std::string& bad : {std::string(), std::string("RIFF....WAVEjunk"), wav.substr(0, 30)}) {
        // Without this the message of the previous round would satisfy the check that a refusal
        // gives a reason.
        error.clear();
        EXPECT_FALSE(DecodeSound(bad, sound, error)) << bad.size() << " bytes";
        EXPECT_FALSE(error.empty());
    }
}

// A WAV header for `bytes` of 16-bit mono samples at 8 kHz, on a sparse file of that length.
void WriteSparseWav(const std::string& path, std::uint32_t bytes) {
    // Appends the low `size` bytes of `v`, the lowest first, as WAV stores its numbers: 8000 is
    // 0x1F40, so with size 4 it becomes 40 1F 00 00.
    const auto le = [](std::string& out, std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            out += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    std::string h = "RIFF";
    // This length counts everything after itself: 4 bytes for "WAVE", 24 for the format chunk, 8
    // for the head of the data chunk, 36 together, and then the samples.
    le(h, 36 + bytes, 4);
    h += "WAVEfmt ";
    // The fields have to agree with each other: one channel of 16 bits makes 2 bytes a frame, and
    // 8000 frames a second make 16000 bytes a second.
    for (const auto& [value, size] :
         {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {8000u, 4}, {16000u, 4}, {2u, 2}, {16u, 2}})
        le(h, value, size);
    h += "data";
    le(h, bytes, 4);
    // The stream is a temporary, closed at the end of the statement, so the header is in the file
    // before resize_file extends it.
    std::ofstream(path, std::ios::binary) << h;
    std::filesystem::resize_file(path, h.size() + bytes);
}

class ListedSound : public ::testing::Test {
  protected:
    void SetUp() override {
        Base = std::filesystem::path(testing::TempDir()) / ("drask-sounds-" + std::to_string(getpid()));
        std::filesystem::remove_all(Base);
        std::filesystem::create_directories(Base / "game" / "sounds");
        // The working directory belongs to the whole process, so the old one is kept for TearDown
        // to put back. The tests depend on the change, because their relative paths start from
        // Base/game.
        Previous = std::filesystem::current_path();
        std::filesystem::current_path(Base / "game");
    }
    void TearDown() override {
        // Go back before deleting, so the process isn't left standing in a folder that is gone.
        std::filesystem::current_path(Previous);
        std::filesystem::remove_all(Base);
    }
    std::filesystem::path Base, Previous;
};

TEST_F(ListedSound, OnlyFilesInsideTheGameFolderAreReadAndEachHeaderIsJudgedFirst) {
    std::ofstream("sounds/tone.wav", std::ios::binary) << WavBytes(2, 11025, {1000, 3000, -200, -400});
    std::ofstream(Base / "outside.wav", std::ios::binary) << WavBytes(1, 8000, {1, 2});
    // Opening a pipe for reading normally waits until someone opens it for writing, which nobody
    // does here. The reader has to recognise it without getting stuck.
    ASSERT_EQ(mkfifo("sounds/pipe.wav", 0600), 0);
    std::filesystem::create_directory("sounds/folder.wav");
    WriteSparseWav("sounds/long.wav", 200 * 1000 * 1000); // 3.5 hours at 8 kHz
    // The samples alone fill the cap, so the 44 bytes of header take the file over it. That is
    // where the 256000044 in the expected message comes from.
    WriteSparseWav("sounds/huge.wav", SoundFileCap.Bytes);
    struct Case {
        const char* DataPath;
        const char* Fault; // "" when it is read
    };
    // Faults are compared by their beginning, so a row can stop before text that differs between
    // runs, such as the path after "outside the game folder: ". In that row the first ".." leads
    // from sounds to game and the second out of it.
    const Case cases[] = {
        {"SOUNDS\\Tone.WAV", ""},
        {"sounds\\..\\..\\outside.wav", "cannot be read (outside the game folder: "},
        {"sounds\\pipe.wav", "cannot be read (a named pipe, not a file)"},
        {"sounds\\folder.wav", "cannot be read (Is a directory)"},
        {"sounds\\long.wav", "cannot be decoded (longer than 120 seconds)"},
        {"sounds\\huge.wav", "cannot be read (it is 256000044 bytes, more than the 256 MB a sound may be)"},
    };
    for (const Case& c : cases) {
        // SIGALRM ends the process by default. The alarm is set anew for each row and cancelled
        // right after the read.
        alarm(20); // a read that waits fails the run instead of holding it
        PcmSound sound;
        std::string fault;
        EXPECT_EQ(ReadListedSound(c.DataPath, sound, fault), *c.Fault == '\0') << c.DataPath << ": " << fault;
        alarm(0);
        // rfind from position 0 tests whether the fault starts with the expected text. An empty
        // one fits any string, so rows that are read are judged by the return value alone.
        EXPECT_EQ(fault.rfind(c.Fault, 0), 0u) << c.DataPath << ": " << fault;
    }
    PcmSound tone;
    std::string fault;
    ASSERT_TRUE(ReadListedSound("sounds\\tone.wav", tone, fault)) << fault;
    EXPECT_EQ(tone.Samples, (std::vector<std::int16_t>{2000, -300}));
}

TEST_F(ListedSound, AFileRefusedByItsHeaderIsNotReadIntoMemory) {
    WriteSparseWav("sounds/long.wav", 200 * 1000 * 1000);
    // Each read in a child of its own, so its peak is its own; against a child that reads a tiny
    // sound, since a sanitizer build's own memory adds the same to both.
    const auto peakKb = [](const char* dataPath, bool wanted) {
        // The child inherits the working directory, so the relative path still leads to the same
        // file. Its exit status carries the result back: 0 if the read went as wanted, 1 if not.
        const pid_t child = fork();
        if (child == 0) {
            PcmSound sound;
            std::string fault;
            // _exit leaves at once, without the exit handlers and buffered output the child copied
            // from the test process.
            _exit(ReadListedSound(dataPath, sound, fault) == wanted ? 0 : 1);
        }
        int status = 0;
        rusage usage{};
        // wait4 reports the usage of this one child. ru_maxrss is in kilobytes on Linux, the unit
        // the comparison below counts in.
        EXPECT_EQ(wait4(child, &status, 0, &usage), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dataPath;
        return usage.ru_maxrss;
    };
    std::ofstream("sounds/tone.wav", std::ios::binary) << WavBytes(1, 8000, {2000, -300});
    const long tiny = peakKb("sounds\\tone.wav", true);
    // The margin is 32 * 1024 KB, or 32 MB, on top of the small read. Loading the 200 MB would go
    // far beyond it.
    EXPECT_LT(peakKb("sounds\\long.wav", false), tiny + 32 * 1024)
        << "kilobytes at the peak, for a 200 MB file";
}

} // namespace
