// Settings write-back: each line is classified the way the reader will read it, so an edit lands on
// the line that counts and nothing else moves.
#include "SettingsWrite.h"

#include "common/AtomicFile.h"
#include "common/DataError.h"
#include "common/DataText.h"
#include "common/Files.h"
#include "common/UserFolders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// The reader gives inih lines of at most this many bytes after their indentation; a longer one
// is ignored (common/IniText.h), so it holds no key to edit.
constexpr std::size_t LongestLine = 198;

// isspace in the C locale, as inih trims.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// inih's search for `stops`: it also ends at a ';' that follows a blank, an inline comment.
std::size_t FindStopOrComment(std::string_view line, std::size_t from, std::string_view stops) {
    bool afterBlank = false;
    for (std::size_t i = from; i < line.size(); ++i) {
        if (stops.find(line[i]) != std::string_view::npos || (afterBlank && line[i] == ';')) return i;
        afterBlank = IsBlank(line[i]);
    }
    return line.size();
}

enum class LineKind { Blank, Comment, Section, Key, Other };

struct Line {
    std::size_t End = 0; // past the line feed, if any
    LineKind Kind = LineKind::Other;
    std::string Name;                         // a section's or a key's, lowercased
    std::size_t ValueBegin = 0, ValueEnd = 0; // a key's value in the text
};

// One line (`begin` to its line feed or the end) as the reader reads it.
Line Classify(const std::string& text, std::size_t begin) {
    Line line;
    const std::size_t feed = text.find('\n', begin);
    const std::size_t stop = feed == std::string::npos ? text.size() : feed;
    line.End = feed == std::string::npos ? text.size() : feed + 1;
    std::size_t start = begin;
    if (begin == 0 && text.compare(0, ByteOrderMark.size(), ByteOrderMark) == 0)
        start += ByteOrderMark.size();
    while (start < stop && IsBlank(text[start]))
        ++start;
    std::size_t end = stop;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    const std::string_view body(text.data() + start, end - start);
    if (body.empty()) {
        line.Kind = LineKind::Blank;
        return line;
    }
    if (stop - start > LongestLine || body.find('\0') != std::string_view::npos) return line;
    if (body[0] == ';' || body[0] == '#') {
        line.Kind = LineKind::Comment;
        return line;
    }
    if (body[0] == '[') {
        // inih takes the bytes up to the first ']' as they are, blanks and all, and ignores the rest.
        const std::size_t close = FindStopOrComment(body, 1, "]");
        if (close < body.size() && body[close] == ']') {
            line.Kind = LineKind::Section;
            line.Name = AsciiLower(body.substr(1, close - 1));
        }
        return line;
    }
    const std::size_t separator = FindStopOrComment(body, 0, "=:");
    if (separator == body.size() || (body[separator] != '=' && body[separator] != ':')) return line;
    std::size_t nameEnd = separator;
    while (nameEnd > 0 && IsBlank(body[nameEnd - 1]))
        --nameEnd;
    std::size_t valueEnd = FindStopOrComment(body, separator + 1, "");
    std::size_t valueBegin = separator + 1;
    while (valueBegin < valueEnd && IsBlank(body[valueBegin]))
        ++valueBegin;
    while (valueEnd > valueBegin && IsBlank(body[valueEnd - 1]))
        --valueEnd;
    if (valueBegin == valueEnd) {
        // No value yet: it goes after the blanks that follow '=' ("fov = "), short of a line end.
        valueEnd = separator + 1;
        while (start + valueEnd < stop && (text[start + valueEnd] == ' ' || text[start + valueEnd] == '\t'))
            ++valueEnd;
        valueBegin = valueEnd;
    }
    line.Kind = LineKind::Key;
    line.Name = AsciiLower(body.substr(0, nameEnd));
    line.ValueBegin = start + valueBegin;
    line.ValueEnd = start + valueEnd;
    return line;
}

std::vector<Line> Classify(const std::string& text) {
    std::vector<Line> lines;
    for (std::size_t begin = 0; begin < text.size(); begin = lines.back().End)
        lines.push_back(Classify(text, begin));
    return lines;
}

