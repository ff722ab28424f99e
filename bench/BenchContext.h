// The benchmarks' OpenGL window: one hidden 800 x 600 window with a current context, opened
// through the platform layer as the engine opens its own (under Xvfb when headless).
#pragma once

// Opens the window named `title` (its class named after `className`) and makes its context
// current; false when no display or context could be had. Dialogs are suppressed.
bool OpenBenchContext(const char* className, const char* title);
