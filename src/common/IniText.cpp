// Whole lines for inih.
#include "common/IniText.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {
// A refused line in a message: enough to find it in the file.
constexpr std::size_t ShownLength = 40;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The blanks inih itself skips at the start of a line (isspace in the C locale), but the line
// feed, which ends the line.
bool IsLeadingBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

IniTextReader::IniTextReader(const std::string& text, RefusedLine refused)
    : Text(text), Refused(std::move(refused)) {}

char* IniTextReader::Read(char* buffer, int size, void* reader) {
    auto& in = *static_cast<IniTextReader*>(reader);
    if (in.Offset >= in.Text.size() || size < 2) return nullptr;
    const std::size_t newline = in.Text.find('\n', in.Offset);
    const std::size_t end = newline == std::string::npos ? in.Text.size() : newline + 1;
    ++in.LineNumber;
    std::size_t start = in.Offset;
    in.Offset = end;
    // The line's own bytes, without its line feed and without the blanks before its text, which
    // inih would otherwise read as the continuation of the key above.
    const std::size_t stop = newline == std::string::npos ? end : newline;
    // A byte-order mark that some editors write goes first; inih would skip it as well.
    if (in.LineNumber == 1 && in.Text.compare(0, ByteOrderMark.size(), ByteOrderMark) == 0)
        start += ByteOrderMark.size();
    while (start < stop && IsLeadingBlank(in.Text[start]))
        ++start;
    const char* line = in.Text.data() + start;
    const std::size_t bytes = stop - start;
    const std::size_t length = end - start;
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    std::string expected;
    if (length > room)
        expected = "a line of at most " + std::to_string(room - 1) + " bytes";
    else if (std::memchr(line, '\0', bytes))
        expected = "text without NUL bytes";
    if (!expected.empty()) {
        std::string shown(line, std::min(bytes, ShownLength));
        if (bytes > ShownLength) shown += "...";
        if (in.Refused) in.Refused(in.LineNumber, shown, expected);
        buffer[0] = '\n';
        buffer[1] = '\0';
        return buffer;
    }
    if (bytes > 0 && line[0] == '[') in.SectionLineNumber = in.LineNumber;
    std::memcpy(buffer, line, length);
    buffer[length] = '\0';
    return buffer;
}
