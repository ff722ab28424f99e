// Lines, tokens and locale-free number conversion for the data-file readers.
#include "common/DataText.h"

#include "common/Files.h"

#include <charconv>
#include <cmath>

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Checks the grammar that from_chars is too lenient for (it takes inf, nan and no leading '+')
// and returns the text with the sign '+' dropped and ',' made '.', ready for from_chars.
bool NormalisedFloat(std::string_view text, std::string& out) {
    // One pass from left to right: sign, whole part, fraction, exponent. Each part copies what it
    // accepts to `out`, so "+1,5e3" becomes "1.5e3". After a false return `out` may hold a partial
    // copy.
    size_t i = 0;
    out.clear();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') out += '-';
        ++i;
    }
    // Counts digits on both sides of the separator together, so ".5" and "5." pass while "." and
    // "-" fail.
    size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits)
        out += text[i];
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        out += '.';
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits)
            out += text[i];
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        out += 'e';
        ++i;
        // A '+' may stay here: from_chars refuses it only at the front of the number.
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
        size_t exponentDigits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits)
            out += text[i];
        if (exponentDigits == 0) return false;
    }
    // Anything left over, such as a trailing space or a second separator, makes the text no
    // number.
    return i == text.size();
}
} // namespace

std::string_view NextToken(std::string_view& line) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return {};
    // A view into the caller's text, valid only as long as that text is.
    const std::string_view token = line.substr(0, space);
    line.remove_prefix(space + 1);
    return token;
}

std::string NextToken(std::string& line) {
    // The last token needs its space too: "1 2 " yields "1" and "2", but "1 2" yields "1" and then
    // "", with "2" left in `line`.
    const size_t space = line.find(' ');
    if (space == std::string::npos) return {};
    std::string token = line.substr(0, space);
    line.erase(0, space + 1);
    return token;
}

bool ParseInteger(std::string_view text, std::int32_t& value) {
    // from_chars takes a '-' but no '+', and the sign must be followed by digits only.
    std::string_view body = text;
    // Only one sign is taken off, so "+-5" leaves "-5" and fails the digit check below.
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
    if (body.empty()) return false;
    for (char c : body)
        if (!IsDigit(c)) return false;
    // The minus stays on for from_chars, since -2147483648 fits while its digits alone would not.
    const std::string_view number = text[0] == '+' ? body : text;
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed, 10);
    // Digits alone can still be out of range: "2147483648" ends here with an error, and `value`
    // keeps what it had.
    if (error != std::errc() || end != number.data() + number.size()) return false;
    value = parsed;
    return true;
}

bool ParseFloat(std::string_view text, float& value) {
    std::string normal;
    if (!NormalisedFloat(text, normal)) return false;
    // Read wide, then narrowed to the float the geometry stores, as the engine always has.
    double wide = 0;
    const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), wide);
    if (error != std::errc() || end != normal.data() + normal.size()) return false;
    const float narrow = static_cast<float>(wide);
    // A number can fit a double and not a float: 1e39 passes from_chars and is caught here, while
    // 1e400 already failed there.
    if (std::isinf(narrow)) return false;
    value = narrow;
    return true;
}

LineSpan FindLineEnd(std::string_view text, std::size_t from) {
    // For "ab\r\ncd" from 0, the LF is at 3, so the result is {2, 4}; from 4 there is no LF and
    // both ends are 6, the text's size. Testing lf > from keeps the look at the preceding byte
    // inside this line.
    const std::size_t lf = text.find('\n', from);
    if (lf == std::string_view::npos) return {text.size(), text.size()};
    // CR LF; a lone CR stays in the line
    const std::size_t end = lf > from && text[lf - 1] == '\r' ? lf - 1 : lf;
    return {end, lf + 1};
}

DataFile DataFile::Open(std::string_view dataPath, const FileCap& cap) {
    const std::string path = ResolvePath(dataPath);
    std::string bytes, reason;
    // Errors carry the resolved path, the one that was actually tried, and so does the DataFile
    // made below.
    if (!ReadFileBytes(path, bytes, reason, cap)) throw DataError::Unreadable(path, reason);
    return DataFile(std::move(bytes), path);
}

DataFile::DataFile(std::string text, std::string fileName)
    : Text(std::move(text)), Name(std::move(fileName)) {}

std::string DataFile::ReadLine() {
    // Counted before the end is checked, so a failed read has the number of the line that was
    // wanted.
    ++Line;
    // A final line end opens no further empty line: after "a\n" the position equals the size and
    // the next read is past the end. An empty line within the file also returns "", so only
    // `Beyond` tells the two apart.
    if (Position >= Text.size()) {
        Beyond = true;
        return {};
    }
    const LineSpan span = FindLineEnd(Text, Position);
    std::string line = Text.substr(Position, span.TextEnd - Position);
    Position = span.Next;
    return line;
}

void DataFile::Fail(std::string_view found, std::string_view expected) const {
    // Past the end `found` is ignored, so callers can pass on the "" that ReadLine gave without
    // checking PastEnd first.
    if (Beyond) throw DataError::AtEnd(Name, Line, std::string(expected));
    throw DataError(Name, Line, std::string(found), std::string(expected));
}

std::int32_t DataFile::ToInteger(std::string_view text) const {
    std::int32_t value = 0;
    // Fail always throws, so the return below is reached only with a parsed value.
    if (!ParseInteger(text, value)) Fail(text, "a whole number");
    return value;
}

float DataFile::ToFloat(std::string_view text) const {
    float value = 0;
    if (!ParseFloat(text, value)) Fail(text, "a number");
    return value;
}

std::string TokenExpected(std::string_view kind, int token, const std::string& meaning) {
    return std::string(kind) + " (token " + std::to_string(token) + ": " + meaning + ")";
}

std::size_t ReserveFor(std::int32_t count) {
    constexpr std::int32_t MaxReserve = 1 << 16;
    // At most 65536 entries, whatever the file claims. `count` must not be negative, as the cast
    // would make it huge; ReadCount refuses such counts.
    return static_cast<std::size_t>(count < MaxReserve ? count : MaxReserve);
}

std::int32_t DataFile::ReadCount(const char* what) {
    // The whole line must be the number, so "12 " fails. Past the end the line is "", which
    // ParseInteger refuses, and Fail then reports the end of the file.
    const std::string line = ReadLine();
    std::int32_t count = 0;
    if (!ParseInteger(line, count) || count < 0)
        Fail(line, std::string(what) + " (a whole number, 0 or more)");
    return count;
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Text that is empty or all blanks leaves here; below, a last non-blank is certain to exist.
    // For "\t ab " first is 2 and last is 3, giving a length of 2.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}
