/*
 * Tests the file-system layer. FILETIME values count 100-nanosecond ticks from 1601 and are built
 * here from Unix seconds by FileTimeOf; they are converted to local and calendar time. Other tests
 * cover existence, size, delete, rename and replace by name, including links and files over 4 GiB,
 * and the current directory. Listing with FindFirst, FindNext and FindClose is compared with the
 * all-at-once FindFiles over a folder holding one entry of each kind. Each test works in its own
 * TempFolder, and TimeZoneTest restores TZ afterwards.
 */
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/DateTime.h"
#include "base/FileSystem.h"
#include "base/SysUtils.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr uint64_t TicksPerSecond = 10000000;
// These are the seconds from 1601-01-01 to 1970-01-01, added to turn a Unix time into a FILETIME
// count; the origin test shows tick 0 as 1601-01-01.
constexpr int64_t EpochDifference = 11644473600LL;

FILETIME FileTimeOf(time_t unixSeconds, long nanoseconds = 0)
{
    FILETIME ft;
    // Unix 0 gives 11644473600 × 10000000 ticks. Nanoseconds are cut to whole ticks, so 123456789
    // ns adds 1234567.
    ft.Value = static_cast<uint64_t>(unixSeconds + EpochDifference) * TicksPerSecond + nanoseconds / 100;
    return ft;
}

