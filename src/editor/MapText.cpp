// The map file kept line by line for saving back what the editor changed and nothing else.
#include "editor/MapText.h"

#include "common/DataText.h"
#include "map/SceneFiles.h"

#include <charconv>

namespace {
struct RawLine {
    std::string Text, Eol;
};

// Lines as the data readers see them (FindLineEnd), each with the exact bytes of its end.
std::vector<RawLine> SplitLines(const std::string& bytes, std::size_t maxLines, std::size_t& consumed) {
    std::vector<RawLine> lines;
    std::size_t at = 0;
    while (at < bytes.size() && lines.size() < maxLines) {
        const LineSpan span = FindLineEnd(bytes, at);
        RawLine line;
        line.Text = bytes.substr(at, span.TextEnd - at);
        line.Eol = bytes.substr(span.TextEnd, span.Next - span.TextEnd);
        at = span.Next;
        lines.push_back(std::move(line));
    }
    consumed = at;
    return lines;
}

// Replaces `count` tokens after the first `skip` of a data line, keeping every other byte.
std::string ReplaceTokens(const std::string& line, std::size_t skip, const std::vector<std::string>& tokens) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < skip; ++i) {
        const std::size_t space = line.find(' ', at);
        at = space == std::string::npos ? line.size() : space + 1;
    }
    std::size_t end = at;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::size_t space = line.find(' ', end);
        end = space == std::string::npos ? line.size() : space + 1;
    }
    std::string out = line.substr(0, at);
    if (at > 0 && line[at - 1] != ' ') out += ' ';
    for (const std::string& t : tokens)
        out += t + ' ';
    return out + line.substr(end);
}

std::vector<std::string> Numbers(TVector3 v, char separator) {
    return {ShortestNumber(v.x, separator), ShortestNumber(v.y, separator), ShortestNumber(v.z, separator)};
}
} // namespace

std::string ShortestNumber(float value, char separator) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string out(text, result.ptr);
    for (char& c : out)
        if (c == '.') c = separator;
    return out;
}

TMapText ParseMapText(const std::string& bytes, const std::string& fileName) {
    DataFile file(bytes, fileName);
    TMapData data = ParseMap(file); // every value and error exactly as the scene load reads them

    TMapText text;
    text.FileName = fileName;
    std::size_t consumed = 0;
    const std::size_t count = data.Placements.size();
    std::vector<RawLine> lines = SplitLines(bytes, 2 + count, consumed);
    lines.resize(2 + count); // a map may end before line 2 has a line end
    text.Content.StartPoint = data.StartPoint;
    text.Content.StartLine = lines[0].Text;
    text.StartEol = lines[0].Eol;
    text.CountLine = lines[1].Text;
    text.CountEol = lines[1].Eol;
    text.CountRead = count;
    text.Tail = bytes.substr(consumed);
    if (!lines[0].Eol.empty()) text.NewEol = lines[0].Eol;
    // The separator the file's numbers already use: the first one found on a number line.
    for (std::size_t i = 0; i < lines.size() && i < 2 + count; ++i) {
        if (i == 1) continue;
        const std::string& t = lines[i].Text;
        const std::size_t from = i == 0 ? 0 : t.find(' ');
        const std::size_t mark = t.find_first_of(".,", from == std::string::npos ? t.size() : from);
        if (mark != std::string::npos) {
            text.Separator = t[mark];
            break;
        }
    }
    text.Content.Placements.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        TEditPlacement p;
        p.Name = data.PlacementNames[i];
        p.Offset = data.Placements[i].Offset;
        p.Reserved = data.Placements[i].Reserved;
        p.Line = lines[2 + i].Text;
        p.Eol = lines[2 + i].Eol;
        text.Content.Placements.push_back(std::move(p));
    }
    return text;
}

std::string FormatMapText(const TMapText& text, const TMapContent& content) {
    std::string out = content.StartLine + text.StartEol;
    const std::size_t count = content.Placements.size();
    if (count == text.CountRead)
        out += text.CountLine + text.CountEol;
    else
        out += std::to_string(count) + (text.CountEol.empty() ? text.NewEol : text.CountEol);
    for (std::size_t i = 0; i < count; ++i) {
        const TEditPlacement& p = content.Placements[i];
        out += p.Line;
        // A line that was last in the file without a line end needs one once others follow it.
        out += p.Eol.empty() && (i + 1 < count || !text.Tail.empty()) ? text.NewEol : p.Eol;
    }
    return out + text.Tail;
}

std::string WithOffset(const std::string& line, TVector3 offset, char separator) {
    return ReplaceTokens(line, 1, Numbers(offset, separator));
}

std::string NewPlacementLine(const std::string& name, TVector3 offset, char separator) {
    std::string line = name + ' ';
    for (const std::string& n : Numbers(offset, separator))
        line += n + ' ';
    return line + "0 0 0 0 0 0 ";
}

std::string WithStartPoint(const std::string& line, TVector3 start, char separator) {
    return ReplaceTokens(line, 0, Numbers(start, separator));
}
