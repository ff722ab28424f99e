// Writes the frame being drawn (the back buffer, before it is presented) as a PNG file.
#pragma once

#include <string>

namespace Platform {

// Reads the 800 x 600 back buffer and writes it top row first. False, after a message on standard
// error naming the file and the reason, when the file can't be written.
bool WriteScreenshot(const std::string& file);

} // namespace Platform