void SetModified(const String& fileName, time_t unixSeconds, long nanoseconds = 0)
{
    const timespec times[2] = {{unixSeconds, nanoseconds}, {unixSeconds, nanoseconds}};
    // AT_SYMLINK_NOFOLLOW dates a link itself rather than its target. Access and modification
    // times are set alike.
    ASSERT_EQ(utimensat(AT_FDCWD, fileName.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A time zone for one test, restored afterwards.
class TimeZoneTest : public ::testing::Test {
protected:
    void SetZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        // tzset makes the C library reread TZ; without it, local-time conversions keep the
        // previous zone.
        tzset();
    }
    void TearDown() override
    {
        if (FHadZone)
            setenv("TZ", FSavedZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // These are captured when the fixture is built, before any SetZone, so TearDown can restore
    // the zone or its absence. The members are declared in this order so the later two read
    // FInitial after it is set. The text is copied because setenv may change the memory that
    // getenv returned.
    const char* FInitial = std::getenv("TZ");
    bool FHadZone = FInitial != nullptr;
    String FSavedZone = FInitial != nullptr ? FInitial : "";
};

TEST_F(TimeZoneTest, EachFileTimeTakesTheOffsetOfItsOwnDate)
{
    SetZone("Europe/Berlin");
    const time_t january = 1705320000;  // 2024-01-15 12:00:00 UTC
    const time_t july = 1721044800;     // 2024-07-15 12:00:00 UTC
    FILETIME local;
    // Berlin is one hour ahead in January and two hours ahead in July, so the offset must come
    // from each time's own date.
    ASSERT_TRUE(FileTimeToLocalFileTime(FileTimeOf(january), local));
    EXPECT_EQ(local.Value, FileTimeOf(january + 3600).Value);
    ASSERT_TRUE(FileTimeToLocalFileTime(FileTimeOf(july), local));
    EXPECT_EQ(local.Value, FileTimeOf(july + 7200).Value);

    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(local, st));
    // 12:00 UTC plus two hours gives 14:00 local time.
    EXPECT_EQ(SystemTimeToDateTime(st).Val, EncodeDateTime(2024, 7, 15, 14, 0, 0, 0).Val);
}

TEST(FileTime, SplitsWithoutZoneConversion)
{
    SYSTEMTIME st;
    // The 123456789 ns become 123 ms; the part below a millisecond is dropped.
    ASSERT_TRUE(FileTimeToSystemTime(FileTimeOf(951827696, 123456789), st));  // 2000-02-29 12:34:56.123 UTC
    EXPECT_EQ(st.wYear, 2000);
    EXPECT_EQ(st.wMonth, 2);
    EXPECT_EQ(st.wDay, 29);
    EXPECT_EQ(st.wDayOfWeek, 2);  // a Tuesday
    EXPECT_EQ(st.wHour, 12);
    EXPECT_EQ(st.wMinute, 34);
    EXPECT_EQ(st.wSecond, 56);
    EXPECT_EQ(st.wMilliseconds, 123);

    // A default FILETIME is expected to be the origin: 1 January 1601, a Monday. Day of week 1 is
    // Monday when, as the Tuesday above implies, Sunday is 0.
    FILETIME origin;
    ASSERT_TRUE(FileTimeToSystemTime(origin, st));
    EXPECT_EQ(st.wYear * 10000 + st.wMonth * 100 + st.wDay, 16010101);
    EXPECT_EQ(st.wDayOfWeek, 1);
}

class FileNamesTest : public ::testing::Test {
protected:
    TempFolder Folder;
};

TEST_F(FileNamesTest, ExistenceTellsFilesFromFolders)
{
    WriteFileBytes(Folder / "file", "12345");
    ASSERT_EQ(mkdir((Folder / "dir").c_str(), 0755), 0);
    ASSERT_EQ(symlink("file", (Folder / "link").c_str()), 0);
    ASSERT_EQ(symlink("missing", (Folder / "broken").c_str()), 0);

    struct TCase {
        const char* name;
        bool file, folder;
    };
    // A link to a file counts as a file, while a link to nothing counts as neither a file nor a
    // folder.
    const TCase cases[] = {
        {"file", true, false},    {"dir", false, true},      {"link", true, false},
        {"broken", false, false}, {"missing", false, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FileExists(Folder / c.name), c.file) << c.name;
        EXPECT_EQ(DirectoryExists(Folder / c.name), c.folder) << c.name;
    }
    EXPECT_EQ(FileSizeByName(Folder / "file"), 5);
    EXPECT_EQ(FileSizeByName(Folder / "missing"), -1);
    EXPECT_TRUE(DeleteFile(Folder / "file"));
    EXPECT_FALSE(FileExists(Folder / "file"));
    // Deleting a file that is gone reports false rather than raising.
    EXPECT_FALSE(DeleteFile(Folder / "file"));
}

TEST_F(FileNamesTest, SizesBeyondFourGigabytes)
{
    const String name = Folder / "big";
    const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 5 << 30 bytes is 5 GiB, beyond what 32 bits hold. The file is extended without writing, and
    // the test is skipped where that fails.
    const bool sized = ftruncate(fd, int64_t(5) << 30) == 0;
    close(fd);
    if (!sized) GTEST_SKIP() << "no sparse files here";
    EXPECT_EQ(FileSizeByName(name), int64_t(5) << 30);
}

TEST_F(FileNamesTest, RenameRefusesAnExistingNameAndReplaceTakesIt)
{
    WriteFileBytes(Folder / "tmp.dat", "new");
    WriteFileBytes(Folder / "cache.dat", "old");
    // RenameFile refuses an existing target and leaves both files as they were. ReplaceFile then
    // takes the name, and the source disappears.
    EXPECT_FALSE(RenameFile(Folder / "tmp.dat", Folder / "cache.dat"));
    EXPECT_EQ(ReadFileBytes(Folder / "cache.dat"), "old");
    EXPECT_EQ(ReadFileBytes(Folder / "tmp.dat"), "new");

    EXPECT_TRUE(ReplaceFile(Folder / "tmp.dat", Folder / "cache.dat"));
    EXPECT_EQ(ReadFileBytes(Folder / "cache.dat"), "new");
    EXPECT_FALSE(FileExists(Folder / "tmp.dat"));

    EXPECT_TRUE(RenameFile(Folder / "cache.dat", Folder / "moved.dat"));
    EXPECT_FALSE(FileExists(Folder / "cache.dat"));
    EXPECT_EQ(ReadFileBytes(Folder / "moved.dat"), "new");
    // Renaming fails once the source name no longer exists.
    EXPECT_FALSE(RenameFile(Folder / "cache.dat", Folder / "other.dat"));
}

// A link at the new name is replaced, never written through; a move that
// cannot be made changes nothing and says why.
TEST_F(FileNamesTest, ReplaceTakesALinksPlaceAndAFailedOneChangesNothing)
{
    TempFolder outside;
    WriteFileBytes(outside / "victim.txt", "precious");
    // The link holds an absolute path into a second TempFolder, so its target lies outside Folder.
    ASSERT_EQ(symlink((outside / "victim.txt").c_str(), (Folder / "cache.dat").c_str()), 0);
    WriteFileBytes(Folder / "tmp.dat", "new");
    EXPECT_TRUE(ReplaceFile(Folder / "tmp.dat", Folder / "cache.dat"));
    EXPECT_EQ(ReadFileBytes(Folder / "cache.dat"), "new");
    EXPECT_EQ(ReadFileBytes(outside / "victim.txt"), "precious");

    WriteFileBytes(Folder / "tmp.dat", "newer");
    ASSERT_EQ(mkdir((Folder / "full").c_str(), 0755), 0);
    WriteFileBytes(Folder / "full/x", "x");
    // errno is cleared first, so a nonzero value afterwards comes from this call. A file cannot
    // replace a folder that still holds an entry.
    errno = 0;
    EXPECT_FALSE(ReplaceFile(Folder / "tmp.dat", Folder / "full"));
    EXPECT_NE(errno, 0);
    EXPECT_EQ(ReadFileBytes(Folder / "tmp.dat"), "newer");
    EXPECT_EQ(ReadFileBytes(Folder / "full/x"), "x");
}

TEST_F(FileNamesTest, CurrentDirectory)
{
    const String previous = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(Folder.Path()));
    // A relative name resolves against the new current directory, so the file lands in Folder.
    WriteFileBytes("here.txt", "");
    EXPECT_TRUE(FileExists(Folder / "here.txt"));
    EXPECT_FALSE(SetCurrentDir(Folder / "missing"));
    ASSERT_TRUE(SetCurrentDir(previous));
    EXPECT_EQ(GetCurrentDir(), previous);
}

// A folder holding one entry of each kind the listing tells apart.
class FindFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFileBytes(Folder / "a.png", "12345");
        WriteFileBytes(Folder / ".hidden.jpg", "1");
        WriteFileBytes(Folder / "ro.txt", "");
        // Mode 0444 leaves no write permission, which the listing reports as faReadOnly.
        chmod((Folder / "ro.txt").c_str(), 0444);
        WriteFileBytes(Folder / BinaryName, "12");
        ASSERT_EQ(mkdir((Folder / "sub.jpg").c_str(), 0755), 0);
        ASSERT_EQ(mkfifo((Folder / "pipe").c_str(), 0644), 0);
        ASSERT_EQ(symlink("a.png", (Folder / "link.png").c_str()), 0);
        ASSERT_EQ(symlink("missing", (Folder / "broken.png").c_str()), 0);
        // The time is half a second past a whole second, so the listing's time must keep
        // sub-second precision.
        SetModified(Folder / "a.png", 1721044800, 500000000);
    }

    // Name -> attributes of every entry listed.
    std::map<String, int> List(const String& mask, int attr)
    {
        std::map<String, int> found;
        TSearchRec rec;
        // FindClose runs only after a successful FindFirst, because a failed one leaves no handle
        // open.
        if (FindFirst(Folder / mask, attr, rec) == 0) {
            do {
                EXPECT_TRUE(found.emplace(rec.Name, rec.Attr).second) << "listed twice: " << rec.Name;
                // Records keeps each name's full record for the size and time checks made after
                // the listing.
                Records[rec.Name] = rec;
            } while (FindNext(rec) == 0);
            FindClose(rec);
        }
        return found;
    }

    TempFolder Folder;
    const String BinaryName = "\xff\xfe-\x81.bmp";  // not UTF-8
    std::map<String, TSearchRec> Records;
};

