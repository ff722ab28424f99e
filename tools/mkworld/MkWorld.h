// Writes the complete demo game folder: texture list and images, menu pictures, cursor, sky
// faces, object list, object files, map, and (for the demo level) the sound list and its sounds,
// and the light list with the lightmaps baked from it. Same input, same bytes.
#pragma once

#include "common/GameFolder.h"
#include "mkworld/Level.h"

#include <cstddef>
#include <string>

// Changes whenever the generator's output changes; written to VersionStampFile so scripts can
// tell whether a game folder is out of date.
constexpr const char* MkWorldVersion = "drask-mkworld 4";
constexpr const char* VersionStampFile = ".drask-mkworld";
// Beside the stamp: every other file written, with its SHA-256, as `sha256sum -c` reads it
// (Manifest.h). A script that finds every listed file unchanged and nothing added knows the
// folder holds nothing of a person's.
constexpr const char* ManifestFile = ".drask-mkworld-manifest";

// Side of the sky face pictures, in pixels.
constexpr int SkyFaceSize = 512;

// A built-in game-folder path as the file lies on disk: '/' folders, no leading "./".
std::string OnDiskPath(const char* builtIn);

// Menu picture paths under the game folder, UTF-8 on disk, in the start-up order; the optional
// Options button last, as start-up loads it.
struct MenuPicture {
    std::string Path;
    const char* Label; // empty for the background
};
extern const MenuPicture MenuPictures[7];
extern const std::string CursorPath;
extern const std::string SplashPath;

// Text of the data files, as written.
std::string TextureListText(const DemoLevel& level); // CR LF line ends
std::string ObjectListText(const DemoLevel& level);
std::string ObjectFileText(const LevelModel& model);
std::string MapText(const DemoLevel& level);

// A number as the data files spell it: shortest form, '.' as decimal separator.
std::string FormatNumber(float v);

// Writes into `outDir` only when it does not exist yet or is an empty folder, so nothing a person
// keeps there is ever overwritten; otherwise false with `error` naming the folder, and nothing
// is written. False with `error` naming the file when something cannot be written. With
// `largeTriangles` above 0 the level is BuildLargeLevel's field of at least that many triangles
// (with `scattered`, BuildScatteredLevel's) instead of the demo arena; everything else is the
// same, except that a field has no sounds and no light list, so it is drawn full-bright. The demo
// level is baked as `drask-light` bakes by default; a bake that fails fails the whole with its
// message. `filesWritten`, when given, receives how many files the folder holds afterwards.
bool GenerateWorld(const std::string& outDir, std::string& error, std::size_t largeTriangles = 0,
                   bool scattered = false, std::size_t* filesWritten = nullptr);
