// drask-check: reads a game folder with the engine's own readers and reports what a map maker
// must fix (errors) or should look at (warnings), then a summary of what the folder holds.
#pragma once

#include <ostream>
#include <string>

struct CheckResult {
    int Errors = 0;
    int Warnings = 0;
};

// Checks the game folder `dir`. Errors and warnings go to `report` as "file:line: message"
// (file alone where no line is at fault), the summary to `summary`. A fault the engine reports
// too is worded as the engine words it; an image's is its reader's message after the line that
// names the image. Never throws.
CheckResult CheckGameFolder(const std::string& dir, std::ostream& report, std::ostream& summary);
