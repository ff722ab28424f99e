// The generator's list of what it wrote: one line per file with the SHA-256 of its bytes, in the
// form `sha256sum -c` checks, so a script can tell a generated folder nobody touched from one a
// person changed before it writes a new one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// SHA-256 of a file's bytes as 64 lower-case hex digits; false with `error` naming the file when
// it cannot be read.
bool FileSha256(const std::filesystem::path& file, std::string& hex, std::string& error);

// "HASH  PATH\n" for each of `files`, PATH relative to `root` with '/' between folders, sorted
// by path bytes, each file once. False with `error` naming a file that cannot be read.
bool ManifestText(const std::filesystem::path& root, const std::vector<std::filesystem::path>& files,
                  std::string& text, std::string& error);
