// The line every command of the engine prints after a mistake in its options, pointing at the
// help instead of printing all of it: the mistake stays the line a reader sees.
#pragma once

#include <string>

inline std::string HelpHint(const std::string& program) {
    return "Try '" + program + " --help' for the options.\n";
}
