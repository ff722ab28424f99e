// Text handed to inih's ini_parse_stream a whole line at a time. inih reads into a fixed buffer
// and counts every buffer-full as a line, so a long line would be cut in two, its tail parsed as a
// line of its own and every line number after it off by one; and it stops at a NUL byte, so the
// rest of such a line would vanish unseen. This reader gives inih an empty line in place of
// either and tells its owner, so inih's line numbers are the file's own and nothing is dropped
// without a word.
//
// inih (as Debian builds it) takes an indented line after a key as more of that key's value, so
// an indented `invert_y = true` under `sensitivity = 2` would turn both into one bad value. Our
// files know no continued values: the reader hands each line over without its leading blanks,
// and an indented line is the same line unindented.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class IniTextReader {
  public:
    // `refused(line, text, expected)` hears of each line given to inih as empty: its number, its
    // text (cut to a length fit for a message) and what the line should have been.
    using RefusedLine = std::function<void(int line, const std::string& text, const std::string& expected)>;

    IniTextReader(const std::string& text, RefusedLine refused);

    // The ini_reader: pass this function and the reader itself to ini_parse_stream.
    static char* Read(char* buffer, int size, void* reader);

    // The number of the line handed out last; 0 before the first.
    int Line() const { return LineNumber; }
    // The number of the last line handed out that opens a section ("[name]"); 0 before any.
    int SectionLine() const { return SectionLineNumber; }

  private:
    const std::string& Text;
    RefusedLine Refused;
    std::size_t Offset = 0;
    int LineNumber = 0;
    int SectionLineNumber = 0;
};
