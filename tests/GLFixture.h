// A real window and OpenGL context for tests that draw, opened once per test program through
// the platform layer (under Xvfb when headless) and kept until the program ends.
#pragma once

#include "platform/Handle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

struct Rgb {
    int R = 0, G = 0, B = 0;
};

class GLTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    // Clears colour and depth, resets the matrices and the viewport to 800 x 600.
    void SetUp() override;

    // The pixel at window position (x, y), origin top-left, from the back buffer.
    static Rgb ReadPixel(int x, int y);
    // True when every channel is within `tolerance` of the expected one.
    static bool Near(Rgb actual, Rgb expected, int tolerance = 3);
};

// Opens the shared test window if needed; false (with a test failure) when no display works.
bool EnsureTestContext();
// The shared test window's handle (0 before it is open), for timers and messages.
Platform::Handle TestWindow();
