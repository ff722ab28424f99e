// What an import writes into a game folder: files it adds, never put over another, the two lists
// rewritten with one entry more, and, when a later write fails, everything it wrote taken back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Whole files, rewritten through a temporary beside them, so a list is never left half written,
// even when two imports into one game folder run at once. ImportError on failure.
void WriteWhole(const std::filesystem::path& path, const std::string& bytes);
std::string ReadWhole(const std::filesystem::path& path);
// A file the game folder did not have: never put over one that appeared meanwhile.
void WriteNew(const std::filesystem::path& path, const std::string& bytes);
// `folder` and its parents; `shown` names it in the error.
void MakeFolder(const std::filesystem::path& folder, const std::string& shown);

// A list file: a count line, `count` entry lines, then anything (notes). The entry goes after the
// last entry and the count grows by one; the file's line ends are kept.
std::string WithEntryAdded(const std::string& text, int count, const std::string& entry);

// What already holds the name of a file the import would write.
enum class Holder { Nothing, SameBytes, Other };
Holder WhatHolds(const std::filesystem::path& path, const std::string& bytes);

// The files one import has written so far. When a later write fails (a full disk, a file-size
// limit), they are taken back in reverse order, so an import adds its files and entries whole or
// not at all. A list another program changed since this import wrote it is left as it is.
class WrittenFiles {
  public:
    void Created(const std::filesystem::path& path) { Steps.push_back({path, false, {}, {}}); }
    void Replaced(const std::filesystem::path& path, bool existed, std::string before, std::string after) {
        Steps.push_back({path, existed, std::move(before), std::move(after)});
    }
    // What could not be taken back, "" when everything was.
    std::string TakeBack();

  private:
    struct Step {
        std::filesystem::path Path;
        bool Existed; // a list that was there: put its old text back; otherwise remove the file
        std::string Before, After;
    };
    std::vector<Step> Steps;
};