TEST_F(FindFilesTest, EveryEntryWithItsAttributes)
{
    // Regular files are faArchive, and dot-names add faHidden. The pipe and the dangling link are
    // faSysFile, while a link to a file takes its target's kind.
    const std::map<String, int> expected = {
        {".", faDirectory},
        {"..", faDirectory},
        {"a.png", faArchive},
        {".hidden.jpg", faArchive | faHidden},
        {"ro.txt", faArchive | faReadOnly},
        {BinaryName, faArchive},
        {"sub.jpg", faDirectory},
        {"pipe", faSysFile},
        {"link.png", faArchive},
        {"broken.png", faSysFile},
    };
    EXPECT_EQ(List("*.*", faAnyFile), expected);
    // Both masks match every name, including names without a dot.
    EXPECT_EQ(List("*", faAnyFile), expected);

    EXPECT_EQ(Records["a.png"].Size, 5);
    EXPECT_EQ(Records["a.png"].LastWriteTime.Value, FileTimeOf(1721044800, 500000000).Value);
    EXPECT_EQ(Records["link.png"].Size, 5);  // the link's target
    EXPECT_EQ(Records["sub.jpg"].Size, 0);
}

TEST_F(FindFilesTest, AttributesNotAskedForLeaveEntriesOut)
{
    struct TCase {
        int attr;
        std::vector<String> names;
    };
    // Plain files, links to files and read-only files appear with attribute 0, so faReadOnly adds
    // nothing. faHidden adds the dot file, faDirectory adds ., .. and the folder, and faSysFile
    // adds the pipe and the dangling link.
    const TCase cases[] = {
        {0, {"a.png", "ro.txt", BinaryName, "link.png"}},
        {faReadOnly | faArchive, {"a.png", "ro.txt", BinaryName, "link.png"}},
        {faHidden, {"a.png", ".hidden.jpg", "ro.txt", BinaryName, "link.png"}},
        {faDirectory, {".", "..", "a.png", "ro.txt", BinaryName, "sub.jpg", "link.png"}},
        {faSysFile, {"a.png", "ro.txt", BinaryName, "pipe", "link.png", "broken.png"}},
    };
    for (const TCase& c : cases) {
        std::vector<String> names;
        for (const auto& entry : List("*.*", c.attr)) names.push_back(entry.first);
        std::vector<String> expected = c.names;
        // The map yields names in sorted order, so the expectation is sorted to match.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << "attr " << c.attr;
    }
}

