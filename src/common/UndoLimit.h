// How much edit mode's undo history may hold when the player's settings say nothing: the editor
// starts with it and the settings fall back to it.
#pragma once

#include <cstddef>

// `[editor] undo_megabytes` counts megabytes of this many bytes.
constexpr std::size_t UndoMegabyte = 1000000;
constexpr int DefaultUndoMegabytes = 64;
