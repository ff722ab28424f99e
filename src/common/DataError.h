// The one error every data-file reader raises: which file, which line, what was found there and
// what should have been. Start-up, scene loading and the checker catch it and show what().
#pragma once

#include <stdexcept>
#include <string>

// Text from a file or a command line as a message quotes it: control bytes (a stray CR, a tab, an
// escape sequence) written as \xNN, so the message stays one visible line. Bytes are kept as they
// are otherwise.
std::string EscapeControlBytes(const std::string& text);
// The same for a line that may be as long as a hostile file makes it: at most `maxBytes` of it
// (never cutting a UTF-8 character), then "…" when anything was left out.
std::string EscapedExcerpt(const std::string& text, std::size_t maxBytes = 200);

class DataError : public std::runtime_error {
  public:
    // what(): `<file>:<line>: expected <expected>, found "<found>"`. `found` is the raw data text
    // (Windows-1251); what() carries it as UTF-8 with control bytes written as \xNN so a stray CR
    // or tab is visible. Line 0 leaves the line number out (the file as a whole is at fault).
    DataError(std::string file, int line, std::string found, std::string expected);

    // A reader that ran out of lines: `<file>:<line>: expected <expected>, found the end of the file`.
    static DataError AtEnd(std::string file, int line, std::string expected);
    // The file itself cannot be read: `<file>: cannot be read (<reason>)`.
    static DataError Unreadable(std::string file, std::string reason);
    // A fault that "expected ..., found ..." says badly: `<file>:<line>: <statement>`, where the
    // statement quotes the found text itself (see Quote). Found and Expected still describe it.
    static DataError Stated(std::string file, int line, std::string found, std::string expected,
                            const std::string& statement);
    // Raw data text as every message quotes it: in double quotes, UTF-8, control bytes as \xNN.
    static std::string Quote(const std::string& raw);

    const std::string& File() const { return FileName; }
    int Line() const { return LineNumber; }
    const std::string& Found() const { return FoundText; }
    const std::string& Expected() const { return ExpectedText; }

  private:
    DataError(std::string file, int line, std::string found, std::string expected, std::string message);

    std::string FileName;     // UTF-8, forward slashes: as a user finds it on disk
    int LineNumber = 0;       // 1-based; 0 for the whole file
    std::string FoundText;    // raw, as the file holds it
    std::string ExpectedText; // "a whole number", "a number", ...
};
