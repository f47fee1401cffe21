/*
 * Checks that a file time set from each TFileTimeCase row comes out as the row's local-time text,
 * both through a directory listing and through an open handle, and that this text parses back to
 * itself. Each row first probes whether the file system under TimeHoldingParent keeps that exact
 * time, and skips the row if not. The checks run inside ExpectInLocale with TZ set to the row's
 * zone. The lambda passed there returns its collected mismatch lines, and an empty string means
 * success.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileTimes.h"
#include "tests/support/InLocale.h"
#include "tests/support/TempFolder.h"

namespace {

// Every time a file can carry gives a local time, through the listing and
// through an open file alike, whose text is the row's and reads back.
class FileTimeTest : public ::testing::TestWithParam<TFileTimeCase> {};

TEST_P(FileTimeTest, GivesATextThatReadsBack)
{
    const TFileTimeCase& c = GetParam();
    {
        // The probe folder is scoped so it is gone before the real check; a time the file system
        // rounds or refuses would otherwise fail for reasons outside the code under test.
        TempFolder probe(TimeHoldingParent());
        WriteFileBytes(probe / "a.bmp", "x");
        if (!SetFileTime(probe / "a.bmp", c.Seconds, c.Nanoseconds) ||
            !HasFileTime(probe / "a.bmp", c.Seconds, c.Nanoseconds))
            GTEST_SKIP() << "the file system under " << TimeHoldingParent() << " does not hold this time";
    }
    ExpectInLocale("C.UTF-8", [&] {
        // tzset makes the C library re-read TZ; without it, local-time conversions could still use
        // the previous row's zone.
        setenv("TZ", c.Zone, 1);
        tzset();
        TempFolder folder(TimeHoldingParent());
        const String name = folder / "a.bmp";
        WriteFileBytes(name, "x");
        SetFileTime(name, c.Seconds, c.Nanoseconds);
        std::string failures;
        // Turns an exception into a failure line plus an empty text, so one failing path does not
        // stop the others; Mismatch then also reports that empty text against the row.
        auto text = [&failures](const char* what, const std::function<TDateTime()>& time) {
            try {
                return DateTimeToStr(time());
            } catch (const Exception& e) {
                failures += String(what) + " raised: " + e.Message() + "\n";
                return String();
            }
        };

        TSearchRec entry;
        // The listing is the only source of entry.LastWriteTime, so without it there is nothing to
        // compare and the lambda ends early.
        if (FindFirst(folder / "*.bmp", faAnyFile, entry) != 0) return std::string("the file is not listed\n");
        FindClose(entry);
        failures +=
            Mismatch("listed", text("listed", [&] { return FileTimeToLocalDateTime(entry.LastWriteTime); }), c.Text);

        // The open result is not checked here; a handle of -1 makes FileGetDateTime raise, as the
        // last test expects, and text records that as a failure.
        const int handle = open(name.c_str(), O_RDONLY);
        failures += Mismatch("open", text("open", [&] { return FileGetDateTime(handle); }), c.Text);
        close(handle);

        // Parses the row's own text and formats it again, so the round trip of the text format is
        // checked independently of any file.
        failures +=
            Mismatch("read back", text("read back", [&] { return TDateTime(c.Text, TDateTime::DateTime); }), c.Text);
        return failures;
    });
}

INSTANTIATE_TEST_SUITE_P(Times, FileTimeTest, ::testing::ValuesIn(FileTimeCases));

// -1 is never an open handle.
TEST(FileGetDateTime, AHandleThatIsNotOpenRaises) { EXPECT_THROW(FileGetDateTime(-1), EStreamError); }

}  // namespace
