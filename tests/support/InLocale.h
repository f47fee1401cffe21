#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <locale.h>
#include <string>
#include <unistd.h>

// Runs `check` in a fresh run of this test program under LC_ALL=`locale`:
// the platform takes its date formats and its collation from the locale
// once per run, so only a new process can be given another one. The check
// returns what it found wrong, one line each, or an empty text. The test
// fails when the locale is not installed (scripts/ensure-deps generates
// the ones the tests use).
//
// A death test in the thread-safe style starts the program anew, runs the
// test up to here again and then the check; whatever the test did before
// this call, it does again in that process.
inline void ExpectInLocale(const char* locale, const std::function<std::string()>& check)
{
    const locale_t installed = newlocale(LC_ALL_MASK, locale, locale_t(0));
    if (installed == locale_t(0)) {
        ADD_FAILURE() << "The locale " << locale << " is not installed; scripts/ensure-deps generates it.";
        return;
    }
    freelocale(installed);

    const char* const saved = std::getenv("LC_ALL");
    const std::string previous = saved ? saved : "";
    setenv("LC_ALL", locale, 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string failures = check();
            std::fputs(failures.c_str(), stderr);
            // No exit handlers: the leak check of the sanitizer build has
            // nothing to say about a process that ends here on purpose.
            _exit(failures.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "under LC_ALL=" << locale;
    if (saved)
        setenv("LC_ALL", previous.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// One line for ExpectInLocale's report when got differs from want.
inline std::string Mismatch(const std::string& what, const std::string& got, const std::string& want)
{
    return got == want ? std::string() : what + ": got \"" + got + "\", want \"" + want + "\"\n";
}
