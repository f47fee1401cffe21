#include "MemoryLimit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

std::atomic<int64_t> Refusals{0};

// Says so at the start of a run whose memory goes unchecked, so that its
// passing tests are not read as a memory check.
class TUnboundedNote : public testing::Environment {
public:
    void SetUp() override
    {
        if (!MemoryIsBounded)
            std::cout << "Memory is not bounded in a sanitizer build: ./test checks it in build-memory.\n";
    }
};

const testing::Environment* const Note = testing::AddGlobalTestEnvironment(new TUnboundedNote);

int64_t AddressSpaceBytes()
{
    int64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The program's own malloc, calloc and realloc count what glibc's refuse; the
// sanitizers bring allocators of their own, so only plain builds have these.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {

void* Counted(void* block, bool asked)
{
    if (!block && asked) Refusals.fetch_add(1, std::memory_order_relaxed);
    return block;
}

}  // namespace

extern "C" void* malloc(size_t size) noexcept { return Counted(__libc_malloc(size), size != 0); }
extern "C" void* calloc(size_t count, size_t size) noexcept
{
    return Counted(__libc_calloc(count, size), count != 0 && size != 0);
}
extern "C" void* realloc(void* block, size_t size) noexcept { return Counted(__libc_realloc(block, size), size != 0); }
#endif

int64_t RefusedAllocations() { return Refusals.load(std::memory_order_relaxed); }

long PeakMemoryKB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TAddressSpaceLimit::TAddressSpaceLimit(int64_t headroom) : FRefusedBefore(RefusedAllocations())
{
    getrlimit(RLIMIT_AS, &FSaved);
    if (!MemoryIsBounded) return;
    rlimit limit = FSaved;
    limit.rlim_cur = rlim_t(AddressSpaceBytes() + headroom);
    if (limit.rlim_cur > FSaved.rlim_max) limit.rlim_cur = FSaved.rlim_max;
    setrlimit(RLIMIT_AS, &limit);
}

TAddressSpaceLimit::~TAddressSpaceLimit()
{
    if (MemoryIsBounded) setrlimit(RLIMIT_AS, &FSaved);
}
