// Writing the player's changed settings back into the settings file they came from, touching
// only the lines of the keys that changed: the rest of the file is the player's own writing.
#pragma once

#include <string>
#include <vector>

struct SettingChange {
    std::string Section, Key, Value; // as the file spells them: "video", "fov", "75"
};

// `text` (a settings file's bytes) with each change made, in order. Lines are read as the
// settings reader reads them (inih as Debian builds it: `=` or `:` between key and value, `;`
// after a blank starts an inline comment, `;` or `#` first on a line makes it a comment; section
// and key names in any case):
// - a key in the file gets its value replaced in place on the line the reader takes, the last one
//   of that key in its section (or in the last of the sections of that name), keeping the line's
//   indentation, spelling, spaces round `=`, inline comment and line end;
// - a key not in the file goes after the last non-blank line of the last section of its name, as
//   `key = value` (a block of comments set off by a blank line just above the next section's
//   header is that section's heading, so the new key goes above it);
// - a section not in the file goes at the end, after a blank line unless the file ends in one.
// New lines end as the file's first line does (CR LF or LF); a last line without a line end gets
// one before anything is added after it. Every other byte stays. Values are written as given.
std::string EditSettingsText(const std::string& text, const std::vector<SettingChange>& changes);

// Makes `changes` in `file`, read again just before (a missing file is empty text, and its
// folder is made with mode 0700), and writes it through WriteFileAtomically, which keeps a
// replaced file's mode and group. Nothing is written when nothing changes. False with `error`
// naming the file and the reason, the file then as it was: a file that cannot be read, is not a
// regular file or is over OtherFileCap; a change that would not read back as one key (an empty
// name, a line break or NUL, `=` `:` or `]` in a name); a folder or a write that fails.
bool WriteSettingChanges(const std::string& file, const std::vector<SettingChange>& changes,
                         std::string& error);