// Where a new key of the section opened at `header` goes: after its last non-blank line. Comments
// set off by a blank line just above the next header introduce that section, so they are skipped.
std::size_t InsertAfter(const std::vector<Line>& lines, std::size_t header) {
    std::size_t next = header + 1;
    while (next < lines.size() && lines[next].Kind != LineKind::Section)
        ++next;
    auto lastNonBlank = [&](std::size_t below) {
        std::size_t i = below;
        while (i > header + 1 && lines[i - 1].Kind == LineKind::Blank)
            --i;
        return i - 1;
    };
    std::size_t last = lastNonBlank(next);
    if (next < lines.size()) {
        std::size_t first = last;
        while (first > header && lines[first].Kind == LineKind::Comment)
            --first;
        if (first < last && first > header && lines[first].Kind == LineKind::Blank)
            last = lastNonBlank(first);
    }
    return last;
}

void MakeChange(std::string& text, const SettingChange& change, const std::string& lineEnd) {
    const std::vector<Line> lines = Classify(text);
    const std::string section = AsciiLower(change.Section), key = AsciiLower(change.Key);
    std::string current;               // the section each line is in, as the reader tracks it
    std::size_t header = lines.size(); // the last header of the change's section
    const Line* found = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.Kind == LineKind::Section) {
            current = line.Name;
            if (current == section) header = i;
        } else if (line.Kind == LineKind::Key && current == section && line.Name == key) {
            found = &line;
        }
    }
    if (found) {
        std::string value = change.Value;
        // An empty value followed by a comment: the comment's blank must stay in front of its ';'.
        if (found->ValueBegin == found->ValueEnd && text[found->ValueBegin] == ';') value += ' ';
        text.replace(found->ValueBegin, found->ValueEnd - found->ValueBegin, value);
        return;
    }
    const std::string keyLine = change.Key + " = " + change.Value + lineEnd;
    auto endLastLine = [&] {
        if (!text.empty() && text.back() != '\n') text += lineEnd;
    };
    if (header < lines.size()) {
        std::size_t at = lines[InsertAfter(lines, header)].End;
        if (at == text.size()) {
            endLastLine();
            at = text.size();
        }
        text.insert(at, keyLine);
        return;
    }
    endLastLine();
    if (!lines.empty() && lines.back().Kind != LineKind::Blank) text += lineEnd;
    text += "[" + change.Section + "]" + lineEnd + keyLine;
}

// A change that the reader would take back as something else would corrupt the file.
bool ReadsBack(const SettingChange& change) {
    for (const std::string* part : {&change.Section, &change.Key, &change.Value})
        if (part->find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
    if (change.Section.empty() || change.Key.empty()) return false;
    const Line header = Classify("[" + change.Section + "]", 0);
    if (header.Kind != LineKind::Section || header.Name != AsciiLower(change.Section)) return false;
    const std::string keyText = change.Key + " = " + change.Value;
    const Line key = Classify(keyText, 0);
    std::string_view value = change.Value;
    while (!value.empty() && IsBlank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && IsBlank(value.back()))
        value.remove_suffix(1);
    return key.Kind == LineKind::Key && key.Name == AsciiLower(change.Key) &&
           std::string_view(keyText).substr(key.ValueBegin, key.ValueEnd - key.ValueBegin) == value;
}

} // namespace

std::string EditSettingsText(const std::string& text, const std::vector<SettingChange>& changes) {
    const std::size_t feed = text.find('\n');
    const std::string lineEnd =
        feed != std::string::npos && feed > 0 && text[feed - 1] == '\r' ? "\r\n" : "\n";
    std::string edited = text;
    for (const SettingChange& change : changes)
        MakeChange(edited, change, lineEnd);
    return edited;
}

bool WriteSettingChanges(const std::string& file, const std::vector<SettingChange>& changes,
                         std::string& error) {
    for (const SettingChange& change : changes)
        if (!ReadsBack(change)) {
            error = file + ": not written: " +
                    EscapeControlBytes(change.Section + "." + change.Key + "=" + change.Value) +
                    " would not read back as that key and value";
            return false;
        }
    std::string text, reason;
    struct stat info {};
    const bool missing = stat(file.c_str(), &info) != 0 && errno == ENOENT;
    if (!missing && ReadCappedFile(file, OtherFileCap, text, reason) != ReadFailure::None) {
        error = file + ": cannot be read (" + reason + "); not written";
        return false;
    }
    const std::string edited = EditSettingsText(text, changes);
    if (edited == text) return true; // nothing to write, and a missing file stays missing
    if (missing) {
        const std::size_t slash = file.rfind('/');
        if (slash != std::string::npos && slash > 0 && !MakeFolders(file.substr(0, slash), reason)) {
            error = file + ": cannot be written (" + reason + ")";
            return false;
        }
    }
    return WriteFileAtomically(file, edited, error);
}
