#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Types.h"
#include "tests/support/TempFolder.h"

// Modification times a file system can hold, from the earliest to the latest
// 64-bit time, with the texts they must give under C.UTF-8 (month/day/year)
// in the row's time zone. Local times before 1601-01-01 00:00:00 UTC and past
// 9999-12-31 23:59:59 are held at those ends.
struct TFileTimeCase {
    const char* What;
    const char* Zone;  // TZ, POSIX style: "JST-9" is nine hours ahead of UTC
    int64_t Seconds;   // since 1970-01-01 00:00:00 UTC
    long Nanoseconds;
    const char* Text;       // the scan's date text
    const char* PanelText;  // the panel's: the same less its last three bytes
};

inline void PrintTo(const TFileTimeCase& c, std::ostream* os) { *os << c.What; }

inline const TFileTimeCase FileTimeCases[] = {
    {"a second after 1970 began", "UTC", 1, 0, "01/01/1970 00:00:01", "01/01/1970 00:00"},
    {"the last second before 1980", "UTC", 315532799, 0, "12/31/1979 23:59:59", "12/31/1979 23:59"},
    {"1980 begins", "UTC", 315532800, 0, "01/01/1980", "01/01/1"},
    {"late on the last packed day", "UTC", 4354819198, 0, "12/31/2107 23:59:58", "12/31/2107 23:59"},
    {"2108 begins", "UTC", 4354819200, 0, "01/01/2108", "01/01/2"},
    {"a leap day, nanoseconds dropped", "UTC", 951827696, 999999999, "02/29/2000 12:34:56", "02/29/2000 12:34"},
    {"a second before 1970", "UTC", -1, 0, "12/31/1969 23:59:59", "12/31/1969 23:59"},
    {"1601 begins", "UTC", -11644473600, 0, "01/01/1601", "01/01/1"},
    {"a second before 1601", "UTC", -11644473601, 0, "01/01/1601", "01/01/1"},
    {"1500", "UTC", -14831769600, 0, "01/01/1601", "01/01/1"},
    {"the earliest 64-bit time", "UTC", INT64_MIN, 0, "01/01/1601", "01/01/1"},
    {"the last second of 9999", "UTC", 253402300799, 0, "12/31/9999 23:59:59", "12/31/9999 23:59"},
    {"the year 10000", "UTC", 253402300800, 0, "12/31/9999 23:59:59", "12/31/9999 23:59"},
    {"the latest 64-bit time", "UTC", INT64_MAX, 0, "12/31/9999 23:59:59", "12/31/9999 23:59"},
    {"1601 in UTC, 1600 five hours behind", "EST5", -11644462800, 0, "01/01/1601", "01/01/1"},
    {"9999 in UTC, 10000 nine hours ahead", "JST-9", 253402286400, 0, "12/31/9999 23:59:59", "12/31/9999 23:59"},
    {"1500 nine hours ahead", "JST-9", -14831769600, 0, "01/01/1601 09:00:00", "01/01/1601 09:00"},
};

// A folder whose file system holds the widest span of times: tmpfs keeps
// any 64-bit time, ext4 only 1901 to 2446.
inline String TimeHoldingParent()
{
    struct stat st;
    if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return TempFolder::DefaultParent();
}

inline bool SetFileTime(const String& path, int64_t seconds, long nanoseconds)
{
    const timespec times[2] = {{time_t(seconds), nanoseconds}, {time_t(seconds), nanoseconds}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// The file's time set, or the test fails.
inline void SetModified(const String& path, int64_t seconds, long nanoseconds = 0)
{
    ASSERT_TRUE(SetFileTime(path, seconds, nanoseconds)) << path;
}

// Whether the file now has exactly that time: a file system may refuse a
// time or silently hold it at its own limit.
inline bool HasFileTime(const String& path, int64_t seconds, long nanoseconds)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_mtim.tv_sec == seconds && st.st_mtim.tv_nsec == nanoseconds;
}
