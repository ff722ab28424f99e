// Two jobs side by side for scene loads, with exceptions carried back to the caller.
#include "common/LoadThreads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
unsigned DefaultThreads() {
    // hardware_concurrency() returns 0 when the count is unknown, which gives one thread.
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}
} // namespace

LoadThreadsState& LoadThreads() {
    static LoadThreadsState state{DefaultThreads()};
    return state;
}

void ResetLoadThreads() {
    LoadThreads() = LoadThreadsState{DefaultThreads()};
}

void RunSideBySide(const std::function<void()>& first, const std::function<void()>& second,
                   const std::function<void()>& whileWaiting) {
    std::exception_ptr firstError, secondError;
    const auto guarded = [](const std::function<void()>& job, std::exception_ptr& error) {
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
    };
    if (LoadThreads().Threads < 2) {
        guarded(first, firstError);
        guarded(second, secondError);
    } else {
        std::mutex mutex;
        std::condition_variable ended;
        bool secondDone = false;
        // Joined before anything is rethrown: no thread outlives the call.
        std::thread beside([&] {
            // An exception leaving a thread's function would end the program, so it is stored for
            // the caller.
            guarded(second, secondError);
            // Setting the flag under the mutex keeps the notification from falling between the
            // waiter's check and its sleep.
            const std::lock_guard<std::mutex> lock(mutex);
            secondDone = true;
            ended.notify_one();
        });
        guarded(first, firstError);
        if (whileWaiting) {
            std::unique_lock<std::mutex> lock(mutex);
            while (
                !ended.wait_for(lock, std::chrono::milliseconds(WaitingCallMs), [&] { return secondDone; })) {
                // Unlocked during the callback, so the second job can report its end meanwhile.
                lock.unlock();
                // Once `first` or an earlier callback has thrown, no more callbacks run, but the
                // loop still waits for `second`.
                if (!firstError) guarded(whileWaiting, firstError);
                lock.lock();
            }
        }
        beside.join();
    }
    if (firstError) std::rethrow_exception(firstError);
    if (secondError) std::rethrow_exception(secondError);
}

void ForEachSplit(std::size_t count, const std::function<std::size_t(std::size_t)>& weight,
                  const std::function<void(std::size_t)>& job) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += weight(i);
    std::size_t split = 0, before = 0;
    // An item joins the first part only while that part stays within half the total. Weights 3, 1,
    // 2, 2 (total 8) give sums 3, 4, then 6, so split is 2. A heavy first item (5, 1, 1, 1) gives
    // split 0 and leaves everything to the second part; all-zero weights put everything in the
    // first.
    while (split < count && 2 * (before + weight(split)) <= total)
        before += weight(split++);
    // One slot per item: the two ranges don't overlap, so the threads write here without a lock.
    std::vector<std::exception_ptr> errors(count);
    const auto run = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            try {
                job(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    // `run` keeps each job's exception in its slot, and both ranges have ended before the slots
    // are read.
    RunSideBySide([&] { run(0, split); }, [&] { run(split, count); });
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}
