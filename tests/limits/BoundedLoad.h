#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "graphics/Graphic.h"
#include "tests/support/MemoryLimit.h"

// How a load of hand-made bytes ended.
enum class TLoadEnd { Refused, Loaded, Died, OverMemoryLimit };

inline const char* ToString(TLoadEnd end)
{
    switch (end) {
    case TLoadEnd::Refused: return "refused";
    case TLoadEnd::Loaded: return "loaded";
    case TLoadEnd::Died: return "died";
    case TLoadEnd::OverMemoryLimit: return "asked for more memory than the limit";
    }
    return "";
}

// What a load may add to the address space of its process: far less than
// any picture beyond the limits, far more than reading a header takes.
constexpr int64_t LoadHeadroom = 128 * MiB;

// Runs `load` in a child process whose address space may grow by at most
// LoadHeadroom. A reader that allocates for a claimed size before refusing
// it gives OverMemoryLimit, even when it turns the refused allocation into
// an error of its own. Where memory is not bounded (sanitizer builds) the
// child runs without a limit and only how the load ended is told.
inline TLoadEnd BoundedLoad(const std::function<void()>& load)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const TAddressSpaceLimit limit(LoadHeadroom);
        int code = 2;
        try {
            load();
            code = 1;
        } catch (const EInvalidGraphic&) {
            code = 0;
        } catch (...) {
        }
        _exit(limit.Refused() > 0 ? 3 : code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return TLoadEnd::Died;
    switch (WEXITSTATUS(status)) {
    case 0: return TLoadEnd::Refused;
    case 1: return TLoadEnd::Loaded;
    case 3: return TLoadEnd::OverMemoryLimit;
    default: return TLoadEnd::Died;
    }
}
