// The map file as the editor keeps it: every line's bytes and line end, so that a save writes
// back every line nobody changed exactly as it was read, and writes changed and new lines in the
// file's own style (its line ends, its decimal separator). Pure text work: no OpenGL, no scene.
#pragma once

#include "geometry/VectorMath.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

// One placement line: what the scene uses of it, and the bytes a save writes for it.
struct TEditPlacement {
    std::string Name;
    TVector3 Offset;
    std::string Line;                // without its line end
    std::string Eol;                 // "\n", "\r\n", or "" for a last line without one
    std::array<float, 6> Reserved{}; // kept for the scene; the line keeps their text
    bool operator==(const TEditPlacement& o) const {
        return Name == o.Name && Line == o.Line && Eol == o.Eol && Offset.x == o.Offset.x &&
               Offset.y == o.Offset.y && Offset.z == o.Offset.z;
    }
};

// What the editor changes: the start point and the placements. Undo keeps the parts a change replaced.
struct TMapContent {
    TVector3 StartPoint;
    std::string StartLine; // line 1 without its end
    std::vector<TEditPlacement> Placements;
    bool operator==(const TMapContent& o) const {
        return StartPoint.x == o.StartPoint.x && StartPoint.y == o.StartPoint.y &&
               StartPoint.z == o.StartPoint.z && StartLine == o.StartLine && Placements == o.Placements;
    }
};

// The parts of the file the editor never changes, and the style it writes in.
struct TMapText {
    std::string FileName; // as errors name it
    std::string StartEol;
    std::string CountLine, CountEol; // line 2 as read
    std::size_t CountRead = 0;       // the count line 2 holds
    std::string Tail;                // every byte after the last placement line
    char Separator = '.';            // the file's decimal separator ('.' when it shows none)
    std::string NewEol = "\n";       // the line end of new lines: the file's first
    TMapContent Content;
};

// Reads map text. Throws the map reader's DataError (file, line, token) on a malformed map.
TMapText ParseMapText(const std::string& bytes, const std::string& fileName);

// The whole file for `content` in the style of `text`: unchanged lines byte for byte, line 2
// rewritten only when the count differs.
std::string FormatMapText(const TMapText& text, const TMapContent& content);

// The shortest decimal text that reads back to the same single-precision value, with
// `separator` as its decimal point ("8", "-0.5", "1e+20").
std::string ShortestNumber(float value, char separator);

// A placement line with its offset tokens replaced (name and every other byte kept).
std::string WithOffset(const std::string& line, TVector3 offset, char separator);
// The line of a placement the editor adds: the name, the offset and six reserved zeros.
std::string NewPlacementLine(const std::string& name, TVector3 offset, char separator);
// Line 1 with its three start-point tokens replaced (every other byte kept).
std::string WithStartPoint(const std::string& line, TVector3 start, char separator);
