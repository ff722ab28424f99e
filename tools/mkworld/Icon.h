// The application icon: a sphere on a tiled floor under a sky, drawn here at each size of the
// desktop's icon theme so that small sizes stay sharp instead of being scaled down.
#pragma once

#include "mkworld/Image.h"

#include <string>

// The sizes a desktop asks for, in pixels.
inline constexpr int IconSizes[] = {16, 24, 32, 48, 64, 128, 256};

Image DrawIcon(int size);
// Writes DIR/hicolor/NxN/apps/drask.png for every size in IconSizes.
bool WriteIcons(const std::string& dir, std::string& error);
