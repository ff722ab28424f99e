// Game folders made to hurt: names that lead out of the folder, devices, named pipes, folders
// where files belong, and files far larger than their kind. The engine starts on each, says what
// it refused with the file and the line, goes on where a fault of that file lets it, and neither
// waits nor grows on what it refused.
#include "GameRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t Megabyte = 1000 * 1000; // as the refusals count

struct HostileRun {
    int Status = -1; // -1 when it had to be killed
    long PeakKb = 0; // the engine's largest resident size
    std::string Stderr;
    bool GameStarted = false;
};

// The engine on `world` through New game, killed if it is not done in time: a read that waits
// fails the test instead of holding it.
HostileRun RunOn(const std::string& world) {
    const std::string script = TempFile("hostile-script.txt"), trace = TempFile("hostile-trace.csv"),
                      out = TempFile("hostile-out.txt"), err = TempFile("hostile-err.txt");
    std::ofstream(script) << NewGameScript();
    std::remove(trace.c_str());
    const pid_t pid =
        Start({DRASK_BINARY, "--data", world, "--no-dialogs", "--fixed-frame-time", "16", "--frames", "12",
               "--script", script, "--trace", trace, "--sound-capture", TempFile("hostile-capture.wav")},
              {"XDG_CONFIG_HOME=" + ConfigHomeFolder(), "XDG_DATA_HOME=" + DataHomeFolder()}, out, err);
    HostileRun run;
    if (pid < 0) {
        ADD_FAILURE() << "cannot start the engine";
        return run;
    }
    int status = 0;
    rusage usage{};
    if (!WaitUntil(
            "the engine to end", [&] { return wait4(pid, &status, WNOHANG, &usage) != 0; },
            std::chrono::seconds(30), [&] { return ReadText(err); })) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    } else {
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    run.PeakKb = usage.ru_maxrss;
    run.Stderr = ReadText(err);
    for (const TraceRow& row : ReadTrace(trace))
        run.GameStarted = run.GameStarted || !row.InMenu;
    return run;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

void AddSound(const fs::path& saves, const std::string& line) {
    std::ofstream(saves / "Sounds.drasksnd", std::ios::app | std::ios::binary) << "[jump]\r\n"
                                                                               << line << "\r\n";
}

// A WAV header for `bytes` of 16-bit mono samples at 8 kHz on a sparse file of that length.
void SparseWav(const fs::path& file, std::uint32_t bytes) {
    static const char header[] = "RIFF....WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0"
                                 "data....";
    std::string h(header, sizeof header - 1);
    const auto put = [&h](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
    };
    put(4, 36 + bytes);
    put(40, bytes);
    std::ofstream(file, std::ios::binary) << h;
    fs::resize_file(file, 44 + bytes);
}

TEST(HostileFolderE2E, EachRefusalNamesItsFileAndLineAtOnceAndTheStartGoesOnWhereItMay) {
    // The line the test lists add: the demo world's list has 24 lines, all kept.
    const std::string soundLine = "Sys/Saves/Sounds.drasksnd:26: sound ";
    struct Case {
        const char* Name;
        std::function<void(const fs::path& saves)> Plant;
        std::string Said; // once on standard error
        int Status;
        bool GameStarts;
    };
    const Case cases[] = {
        {"sound led out of the folder to a device",
         [](const fs::path& s) { AddSound(s, "..\\..\\..\\..\\..\\..\\..\\..\\..\\dev\\zero"); },
         soundLine + "\"Sys\\Saves\\..\\..\\..\\..\\..\\..\\..\\..\\..\\dev\\zero\" cannot be read (outside "
                     "the game folder: /dev/zero); it stays silent",
         0, true},
        {"sound a named pipe",
         [](const fs::path& s) {
             ASSERT_EQ(mkfifo((s / "sounds" / "pipe.wav").c_str(), 0600), 0);
             AddSound(s, "sounds\\pipe.wav");
         },
         soundLine + "\"Sys\\Saves\\sounds\\pipe.wav\" cannot be read (a named pipe, not a file)", 0, true},
        {"sound a folder",
         [](const fs::path& s) {
             fs::create_directory(s / "sounds" / "folder.wav");
             AddSound(s, "sounds\\folder.wav");
         },
         soundLine + "\"Sys\\Saves\\sounds\\folder.wav\" cannot be read (Is a directory)", 0, true},
        {"sound of 200 MB refused by its header",
         [](const fs::path& s) {
             SparseWav(s / "sounds" / "long.wav", 200 * 1000 * 1000);
             AddSound(s, "sounds\\long.wav");
         },
         soundLine + "\"Sys\\Saves\\sounds\\long.wav\" cannot be decoded (longer than 120 seconds)", 0, true},
        {"sound over its cap",
         [](const fs::path& s) {
             SparseWav(s / "sounds" / "huge.wav", 300 * 1000 * 1000);
             AddSound(s, "sounds\\huge.wav");
         },
         soundLine + "\"Sys\\Saves\\sounds\\huge.wav\" cannot be read (it is 300 MB, more than the 256 MB a "
                     "sound may be)",
         0, true},
        {"image a device",
         [](const fs::path& s) {
             fs::remove(s / "textures" / "planks.png");
             fs::create_symlink("/dev/zero", s / "textures" / "planks.png");
         },
         "Couldn't load PNG - \"Sys\\Saves\\textures\\planks.png\": a device, not a file", 0, true},
        {"image over its cap",
         [](const fs::path& s) { fs::resize_file(s / "textures" / "metal.tga", 500 * Megabyte); },
         "Couldn't load - \"Sys\\Saves\\textures\\metal.tga\": it is 500 MB, more than the 96 MB an image "
         "may be",
         0, true},
        // A scene that cannot be read leaves the menu up, as any fault of the map does.
        {"map over its cap", [](const fs::path& s) { fs::resize_file(s / "Map1.draskmap", 2000 * Megabyte); },
         "Sys/Saves/Map1.draskmap: cannot be read (it is 2000 MB, more than the 64 MB a data list may be)", 0,
         false},
        // Without its texture list the game cannot start.
        {"texture list a device",
         [](const fs::path& s) {
             fs::remove(s / "textures.drasktex");
             fs::create_symlink("/dev/zero", s / "textures.drasktex");
         },
         "Sys/Saves/textures.drasktex: cannot be read (a device, not a file)", 1, false},
    };
    const HostileRun clean = RunOn(CopyOfDemoWorld("hostile-clean"));
    ASSERT_EQ(clean.Status, 0) << clean.Stderr;
    ASSERT_TRUE(clean.GameStarted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string world = CopyOfDemoWorld("hostile");
        c.Plant(fs::path(world) / "Sys" / "Saves");
        const HostileRun run = RunOn(world);
        EXPECT_EQ(run.Status, c.Status) << run.Stderr;
        EXPECT_EQ(Count(run.Stderr, c.Said), 1u) << run.Stderr;
        EXPECT_EQ(run.GameStarted, c.GameStarts) << run.Stderr;
        EXPECT_EQ(run.Stderr.find("The game folder was taken to be"), std::string::npos)
            << "the folder was found; its file was refused: " << run.Stderr;
#ifndef DRASK_SANITIZED // the sanitizers' own memory says nothing of the engine's
        // Nothing of the refused file is held: the peak stays near a clean run's, far below the file.
        EXPECT_LT(run.PeakKb, clean.PeakKb + 32 * 1024) << "kilobytes; a clean run peaks at " << clean.PeakKb;
#endif
    }
}

} // namespace
