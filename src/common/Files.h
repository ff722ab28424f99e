// Finding and reading the files that data names. Data files and built-in paths are written on
// Windows: Windows-1251 names, backslash folders, and a case that need not match the disk.
#pragma once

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

// The whole file at `path` (a path already resolved, UTF-8). On failure returns false and sets
// `reason` to the system's explanation ("No such file or directory").
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& reason);

// True when `path` (UTF-8) names an existing regular file.
bool FileExists(const std::string& path);
