// The model reader's child process: started under limits of processor time, address space and
// time on the clock, its answer read through a pipe, and how it ended turned into the refusal it means.
#include "import/Import.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define DRASK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRASK_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef DRASK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

bool WriteAllTo(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// How the child says it ran out of memory: an exit status of its own, since an allocation that
// fails is no crash and must not read as one.
constexpr int OutOfMemoryExit = 86;
constexpr int AnswerNotSentExit = 3;

// The address space the process has mapped, from /proc/self/statm; 0 when it cannot be read.
unsigned long long MappedBytes() {
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[64] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    return n > 0 ? std::strtoull(text, nullptr, 10) * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE))
                 : 0;
}

#ifdef DRASK_ADDRESS_SANITIZER
// The sanitizer build's allocator reports a failed allocation and ends the process instead of
// throwing, so its report and its end are watched for the same answer the plain build gives.
unsigned long long AddressSpaceLimit = 0;
bool AllocationFailed = false;
void NoteSanitizerReport(const char* report) {
    if (std::strstr(report, "out of memory") || std::strstr(report, "allocation-size-too-big"))
        AllocationFailed = true;
}
void OnSanitizerDeath() {
    // Its small-allocation pool dies on a failed mapping without a report: near the limit, that
    // is the limit.
    if (AllocationFailed || MappedBytes() + (16ull << 20) >= AddressSpaceLimit) _exit(OutOfMemoryExit);
}
#endif

// In the child, before the reader runs.
void LimitChild(const ReaderLimits& limits) {
    const rlimit noCore{0, 0}; // a crash here is reported, not left on the disk
    setrlimit(RLIMIT_CORE, &noCore);
    // The soft limit sends SIGXCPU; the hard one a moment later kills a child that ignores it.
    const rlim_t cpu = static_cast<rlim_t>(std::max(1, limits.CpuSeconds));
    const rlimit cpuLimit{cpu, cpu + 2};
    setrlimit(RLIMIT_CPU, &cpuLimit);
    signal(SIGXCPU, SIG_DFL);
    // Counted from what the tool had mapped already: the libraries, and under the sanitizers
    // their reserved shadow, are no part of the reader's share.
    const unsigned long long address =
        MappedBytes() + static_cast<unsigned long long>(std::max(1LL, limits.MemoryMegabytes)) * (1ull << 20);
    const rlimit addressLimit{address, address};
    setrlimit(RLIMIT_AS, &addressLimit);
    std::set_new_handler([] { _exit(OutOfMemoryExit); });
#ifdef DRASK_ADDRESS_SANITIZER
    AddressSpaceLimit = address;
    __asan_set_error_report_callback(NoteSanitizerReport);
    __sanitizer_set_death_callback(OnSanitizerDeath);
#endif
}

} // namespace

std::string RunLimitedChild(const std::function<std::string()>& work, const std::string& name,
                            const ReaderLimits& limits) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(std::max(1, limits.WallSeconds));
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw ImportError(name + ": the model reader cannot be started (" + std::strerror(errno) + ")");
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        throw ImportError(name + ": the model reader cannot be started (" + std::strerror(error) + ")");
    }
    if (child == 0) {
        close(fds[0]);
        LimitChild(limits);
        std::string answer;
        try {
            answer = work();
        } catch (const std::bad_alloc&) {
            _exit(OutOfMemoryExit);
        } catch (const std::exception& e) {
            answer = std::string("E") + e.what();
        }
        _exit(WriteAllTo(fds[1], answer) ? 0 : AnswerNotSentExit); // no exit handlers: they are the parent's
    }
    close(fds[1]);

    // The answer is read until the child closes the pipe, then the child is reaped; past the
    // deadline on the clock it is killed, whatever it is doing.
    const auto msLeft = [&] {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, 60000));
    };
    std::string answer;
    bool late = false;
    char buffer[65536];
    for (;;) {
        pollfd wait{fds[0], POLLIN, 0};
        const int ready = poll(&wait, 1, msLeft());
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            if (Clock::now() < deadline) continue;
            late = true;
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    while (!late) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) break;
        if (done < 0 && errno != EINTR)
            throw ImportError(name + ": the model reader was lost (" + std::strerror(errno) + ")");
        if (Clock::now() >= deadline)
            late = true;
        else
            usleep(1000);
    }
    if (late) {
        kill(child, SIGKILL);
        while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {}
        throw ImportError(name + ": the model reader ran out of time (limit " +
                          std::to_string(limits.WallSeconds) +
                          " s on the clock); it cannot be imported as it is");
    }
    const double cpuUsed = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WIFSIGNALED(status) &&
        (WTERMSIG(status) == SIGXCPU || (WTERMSIG(status) == SIGKILL && cpuUsed >= limits.CpuSeconds)))
        throw ImportError(name + ": the model reader ran out of time (limit " +
                          std::to_string(limits.CpuSeconds) +
                          " s of processor time); it cannot be imported as it is");
    if (WIFEXITED(status) && WEXITSTATUS(status) == OutOfMemoryExit)
        throw ImportError(name + ": the model reader ran out of memory (limit " +
                          std::to_string(limits.MemoryMegabytes) + " MB); it cannot be imported as it is");
    if (WIFSIGNALED(status))
        throw ImportError(name + ": the model reader (Assimp) crashed on this file (" +
                          strsignal(WTERMSIG(status)) + "); it cannot be imported as it is");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty())
        throw ImportError(name +
                          ": the model reader (Assimp) stopped on this file without an answer (exit status " +
                          std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    return answer;
}
