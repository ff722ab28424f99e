// A generated game folder for one test process, removed when the process ends, and what the
// tests of the tools that write folders need around it.
#pragma once

#include <filesystem>
#include <map>
#include <string>

// Writes a fresh demo world into the temporary folder as `name`-<process id> and returns its
// path. Each test runs in a process of its own, possibly beside another, hence the id.
std::string GenerateLitTestWorld(const char* name);
// The same without the light list and the lightmaps baked from it: a folder the engine draws
// full-bright, as the tests written for the world before it had light expect.
std::string GenerateTestWorld(const char* name);

// Everything under `root` (or `root` itself when it is a file): relative path to the file's bytes,
// or to "<folder>" for a folder, so two snapshots differ when anything was written, added or
// removed, empty folders included.
std::map<std::string, std::string> FolderSnapshot(const std::string& root);

// Runs `command` through the shell with its standard output and error caught; the exit status,
// or -1 when it did not exit.
int RunCaught(const std::string& command, std::string& out, std::string& err);

// A file's bytes ("" when it cannot be read), and a file written with exactly `text`.
std::string ReadAll(const std::filesystem::path& p);
void WriteAll(const std::filesystem::path& p, const std::string& text);

// `text` in single quotes for the shell.
std::string ShellQuote(const std::string& text);
