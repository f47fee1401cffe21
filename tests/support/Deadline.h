#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

// Runs `check` in a fresh run of this test program that is killed after
// `seconds`, so that an open or read that waits for good fails the test
// instead of stopping the suite. The check returns what it found wrong, one
// line each, or an empty text. As with ExpectInLocale, the new process runs
// the test up to here again before the check.
inline void ExpectDoneWithin(unsigned seconds, const std::function<std::string()>& check)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(seconds);  // its default action ends the process
            const std::string failures = check();
            std::fputs(failures.c_str(), stderr);
            _exit(failures.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "a failure above, or killed after " << seconds << " s: something waited";
}
