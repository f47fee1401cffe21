/*
 * Tests the two helpers in base/Parallel.h. For ForEachHalf, it counts visits per index and
 * records which thread runs the range starting at 0 and which runs any other range. For RunBoth,
 * it checks which side's exception reaches the caller and that nothing is raised before both sides
 * have finished.
 */
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/Parallel.h"

namespace {

// Every index is worked on exactly once, by two threads once the list is
// long enough for it, by the caller alone before.
TEST(ForEachHalf, CoversEveryIndexOnceOnOneOrTwoThreads)
{
    struct TCase {
        size_t Count;
        size_t Threads;
    };
    // The counts 2047, 2048 and 2049 bracket the length at which a second thread is expected.
    for (const TCase c : {TCase{0, 1}, TCase{1, 1}, TCase{2047, 1}, TCase{2048, 2}, TCase{2049, 2}, TCase{100001, 2}}) {
        SCOPED_TRACE(c.Count);
        std::vector<int> visits(c.Count, 0);
        std::thread::id threads[2];
        int calls = 0;
        ForEachHalf(c.Count, [&](size_t first, size_t last) {
            // The range starting at 0 is taken as the caller's share; any other range counts as
            // the second thread's.
            threads[first == 0 ? 0 : 1] = std::this_thread::get_id();
            // Only ranges starting at 0 are counted, and exactly one is expected even when Count
            // is 0.
            if (first == 0) ++calls;
            for (size_t i = first; i < last; ++i) ++visits[i];
        });
        // The number of indexes visited exactly once must equal Count, so no index is skipped and
        // none is visited twice.
        EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), static_cast<long>(c.Count));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(threads[0], std::this_thread::get_id());
        // The second slot is filled only in the cases that expect two threads.
        EXPECT_EQ(threads[1] != std::thread::id(), c.Threads == 2);
        if (c.Threads == 2) EXPECT_NE(threads[1], threads[0]);
    }
}

// A failure on either side reaches the caller once both sides have ended.
TEST(RunBoth, RaisesEitherSidesErrorAfterBothEnded)
{
    struct TCase {
        bool FirstFails;
        bool SecondFails;
        const char* Raised;
    };
    // When both sides fail, the first side's error is the one expected to reach the caller.
    for (const TCase c : {TCase{true, false, "first"}, TCase{false, true, "second"}, TCase{true, true, "first"}}) {
        bool firstEnded = false, secondEnded = false;
        try {
            RunBoth(
                [&] {
                    firstEnded = true;
                    if (c.FirstFails) throw std::runtime_error("first");
                },
                [&] {
                    // Delaying the second side means an early raise of the first side's error
                    // would happen before secondEnded is set.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    secondEnded = true;
                    if (c.SecondFails) throw std::runtime_error("second");
                });
            ADD_FAILURE() << "nothing raised";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.Raised);
        }
        EXPECT_TRUE(firstEnded);
        EXPECT_TRUE(secondEnded) << "raised before the second side ended";
    }
}

}  // namespace
