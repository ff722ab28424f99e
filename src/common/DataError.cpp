// Formatting of data errors.
#include "common/DataError.h"

#include "common/Cp1251.h"

#include <cstdio>

namespace {
std::string Where(const std::string& file, int line) {
    // A line of 0 or less gives the file name alone; ("a.txt", 12) gives "a.txt:12".
    return line > 0 ? file + ":" + std::to_string(line) : file;
}

// Control bytes would vanish or break the message box's layout; show them as escapes.
std::string Visible(const std::string& raw) {
    // Escaping comes first, on the raw bytes: the escapes are plain ASCII, so the conversion
    // passes them through unchanged.
    return Cp1251ToUtf8(EscapeControlBytes(raw));
}
} // namespace

std::string EscapeControlBytes(const std::string& text) {
    std::string shown;
    // Unsigned, so that bytes from 0x80 up, such as Cyrillic letters, do not turn negative and
    // pass for control bytes.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

std::string EscapedExcerpt(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return EscapeControlBytes(text);
    // The text is longer than maxBytes here, so text[cut] exists. With a limit of 200 and a
    // two-byte character at 199 and 200, cut steps back to 199 and the whole character is dropped.
    std::size_t cut = maxBytes;
    // Back to the start of a UTF-8 character: at most three continuation bytes precede it.
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    // The limit counts raw bytes; escapes may make the result longer.
    return EscapeControlBytes(text.substr(0, cut)) + "\u2026";
}

// The parameters are passed on as copies, not moved, because the message argument reads them too
// and the order in which arguments are evaluated is not fixed.
DataError::DataError(std::string file, int line, std::string found, std::string expected)
    : DataError(file, line, found, expected,
                Where(file, line) + ": expected " + expected + ", found " + Quote(found)) {}

DataError::DataError(std::string file, int line, std::string found, std::string expected, std::string message)
    : std::runtime_error(message), FileName(std::move(file)), LineNumber(line), FoundText(std::move(found)),
      ExpectedText(std::move(expected)) {}

DataError DataError::AtEnd(std::string file, int line, std::string expected) {
    // Built before the moves below, which may empty `file` and `expected`.
    std::string message = Where(file, line) + ": expected " + expected + ", found the end of the file";
    return DataError(std::move(file), line, "", std::move(expected), std::move(message));
}

DataError DataError::Stated(std::string file, int line, std::string found, std::string expected,
                            const std::string& statement) {
    std::string message = Where(file, line) + ": " + statement;
    return DataError(std::move(file), line, std::move(found), std::move(expected), std::move(message));
}

std::string DataError::Quote(const std::string& raw) {
    return "\"" + Visible(raw) + "\"";
}

DataError DataError::Unreadable(std::string file, std::string reason) {
    std::string message = file + ": cannot be read (" + reason + ")";
    return DataError(std::move(file), 0, "", "a readable file", std::move(message));
}
