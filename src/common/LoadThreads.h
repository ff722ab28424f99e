// The threads a scene load may use, and the one way it uses them: two jobs side by side, both
// finished before the call returns. Loads split only work whose result does not depend on how it
// is split, so one thread and two give the same bytes; tests compare the two.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

struct LoadThreadsState {
    // 1 or 2: the machines this engine targets have two cores, and every split made is in two.
    unsigned Threads = 2;
};

LoadThreadsState& LoadThreads();
// Two threads where the hardware has two cores or more, else one.
void ResetLoadThreads();

// Runs `first` on the calling thread and `second` beside it on a thread of its own (with one
// load thread, `second` after `first`). Returns once both have ended, whatever happened; if
// either threw, rethrows `first`'s exception, else `second`'s. While the calling thread waits
// for `second`, it calls `whileWaiting` (when given) every WaitingCallMs, so it can keep the
// player informed; an exception from it is treated as `first`'s.
void RunSideBySide(const std::function<void()>& first, const std::function<void()>& second,
                   const std::function<void()>& whileWaiting = {});
constexpr unsigned WaitingCallMs = 100;

// Calls `job(i)` for every i below `count`: items [0, split) on the calling thread and
// [split, count) beside it, where `split` divides the summed `weight(i)` in two halves. Every
// item runs even when another throws; afterwards the exception of the lowest item that threw,
// if any, is rethrown, so errors come out in item order as a one-thread loop would meet them.
void ForEachSplit(std::size_t count, const std::function<std::size_t(std::size_t)>& weight,
                  const std::function<void(std::size_t)>& job);