TEST_F(FindFilesTest, MaskSelectsNames)
{
    std::vector<String> names;
    for (const auto& entry : List("*.png", faAnyFile)) names.push_back(entry.first);
    // The mask matches the dangling link too, since matching goes by name alone.
    EXPECT_EQ(names, (std::vector<String>{"a.png", "broken.png", "link.png"}));
}

// All at once: the same entries with the same descriptions as a search,
// without . and .., those the filter keeps; and so in a folder large enough
// to be described on two threads, odd entries in both halves.
TEST_F(FindFilesTest, AllAtOnceDescribesEachEntryAsTheSearchDoes)
{
    std::vector<TSearchRec> found;
    ASSERT_TRUE(FindFiles(
        Folder.Path(), [](const String&) { return true; }, found));
    std::map<String, int> attrs;
    for (const TSearchRec& rec : found) EXPECT_TRUE(attrs.emplace(rec.Name, rec.Attr).second) << rec.Name;
    std::map<String, int> expected = List("*.*", faAnyFile);
    expected.erase(".");
    expected.erase("..");
    EXPECT_EQ(attrs, expected);
    for (const TSearchRec& rec : found) {
        // Size and time must equal those in the FindFirst record of the same name.
        EXPECT_EQ(rec.Size, Records[rec.Name].Size) << rec.Name;
        EXPECT_EQ(rec.LastWriteTime.Value, Records[rec.Name].LastWriteTime.Value) << rec.Name;
    }

    ASSERT_TRUE(FindFiles(
        Folder.Path(), [](const String& name) { return ExtractFileExt(name) == ".png"; }, found));
    std::set<String> names;
    for (const TSearchRec& rec : found) names.insert(rec.Name);
    EXPECT_EQ(names, (std::set<String>{"a.png", "link.png", "broken.png"}));

    // The three names turned into folders sit at the first, middle and last index, so each half of
    // the split meets a different kind.
    for (int i = 0; i < 3000; ++i) WriteFileBytes(Folder / ("many" + std::to_string(i)), "");
    for (const char* name : {"many0", "many1500", "many2999"}) {
        ASSERT_EQ(unlink((Folder / name).c_str()), 0);
        ASSERT_EQ(mkdir((Folder / name).c_str(), 0755), 0);
    }
    ASSERT_TRUE(FindFiles(
        Folder.Path(), [](const String& name) { return name.rfind("many", 0) == 0; }, found));
    ASSERT_EQ(found.size(), 3000u);
    int folders = 0;
    for (const TSearchRec& rec : found) {
        const bool folder = rec.Name == "many0" || rec.Name == "many1500" || rec.Name == "many2999";
        EXPECT_EQ(rec.Attr, folder ? faDirectory : faArchive) << rec.Name;
        folders += folder;
    }
    EXPECT_EQ(folders, 3);

    // For a missing folder, FindFiles returns false and empties the vector that still held the
    // previous 3000 entries.
    EXPECT_FALSE(FindFiles(
        Folder / "missing", [](const String&) { return true; }, found));
    EXPECT_TRUE(found.empty());
}

TEST_F(FindFilesTest, NothingToListReportsFailure)
{
    TSearchRec rec;
    EXPECT_NE(FindFirst(Folder / "missing/*.*", faAnyFile, rec), 0);
    EXPECT_NE(FindFirst(Folder / "*.gif", faAnyFile, rec), 0);
    // After a failed FindFirst the handle is null, so FindClose is not needed.
    EXPECT_EQ(rec.FindHandle, nullptr);  // nothing left to close
}

}  // namespace
