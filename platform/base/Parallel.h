#pragma once

#include <cstddef>
#include <functional>

// Runs `first` here and `second` on a thread of its own, at once. An
// exception from either is raised again once both have ended (first's, when
// both raise).
void RunBoth(const std::function<void()>& first, const std::function<void()>& second);

// Calls work(first, last) over [0, count): in two halves at once (RunBoth)
// when there are enough items for a thread to pay for itself, else once over
// the whole range. work must be safe to run on two disjoint ranges at once.
void ForEachHalf(size_t count, const std::function<void(size_t first, size_t last)>& work);

// Lowers the calling thread's priority below the rest of the program's, for
// work that others wait for less than for their own: it then runs in the
// time they leave.
void YieldToOtherThreads();
