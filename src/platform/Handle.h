// The window system's opaque tokens: the window, its device context, the GL context and fonts are
// each a Handle, so nothing above the platform layer holds a pointer of the window system.
#pragma once

#include <cstdint>

namespace Platform {

using Handle = std::uintptr_t; // 0 means "none" or "failed", as the shell expects

} // namespace Platform
