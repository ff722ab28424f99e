// Windows-1251 <-> UTF-8. Data files and built-in names are Windows-1251; the file system,
// message boxes and standard error speak UTF-8.
#pragma once

#include <string>
#include <string_view>

// Bytes that have no character in Windows-1251 (0x98) become U+FFFD.
std::string Cp1251ToUtf8(std::string_view text);
// Characters that Windows-1251 lacks, and broken UTF-8, become '?'.
std::string Utf8ToCp1251(std::string_view text);

// The one converter under both, between any two encodings glibc's iconv knows. A sequence that
// does not convert is replaced by `replacement` (a UTF-8 sequence as a whole) and the rest goes
// on; with no replacement it ends the conversion with false. False as well for an encoding iconv
// does not know.
bool ConvertText(std::string_view text, const char* from, const char* to, std::string& out,
                 const char* replacement = nullptr);
