#pragma once

#include <sys/resource.h>

#include <cstdint>

// Whether this build can bound its memory. The sanitizers reserve terabytes
// of shadow address space, which rules out an address-space limit, and their
// allocators count shadow and quarantine in the peak; there the tests that
// use these helpers run for memory safety only, and ./test checks memory in
// a build without a sanitizer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool MemoryIsBounded = false;
#else
constexpr bool MemoryIsBounded = true;
#endif

constexpr int64_t MiB = int64_t(1) << 20;

// Allocations that malloc, calloc or realloc, and so operator new, refused
// since the program started. Libraries often turn a refused allocation into
// an ordinary error; this count still sees it. Always 0 where memory is not
// bounded.
int64_t RefusedAllocations();

// Peak resident memory of the process so far, in KiB.
long PeakMemoryKB();

// Limits the address space of the process to what it holds now plus
// `headroom` while it lives, and tells how many allocations were refused
// meanwhile. Does nothing where memory is not bounded.
class TAddressSpaceLimit {
public:
    explicit TAddressSpaceLimit(int64_t headroom);
    ~TAddressSpaceLimit();
    TAddressSpaceLimit(const TAddressSpaceLimit&) = delete;
    TAddressSpaceLimit& operator=(const TAddressSpaceLimit&) = delete;

    int64_t Refused() const { return RefusedAllocations() - FRefusedBefore; }

private:
    rlimit FSaved{};
    int64_t FRefusedBefore = 0;
};
