// The perspective's vertical field of view, in degrees, when the player's settings name none: the
// renderer starts with it and the settings fall back to it.
#pragma once

constexpr double DefaultFieldOfView = 60.0;
