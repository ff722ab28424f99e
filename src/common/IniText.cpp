// Whole lines for inih.
#include "common/IniText.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// A refused line in a message: enough to find it in the file.
constexpr std::size_t ShownLength = 40;
} // namespace

IniTextReader::IniTextReader(const std::string& text, RefusedLine refused)
    : Text(text), Refused(std::move(refused)) {}

char* IniTextReader::Read(char* buffer, int size, void* reader) {
    auto& in = *static_cast<IniTextReader*>(reader);
    if (in.Offset >= in.Text.size() || size < 2) return nullptr;
    const std::size_t newline = in.Text.find('\n', in.Offset);
    const std::size_t end = newline == std::string::npos ? in.Text.size() : newline + 1;
    const std::size_t length = end - in.Offset;
    ++in.LineNumber;
    const char* line = in.Text.data() + in.Offset;
    in.Offset = end;
    // The line's own bytes, without its line feed.
    const std::size_t bytes = length - (newline == std::string::npos ? 0 : 1);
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
    std::memcpy(buffer, line, length);
    buffer[length] = '\0';
    return buffer;
}
