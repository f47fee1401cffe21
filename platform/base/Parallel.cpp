#include "base/Parallel.h"

#include <exception>
#include <thread>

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
