// Waiting in tests: for something the test needs to see, with a deadline that fails the test and
// says what it waited for; or, on purpose, for time itself to pass.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

// Long enough for a loaded CI machine that renders slowly, short enough to end a stuck test.
constexpr std::chrono::seconds WaitPatience{60};

// Asks `ready` every 20 ms until it holds: true. When `patience` runs out first, the test fails
// with "waited N s for WHAT" (and `detail()`, when given: the engine's error output, say) and the
// result is false, so a caller can stop there with ASSERT_TRUE. `ready` is asked once more at
// the deadline, so a slow last poll still counts.
inline bool WaitUntil(const std::string& what, const std::function<bool()>& ready,
                      std::chrono::steady_clock::duration patience = WaitPatience,
                      const std::function<std::string()>& detail = {}) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ready()) return true;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const std::string more = detail ? detail() : std::string();
    ADD_FAILURE() << "waited " << seconds << " s for " << what << (more.empty() ? "" : "; " + more);
    return false;
}

// Lets time pass on purpose; it waits for nothing. For a key held as long as a player holds it,
// a window left minimised for a while, a job that keeps another waiting: whatever should or
// should not happen in that time is checked afterwards.
inline void HoldFor(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}
