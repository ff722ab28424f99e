// The text layer under every data-file reader: lines, tokens and numbers, with errors that name
// the file and the line.
//
// Data files are 8-bit (Windows-1251) text. A line ends at LF or CR LF; a CR not followed by LF
// belongs to the line. Counts and names take a whole line; other values are tokens, each
// followed by exactly one space (see NextToken). Numbers accept '.' and ',' alike as the decimal
// separator, whatever the locale, so a file written on one machine reads on any other.
#pragma once

#include "common/DataError.h"
#include "common/Files.h"

#include <cstdint>
#include <string>
#include <string_view>

// Cuts the next token off `line`: the text before the first space. The token and that one space
// are removed. A line without a space yields "" and stays as it is, so two spaces in a row, a
// leading space or a missing final space all produce an empty token, which is no number.
std::string NextToken(std::string& line);
std::string_view NextToken(std::string_view& line);

// The line of `text` that starts at `from`: its own bytes are [from, TextEnd), its end (LF, CR LF,
// or nothing for a last line without one) is [TextEnd, Next), and the next line starts at Next.
// A CR not followed by LF belongs to the line. Every reader and every writer that keeps a file's
// lines asks here, so they all agree on where a line ends.
struct LineSpan {
    std::size_t TextEnd, Next;
};
LineSpan FindLineEnd(std::string_view text, std::size_t from);

// Whole-text conversions; false (value untouched) unless all of `text` is the number.
// Integer: optional sign, decimal digits, in the signed 32-bit range ("+3", "-0" and "007" are
// fine; "1e5", "0x10", " 1", "1 " are not).
bool ParseInteger(std::string_view text, std::int32_t& value);
// Float: optional sign, digits with an optional fraction after '.' or ',' (".5" and "5." are
// fine), optional exponent (e or E, optional sign, digits). No spaces, hex, inf or nan; a value
// too large for a float is refused; one too small for it becomes 0 or a denormal.
bool ParseFloat(std::string_view text, float& value);

// What a token should have been, with its 1-based position on the line and its meaning, as an
// error names it: "a number (token 4: offset x)", where an editor shows the fault.
std::string TokenExpected(std::string_view kind, int token, const std::string& meaning);

// How many entries to reserve for a count read from a file: a count far beyond the lines present
// fails at the first missing line, so no more than a real file could hold before that.
std::size_t ReserveFor(std::int32_t count);

// Names the player types (settings keys, key names) match in any case; ASCII only, as they are.
std::string AsciiLower(std::string_view text);
// `text` without the spaces and tabs round it.
std::string TrimBlanks(std::string_view text);

// A data file read into memory and handed out line by line.
class DataFile {
  public:
    // Reads the file that `dataPath` names (Windows-1251, '\' folders; see ResolvePath), a
    // regular file within `cap`. Throws DataError when it cannot be read or is refused.
    static DataFile Open(std::string_view dataPath, const FileCap& cap = DataListCap);
    // Text already in memory; `fileName` is what errors call it.
    DataFile(std::string text, std::string fileName);

    // The next line without its end. Past the last line: "" (and PastEnd() turns true).
    std::string ReadLine();
    // 1-based number of the line last read (counting on past the end); 0 before the first.
    int LineNumber() const { return Line; }
    bool PastEnd() const { return Beyond; }
    // UTF-8, forward slashes.
    const std::string& FileName() const { return Name; }

    // Throws the DataError for the line last read: `found` there where `expected` belonged.
    // Past the end of the file it says that the file ended instead.
    [[noreturn]] void Fail(std::string_view found, std::string_view expected) const;

    // Conversions of a token or line of the line last read; DataError on failure.
    std::int32_t ToInteger(std::string_view text) const; // expected "a whole number"
    float ToFloat(std::string_view text) const;          // expected "a number"

    // Reads a count line: a whole number, 0 or more. `what` names it in the error, as in
    // "expected a quad count (a whole number, 0 or more)".
    std::int32_t ReadCount(const char* what);

  private:
    std::string Text;
    std::string Name;
    size_t Position = 0;
    int Line = 0;
    bool Beyond = false;
};
