#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "SyncTestSupport.h"

// The file system calls of a record removal, seen from inside this test
// program: it defines fsync and rename itself, which the program's own calls
// reach before the C library's. Both pass on to the system unchanged unless
// a test is watching or failing them.

namespace {

std::vector<std::string>* Calls = nullptr;  // when set, every call, in order
std::string FailSyncOf;                     // a file whose fsync fails with EIO
std::string FailRenameTo;                   // a name that renames onto fail with EBUSY

std::string PathOfHandle(int handle)
{
    char path[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(handle)).c_str(), path, sizeof path);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

}  // namespace

extern "C" int fsync(int handle)
{
    const std::string path = PathOfHandle(handle);
    if (Calls) Calls->push_back("fsync " + path);
    if (!FailSyncOf.empty() && path == FailSyncOf) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fsync, handle));
}

extern "C" int rename(const char* oldName, const char* newName) noexcept
{
    if (Calls) Calls->push_back(std::string("rename ") + oldName + " " + newName);
    if (!FailRenameTo.empty() && newName == FailRenameTo) {
        errno = EBUSY;
        return -1;
    }
    return renameat(AT_FDCWD, oldName, AT_FDCWD, newName);
}

namespace {

class DurableReplaceTest : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        char real[4096];
        ASSERT_NE(realpath(Folder.c_str(), real), nullptr);
        RealFolder = real;
        WriteImages({"a.bmp", "b.bmp", "c.bmp"});
        ASSERT_TRUE(ScanAndBuild());
        Built = CacheBytes();
        ASSERT_EQ(CachedNames(), (std::vector<String>{"a.bmp", "b.bmp", "c.bmp"}));
        remove(PathOf("b.bmp").c_str());
    }
    void TearDown() override
    {
        Calls = nullptr;
        FailSyncOf.clear();
        FailRenameTo.clear();
        SyncTest::TearDown();
    }

    // The catalogue as built, less its second record, cut by the records'
    // own length fields.
    TBytes WithoutSecondRecord() const
    {
        const size_t first = size_t(GetInt32(Built, 0));
        const size_t second = size_t(GetInt32(Built, first));
        TBytes bytes(Built.begin(), Built.begin() + long(first));
        bytes.insert(bytes.end(), Built.begin() + long(first + second), Built.end());
        return bytes;
    }

    // The removal, as the Load command runs it after a scan.
    bool RemoveStale()
    {
        LoadCache();
        ScanFolder(Folder);
        return RemoveStaleEntries();
    }

    String RealFolder;
    TBytes Built;
};

