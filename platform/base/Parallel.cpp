/*
 * Runs work on two threads at once and lowers a thread's priority. RunBoth is the primitive that
 * ForEachHalf builds on. An exception on the second thread is caught there and raised again only
 * after the join, so no thread outlives the call.
 */
#include "base/Parallel.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

void RunBoth(const std::function<void()>& first, const std::function<void()>& second)
{
    std::exception_ptr secondError;
    std::thread other([&] {
        try {
            second();
        } catch (...) {
            secondError = std::current_exception();
        }
    });
    try {
        first();
    } catch (...) {
        // Joined before rethrowing, because destroying a still-joinable std::thread calls
        // std::terminate.
        other.join();
        throw;
    }
    other.join();
    if (secondError) std::rethrow_exception(secondError);
}

void ForEachHalf(size_t count, const std::function<void(size_t first, size_t last)>& work)
{
    // Below this, starting a thread costs about what it saves.
    constexpr size_t FewItems = 2048;
    if (count < FewItems) {
        work(0, count);
        return;
    }
    const size_t half = count / 2;
    RunBoth([&] { work(0, half); }, [&] { work(half, count); });
}

void YieldToOtherThreads()
{
    // Ten steps nicer than now: a thread's niceness is its own on Linux.
    const id_t thread = static_cast<id_t>(gettid());
    errno = 0;
    // getpriority can return -1 as a real niceness, so only a set errno marks failure.
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (nice == -1 && errno != 0) return;
    setpriority(PRIO_PROCESS, thread, std::min(nice + 10, 19));
}
