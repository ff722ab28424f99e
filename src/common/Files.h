// Finding and reading the files that data names. Data files and built-in paths are written on
// Windows: Windows-1251 names, backslash folders, and a case that need not match the disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The UTF-8 path of the file `dataPath` names. `dataPath` is Windows-1251 with '\' or '/'
// between folders. When the exact path does not exist, each missing component is looked up
// case-insensitively in its folder (the first match in name order wins). When nothing matches,
// the converted path is returned as it is, so opening it fails with a name the user recognises.
std::string ResolvePath(std::string_view dataPath);

// A data path split at its last '\\', '/' or ':' (a drive letter): the folder with that
// separator, and the file name after it. Without a separator the folder is empty.
std::string_view FolderPart(std::string_view path);
std::string_view FileNamePart(std::string_view path);

// The most a file of one kind may hold, checked before it is read: a game folder may come from
// anyone, and a file far beyond anything real (a sparse terabyte, a device's endless bytes)
// would otherwise be read whole into memory. Each cap stands well above the largest file of its
// kind a real game needs; docs/DATA-FORMATS.md lists them.
struct FileCap {
    std::uint64_t Bytes;
    const char* Kind; // the kind with its article, as refusals say it: "an image"
};
inline constexpr std::uint64_t Megabyte = 1000 * 1000; // as file managers count
// An uncompressed 32-bit picture of the most pixels a reader takes (4096 x 4096, 64 MiB) with
// room to spare for headers, row padding, an uncompressed PNG's framing and metadata.
inline constexpr FileCap ImageFileCap{96 * Megabyte, "an image"};
// The texture list, object list, map, sound list and save. The maps of the generated
// million-triangle worlds are 150 KB; this holds about a million placements.
inline constexpr FileCap DataListCap{64 * Megabyte, "a data list"};
// One object file: a million-triangle model written with long numbers is about 150 MB.
inline constexpr FileCap ObjectFileCap{256 * Megabyte, "an object file"};
// A sound is decoded as it is read and refused from its header when it runs over two minutes,
// so its size costs time, not memory: two minutes of 192 kHz 32-bit stereo is 184 MB.
inline constexpr FileCap SoundFileCap{256 * Megabyte, "a sound"};
// Files that are no part of a game's data (settings, scripts, the editor's recovery file).
inline constexpr FileCap OtherFileCap{256 * Megabyte, "a file"};

// Why a read failed: the system said no (a missing file, no permission), or the engine refused
// the file (not a regular file, over its cap, outside the game folder).
enum class ReadFailure { None, System, Refused };

// Opens `path` (already resolved, UTF-8) for reading when it is a regular file of at most
// `cap` bytes; a device, a named pipe or a folder is refused without ever being waited on.
// Returns the descriptor (close it) and its size, or -1 with `reason` and `failure` set.
int OpenRegularFile(const std::string& path, const FileCap& cap, std::uint64_t& size, std::string& reason,
                    ReadFailure& failure);
// The refusal of a file that holds `size` bytes, more than `cap` allows:
// "it is 300 MB, more than the 64 MB an image may be".
std::string OverCapReason(std::uint64_t size, const FileCap& cap);

// The whole file at `path` (a path already resolved, UTF-8), opened as OpenRegularFile does; a
// file that grows past `cap` while it is read is refused too. On failure returns false with
// `bytes` empty and `reason` set: the system's explanation ("No such file or directory") or the
// refusal.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& reason,
                   const FileCap& cap = OtherFileCap);
// As above, saying which kind of failure it was (ReadFailure::None on success).
ReadFailure ReadCappedFile(const std::string& path, const FileCap& cap, std::string& bytes,
                           std::string& reason);

// The file `dataPath` names (found as ResolvePath finds it) when, once `..` and symbolic links
// are followed, it lies inside the game folder, which is the working directory. Lists beyond the
// original data formats name their files through this: nothing they name can reach outside the
// folder. Returns true with `path` set to the file to open (its real path when it exists);
// false with `reason` ("outside the game folder: /dev/zero") when it leaves the folder. A path
// whose folders exist inside but whose file does not passes: opening it then fails as a missing
// file does.
bool ResolveInGameFolder(std::string_view dataPath, std::string& path, std::string& reason);

// True when `path` (UTF-8) names an existing regular file.
bool FileExists(const std::string& path);
