// The main window pointed at a folder nobody vetted (see
// catalogue/HostileFolder.h): the Load command completes on the build path
// and on the sync path, every listed file gets a panel or is skipped, nothing
// escapes the command, and cache.dat reads back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "HostileFolder.h"
#include "base/Lists.h"
#include "base/Streams.h"
#include "catalogue/FolderScan.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/CacheRecords.h"
#include "widgets/Menus.h"
#include "widgets/Simulate.h"

namespace {

class HostileGridTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Application->Initialize();
        FolderName = Folder.Path();
        Made = MakeHostileFolder(FolderName, THUMBVIEW_TESTDATA);
    }

    // Runs File > Load as the user does; what escapes goes to Errors.
    void Load()
    {
        SimulateChooseMenuItem(Window->Load1);
        EXPECT_EQ(Errors, std::vector<String>{});
        EXPECT_FALSE(Window->Load1->Enabled()) << "the load did not complete";
    }

    std::vector<String> RecordNames() const
    {
        std::vector<String> names;
        for (int i = 0; i < ThumbList->Count(); ++i)
            names.push_back(static_cast<TInfoList*>(ThumbList->Items(i))->FileName);
        return names;
    }

    // One panel per record, each record for one listed file; the records of
    // damaged thumbnails left the catalogue after the grid, their panels stay.
    void ExpectGridOfListedFiles(int damagedRecords = 0)
    {
        EXPECT_EQ(Window->PanelList->Count(), ThumbList->Count() + damagedRecords);
        std::set<String> listed;
        for (int i = 0; i < FolderFiles->Count(); ++i) listed.insert(FolderFiles->Strings(i));
        std::set<String> seen;
        for (const String& name : RecordNames()) {
            EXPECT_TRUE(listed.count(name)) << name;
            EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
        }
        for (const String& name : Made.ZeroLength) EXPECT_FALSE(seen.count(name)) << name;
        for (const String& name : Made.Unreadable) EXPECT_FALSE(seen.count(name)) << name;
    }

    // The records of cache.dat read afresh after the window has gone: the
    // records add up to the file, and reading cuts nothing.
    std::vector<String> CachedNames()
    {
        const int64_t size = int64_t(std::filesystem::file_size(CacheFile()));
        ThumbList = new TList;
        LoadCache();
        CloseCacheStream(CacheStream);
        int64_t total = 0;
        for (int i = 0; i < ThumbList->Count(); ++i)
            total += static_cast<TInfoList*>(ThumbList->Items(i))->RecordLength;
        EXPECT_EQ(total, size);
        EXPECT_EQ(int64_t(std::filesystem::file_size(CacheFile())), size);
        const std::vector<String> names = RecordNames();
        for (int i = 0; i < ThumbList->Count(); ++i) FreeRecord(static_cast<TInfoList*>(ThumbList->Items(i)));
        delete ThumbList;
        ThumbList = nullptr;
        FreeRetiredRecords();
        return names;
    }

    // Turns the end-of-image marker of the index-th record's thumbnail into a
    // start-of-image marker; the record's lengths stay right.
    void DamageThumbnail(int index)
    {
        std::vector<TRawRecord> records = ParseRecords(ReadFileBytes<TBytes>(CacheFile()));
        TBytes& jpeg = records.at(size_t(index)).Jpeg;
        ASSERT_GE(jpeg.size(), 2u);
        ASSERT_EQ(TBytes(jpeg.end() - 2, jpeg.end()), (TBytes{0xFF, 0xD9}));
        jpeg.back() = 0xD8;
        WriteFileBytes(CacheFile(), JoinRecords(records));
    }

    String FolderName;
    THostileFolder Made;
};

TEST_F(HostileGridTest, LoadCompletesOnTheBuildAndTheSyncPath)
{
    const TAddressSpaceLimit limit(SweepHeadroom());
    // No cache.dat yet: the build path, and the panels decode their files.
    Start();
    ASSERT_FALSE(Window->CacheValid);
    Load();
    ExpectGridOfListedFiles();
    const std::vector<String> built = RecordNames();
    EXPECT_FALSE(built.empty());
    CloseWindow();
    EXPECT_EQ(CachedNames(), built);

    // The folder changes, one stored thumbnail is damaged (its end-of-image
    // marker made a start-of-image marker) and cache.dat gains a torn record
    // at its end; the next start synchronises, and the panels draw the stored
    // thumbnails.
    std::set<String> removed;
    for (size_t i = 0; i < built.size(); i += 7)
        if (!std::filesystem::is_symlink(Folder / built[i])) removed.insert(built[i]);
    for (const String& name : removed) std::filesystem::remove(Folder / name);
    const String damaged = built[1];
    ASSERT_FALSE(removed.count(damaged));
    DamageThumbnail(1);
    std::ofstream(CacheFile(), std::ios::binary | std::ios::app).write("\x28\0\0\0\x07\0", 6);

    Start();
    ASSERT_TRUE(Window->CacheValid);
    Load();
    ExpectGridOfListedFiles(1);
    const std::vector<String> synced = RecordNames();
    for (const String& name : built)
        EXPECT_EQ(std::count(synced.begin(), synced.end(), name), removed.count(name) || name == damaged ? 0 : 1)
            << name;
    CloseWindow();
    EXPECT_EQ(CachedNames(), synced);

    // The damaged record is made anew from its image, at the end.
    Start();
    Load();
    ExpectGridOfListedFiles();
    std::vector<String> rebuilt = synced;
    rebuilt.push_back(damaged);
    EXPECT_EQ(RecordNames(), rebuilt);
    CloseWindow();

    // Nothing changed since: a further load matches every record again, odd
    // dates included, and leaves cache.dat as it was.
    const String before = ReadFileBytes(CacheFile());
    Start();
    Load();
    ExpectGridOfListedFiles();
    CloseWindow();
    EXPECT_TRUE(ReadFileBytes(CacheFile()) == before) << "a load over an unchanged folder changed cache.dat";

    ExpectSweepWithinMemory(limit);
}

}  // namespace
