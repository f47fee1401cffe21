#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "graphics/Graphic.h"

// How a load of hand-made bytes ended.
enum class TLoadEnd { Refused, Loaded, Died, TookMemory };

inline const char* ToString(TLoadEnd end)
{
    switch (end) {
    case TLoadEnd::Refused: return "refused";
    case TLoadEnd::Loaded: return "loaded";
    case TLoadEnd::Died: return "died";
    case TLoadEnd::TookMemory: return "took over 128 MiB";
    }
    return "";
}

inline long PeakMemoryKB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs `load` in a child process whose address space may grow by at most
// 256 MiB: a reader that allocates for a claimed size before refusing it dies
// there instead of being refused. Under AddressSanitizer, whose shadow memory
// rules out an address-space limit, an allocation that large shows in the
// child's peak memory instead (the sanitizer touches what it hands out), or
// aborts.
inline TLoadEnd BoundedLoad(const std::function<void()>& load)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
#ifndef __SANITIZE_ADDRESS__
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t bound = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        const rlimit limit{bound, bound};
        setrlimit(RLIMIT_AS, &limit);
#endif
        const long before = PeakMemoryKB();
        int code = 2;
        try {
            load();
            code = 1;
        } catch (const EInvalidGraphic&) {
            code = 0;
        } catch (...) {
        }
        _exit(code < 2 && PeakMemoryKB() - before > 128 * 1024 ? 3 : code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return TLoadEnd::Died;
    switch (WEXITSTATUS(status)) {
    case 0: return TLoadEnd::Refused;
    case 1: return TLoadEnd::Loaded;
    case 3: return TLoadEnd::TookMemory;
    default: return TLoadEnd::Died;
    }
}
