// The sound list: which files the game's events, the footsteps by surface and the placed
// emitters play. Pure text reading (no device), so the checker and the fuzzer use it as the
// engine does. Sounds decorate a scene and never stop it: a wrong line is a warning naming the
// file, the line and the fault, the line is skipped and the rest is read.
#pragma once

#include "common/DataText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One file of a set: the data path (Windows-1251, '\' folders) already joined to the list's
// folder, and the list line that named it, for messages.
struct SoundFileRef {
    std::string Path;
    int Line = 0;
};

// Several files for one sound; each time one is picked at random, never the same twice in a row.
struct SoundSet {
    std::vector<SoundFileRef> Files;
};

// The sounds of one-off events, each a section of the list named as here.
enum class SoundEvent : std::uint8_t { Jump, Land, MenuClick, Count };
inline constexpr std::size_t SoundEventCount = static_cast<std::size_t>(SoundEvent::Count);
inline constexpr const char* SoundEventNames[SoundEventCount] = {"jump", "land", "menu_click"};

// Footsteps on the texture `Texture` (a name from the texture list, compared as
// SurfaceMatches says).
struct SurfaceSteps {
    std::string Texture;
    int Line = 0; // of the section header
    SoundSet Steps;
};

// A looping sound placed in the world: full volume near it, fading to silence at `Radius`.
struct EmitterRecord {
    float X = 0, Y = 0, Z = 0;
    float Radius = 0; // world units, above 0
    float Volume = 1; // 0 to 1
    SoundFileRef File;
};

// More emitters than this are refused: each plays on a source of its own all the time.
inline constexpr std::size_t MaxEmitters = 64;
// More files in one set than this are refused, which bounds what a list can make the engine
// decode.
inline constexpr std::size_t MaxFilesPerSet = 32;

struct SoundListData {
    std::array<SoundSet, SoundEventCount> Events;
    SoundSet Footsteps; // on any texture without a set of its own
    std::vector<SurfaceSteps> Surfaces;
    std::vector<EmitterRecord> Emitters;
    // One line each: "file:line: expected ..., found "..."; line skipped".
    std::vector<std::string> Warnings;
};

// Reads the list. `folder` (Windows-1251, ending in a separator or empty) is put before every
// file name. Never throws on bad lines: each becomes a warning and is skipped.
SoundListData ParseSoundList(DataFile& list, std::string_view folder);

// The game folder's own list (`SoundListBase`), read as above into `list`; `listName` is the name
// reports give the file. False when there is no such file (the game is silent); throws DataError
// when there is one that cannot be read, a folder in its place for instance.
bool ReadGameSoundList(SoundListData& list, std::string& listName);

// Whether a footstep section's texture name means the texture the texture list names with
// `listedName`: the file names without folders, compared byte for byte, as the engine compares
// texture names.
bool SurfaceMatches(std::string_view sectionTexture, std::string_view listedName);

// Faults found beyond the list's own lines, in the words the engine warns with and the checker
// reports, each saying what becomes of the sound:
// "<list>: cannot be read (<reason>); no sounds"
std::string SoundListFault(const DataError& unreadable);
// "<list>:<line>: sound "<path>" <fault>; it stays silent", `fault` as ReadSoundFile gives it.
std::string SoundFileFault(const std::string& listName, const SoundFileRef& file, const std::string& fault);
// "<list>:<line>: footsteps for "<texture>", which the texture list does not name; section skipped"
std::string UnknownSurfaceFault(const std::string& listName, const SurfaceSteps& surface);
