// Two jobs side by side: both always run to their end, the caller's exception wins, a waiting
// caller is called back while the other job runs, and one thread gives the same outcome.
#include "common/LoadThreads.h"

#include "Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Each test here runs twice, with the thread setting at 1 and at 2, so one set of expectations
// covers jobs run in turn and jobs run together. The fixture writes the parameter into the shared
// LoadThreads() settings before a test and resets them afterwards, so no count leaks into the next
// one. Failures travel as exceptions, which Thrown turns into text to compare.
class SideBySide : public ::testing::TestWithParam<unsigned> {
  protected:
    void SetUp() override { LoadThreads().Threads = GetParam(); }
    void TearDown() override { ResetLoadThreads(); }
};

// An empty result means that nothing was thrown; an exception not derived from std::exception
// passes through.
std::string Thrown(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST_P(SideBySide, BothJobsEndAndTheCallersErrorWins) {
    std::atomic<int> ran{0};
    const auto ok = [&ran] { ++ran; };
    // Counts before it throws, so a failing job is still seen to have run.
    const auto fails = [&ran](const char* what) {
        return [&ran, what] {
            ++ran;
            throw std::runtime_error(what);
        };
    };
    EXPECT_EQ(Thrown([&] { RunSideBySide(ok, ok); }), "");
    EXPECT_EQ(Thrown([&] { RunSideBySide(fails("first"), fails("second")); }), "first");
    EXPECT_EQ(Thrown([&] { RunSideBySide(ok, fails("second")); }), "second");
    EXPECT_EQ(Thrown([&] { RunSideBySide(fails("first"), ok); }), "first");
    // Four calls of two jobs each make 8.
    EXPECT_EQ(ran.load(), 8) << "every job ran, whatever the other did";
}

TEST_P(SideBySide, ItemsSplitByWeightAndTheLowestFailingItemIsReported) {
    std::vector<int> seen(10, 0);
    // Item 0 weighs 100 and the other nine 9 together, a very uneven split.
    const auto weight = [](std::size_t i) { return i == 0 ? std::size_t{100} : std::size_t{1}; };
    EXPECT_EQ(Thrown([&] {
                  // Each item writes only its own element, so the plain ints need no lock.
                  ForEachSplit(seen.size(), weight, [&seen](std::size_t i) {
                      ++seen[i];
                      if (i == 3 || i == 8) throw std::runtime_error("item " + std::to_string(i));
                  });
              }),
              "item 3");
    for (int count : seen)
        EXPECT_EQ(count, 1);
    ForEachSplit(0, weight, [](std::size_t) { FAIL() << "no items, no calls"; });
}

TEST_P(SideBySide, AWaitingCallerIsCalledBackUntilTheOtherJobEnds) {
    int calls = 0;
    std::atomic<bool> secondEnded{false};
    RunSideBySide([] {},
                  [&secondEnded] {
                      HoldFor(std::chrono::milliseconds(10 * WaitingCallMs)); // keeps the caller waiting
                      secondEnded = true;
                  },
                  [&] {
                      EXPECT_FALSE(secondEnded.load());
                      ++calls;
                  });
    EXPECT_TRUE(secondEnded.load());
    if (GetParam() == 1)
        EXPECT_EQ(calls, 0) << "one thread runs the jobs in turn: nothing to wait for";
    else
        EXPECT_GE(calls, 2);
}

INSTANTIATE_TEST_SUITE_P(Threads, SideBySide, ::testing::Values(1u, 2u));
} // namespace
