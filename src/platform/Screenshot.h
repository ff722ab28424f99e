// Writes the frame being drawn (the back buffer, before it is presented) as a PNG file.
#pragma once

#include <string>

namespace Platform {

// Reads the width x height corner of the back buffer at its bottom left and writes it top row
// first; false with the reason when the file can't be written.
bool WriteScreenshot(const std::string& file, int width, int height, std::string& reason);
// The 800 x 600 screen at its default place. False, after a message on standard error naming
// the file and the reason, when the file can't be written.
bool WriteScreenshot(const std::string& file);

} // namespace Platform