// tmp.dat is on the disk before it takes cache.dat's name, and the folder
// after, so that a power cut leaves one catalogue or the other.
TEST_F(DurableReplaceTest, WorkFileReachesTheDiskBeforeTheRenameAndTheFolderAfter)
{
    std::vector<std::string> calls;
    Calls = &calls;
    EXPECT_TRUE(RemoveStale());
    Calls = nullptr;

    const std::vector<std::string> expected = {
        "fsync " + RealFolder + "/tmp.dat",
        "rename " + Folder + "/tmp.dat " + Folder + "/cache.dat",
        "fsync " + RealFolder,
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(CacheBytes(), WithoutSecondRecord());
    EXPECT_EQ(CachedNames(), (std::vector<String>{"a.bmp", "c.bmp"}));
}

TEST_F(DurableReplaceTest, AWorkFileThatCannotBeFlushedLeavesCacheDatAsItWas)
{
    std::vector<std::string> calls;
    Calls = &calls;
    FailSyncOf = RealFolder + "/tmp.dat";
    try {
        RemoveStale();
        ADD_FAILURE() << "the removal went on past a failed flush";
    } catch (const EWriteError& e) {
        EXPECT_NE(e.Message().find("tmp.dat"), String::npos) << e.Message();
        EXPECT_NE(e.Message().find("Input/output error"), String::npos) << e.Message();
    }
    Calls = nullptr;
    EXPECT_EQ(calls, std::vector<std::string>{"fsync " + RealFolder + "/tmp.dat"});
    EXPECT_EQ(CacheBytes(), Built);
}

// A replacement that fails leaves the catalogue in memory as on the disk,
// so that the next removal in the same run still cuts the right bytes.
TEST_F(DurableReplaceTest, AFailedReplacementChangesNeitherTheFileNorTheList)
{
    LoadCache();
    ASSERT_EQ(RecordNames(), (std::vector<String>{"a.bmp", "b.bmp", "c.bmp"}));
    TInfoList* second = Record(1);
    TInfoList* third = Record(2);
    const TBytes firstTwo(Built.begin(), Built.end() - third->RecordLength);
    FailRenameTo = Folder + "/cache.dat";
    try {
        RemoveCacheRecords({second});
        ADD_FAILURE() << "a failed replacement passed for done";
    } catch (const EWriteError& e) {
        EXPECT_NE(e.Message().find("cache.dat"), String::npos) << e.Message();
        EXPECT_NE(e.Message().find("Device or resource busy"), String::npos) << e.Message();
    }
    EXPECT_EQ(CacheBytes(), Built);
    EXPECT_FALSE(FileExists(PathOf("tmp.dat")));
    EXPECT_EQ(RecordNames(), (std::vector<String>{"a.bmp", "b.bmp", "c.bmp"}));

    FailRenameTo.clear();
    RemoveCacheRecords({third});
    EXPECT_EQ(CacheBytes(), firstTwo);
    EXPECT_EQ(RecordNames(), (std::vector<String>{"a.bmp", "b.bmp"}));
}

// Copied on a worker while this thread waits, a removal ends as one copied
// here: the same bytes, and a failure reaches the caller with nothing
// changed.
TEST_F(DurableReplaceTest, ARemovalCopiedOnAWorkerEndsAsOneCopiedHere)
{
    LoadCache();
    TInfoList* second = Record(1);
    const auto wait = [] { usleep(1000); };
    FailSyncOf = RealFolder + "/tmp.dat";
    EXPECT_THROW(RemoveCacheRecords({second}, wait), EWriteError);
    EXPECT_EQ(CacheBytes(), Built);
    EXPECT_FALSE(FileExists(PathOf("tmp.dat")));
    EXPECT_EQ(RecordNames(), (std::vector<String>{"a.bmp", "b.bmp", "c.bmp"}));

    FailSyncOf.clear();
    RemoveCacheRecords({second}, wait);
    EXPECT_EQ(CacheBytes(), WithoutSecondRecord());
    EXPECT_EQ(RecordNames(), (std::vector<String>{"a.bmp", "c.bmp"}));
}

// Whatever holds the work file's name when a removal starts, the removal
// makes a file of its own there, and nothing behind a link is touched.
TEST_F(DurableReplaceTest, WorkFileIsMadeAnewWhateverHoldsItsName)
{
    TempFolder outside;
    const String victim = outside / "victim.txt";
    const std::pair<const char*, std::function<void()>> leftovers[] = {
        {"left by a stopped run", [this] { WriteFileBytes(PathOf("tmp.dat"), "half a catalogue"); }},
        {"a link to a file outside", [&] { ASSERT_EQ(symlink(victim.c_str(), PathOf("tmp.dat").c_str()), 0); }},
        {"a link to nothing", [&] { ASSERT_EQ(symlink((outside / "absent").c_str(), PathOf("tmp.dat").c_str()), 0); }},
    };
    for (const auto& [what, leave] : leftovers) {
        SCOPED_TRACE(what);
        WriteFileBytes(CacheFileName, Built);
        WriteFileBytes(victim, "precious");
        leave();
        EXPECT_TRUE(RemoveStale());
        EXPECT_EQ(CacheBytes(), WithoutSecondRecord());
        EXPECT_FALSE(FileExists(PathOf("tmp.dat")));
        EXPECT_EQ(ReadFileBytes(victim), "precious");
        EXPECT_FALSE(FileExists(outside / "absent"));
    }
}

}  // namespace
