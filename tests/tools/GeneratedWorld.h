// A generated game folder for one test process, removed when the process ends.
#pragma once

#include <string>

// Writes a fresh demo world into the temporary folder as `name`-<process id> and returns its
// path. Each test runs in a process of its own, possibly beside another, hence the id.
std::string GenerateTestWorld(const char* name);
