// A text file that grows while a program runs (a recording, a frame trace): whatever happens to
// a write, the file ends with a whole line.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// Each piece of text goes to the file in one write() and counts only once all of it is there.
// A write that fails part-way (a file-size limit, a full disk) is cut back to where the last
// whole piece ended, so a reader never finds half a line, and nothing more is written after it:
// a later write that happened to fit would leave a hole in the middle of the file. A pipe or a
// device cannot be cut back; it only stops.
class LineFile {
  public:
    LineFile() = default;
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;
    ~LineFile();

    // Creates `path` or empties it. False with the system's error number when it cannot.
    bool Open(const std::string& path, int& error);
    bool IsOpen() const { return Fd >= 0; }
    // `text` is whole lines, each ending with '\n'. False when it could not be written, now or at
    // an earlier write; Error() then says why.
    bool Write(std::string_view text);
    // Closes the file; false when the close failed or a write had failed before.
    bool Close();
    // The error number of the first failure, 0 while everything written is in the file.
    int Error() const { return FirstError; }

  private:
    int Fd = -1;
    off_t Kept = 0; // where the last whole piece ends
    int FirstError = 0;
};
