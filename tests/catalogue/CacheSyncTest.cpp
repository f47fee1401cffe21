/*
 * Tests how cache.dat is built, kept in step with its folder and read, driving the SyncTest
 * fixture's steps either whole (ScanAndBuild, Synchronise) or one at a time in the order
 * LoadCache, ScanFolder, RemoveStaleEntries, AppendNewFiles. Results are checked by record names,
 * by whether CacheStream is left open, and by the raw bytes of the file. RecordBytes slices the
 * file by each record's RecordLength, so a test can build the expected file by joining the records
 * it keeps. The ReadWhileScanning cases run one setup twice, reading then listing and then
 * LoadCacheWhileScanning, and compare the two outcomes field by field.
 */
#include <csignal>
#include <functional>
#include <sys/resource.h>

#include "SyncTestSupport.h"
#include "base/SysUtils.h"
#include "widgets/ComCtrls.h"

namespace {

class CacheSyncTest : public SyncTest {
protected:
    // The byte range of each record of cache.dat, by the lengths in ThumbList.
    std::vector<TBytes> RecordBytes()
    {
        // LoadCache fills ThumbList from the file, and the stream is closed before the bytes are
        // read back.
        LoadCache();
        CloseCacheStream(CacheStream);
        const TBytes bytes = CacheBytes();
        std::vector<TBytes> records;
        // Records lie back to back, so each slice starts where the last ended: lengths 300 and 280
        // give bytes 0 to 300 and 300 to 580.
        size_t at = 0;
        for (int i = 0; i < ThumbList->Count(); ++i) {
            records.emplace_back(bytes.begin() + at, bytes.begin() + at + Record(i)->RecordLength);
            at += Record(i)->RecordLength;
        }
        // The lengths must add up to the whole file, or some bytes belong to no record.
        EXPECT_EQ(at, bytes.size());
        return records;
    }

    // Concatenates the parts in order; an empty list gives no bytes.
    static TBytes Join(const std::vector<TBytes>& parts)
    {
        TBytes joined;
        for (const TBytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
        return joined;
    }

    // tmp.dat is the work file that a rewrite renames onto cache.dat; after a finished rewrite it
    // must be gone.
    bool WorkFileExists() const { return FileExists(PathOf("tmp.dat")); }
};

TEST_F(CacheSyncTest, BuildMakesOneRecordPerFileInListOrder)
{
    WriteImages({"c.png", "a.bmp", "B.jpg"});
    // The 100 bytes must not survive in front of the records.
    WriteFileBytes(CacheFileName, TBytes(100, 'x'));  // recreated, not appended to

    EXPECT_TRUE(ScanAndBuild());

    EXPECT_EQ(CacheStream, nullptr);
    // The images were written as c, a, B, and the records come out sorted with case ignored.
    EXPECT_EQ(RecordNames(), (std::vector<String>{"a.bmp", "B.jpg", "c.png"}));
    // Times are compared as raw doubles, so the record must hold the listed time exactly.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Record(i)->Modified.Val, ListedTime(i).Val);
    EXPECT_EQ(CachedNames(), (std::vector<String>{"a.bmp", "B.jpg", "c.png"}));
}

TEST_F(CacheSyncTest, BuildWorksInTheScannedFolderWhateverTheCurrentOne)
{
    WriteImages({"a.bmp"});
    ASSERT_TRUE(SetCurrentDir("/"));

    EXPECT_TRUE(ScanAndBuild());

    EXPECT_EQ(RecordNames(), std::vector<String>{"a.bmp"});
    // The build leaves the scanned folder as the current one instead of going back to /.
    EXPECT_EQ(GetCurrentDir(), Folder);
}

TEST_F(CacheSyncTest, BuildSkipsTheDamagedFile)
{
    WriteImages({"a.bmp", "b.bmp", "c.bmp"});
    // b.bmp keeps only a header too short to be read as an image; the build drops it and still
    // reports success.
    WriteFileBytes(PathOf("b.bmp"), {'B', 'M', 0, 0});

    EXPECT_TRUE(ScanAndBuild());

    EXPECT_EQ(RecordNames(), (std::vector<String>{"a.bmp", "c.bmp"}));
    EXPECT_EQ(CachedNames(), (std::vector<String>{"a.bmp", "c.bmp"}));
}

TEST_F(CacheSyncTest, BuildOfAnEmptyListEmptiesTheCache)
{
    WriteFileBytes(CacheFileName, TBytes(100, 'x'));
    // This record is what the build must retire; it is counted below instead of being freed.
    ThumbList->Add(new TInfoList);
    const int retired = RetiredRecordCount();

    EXPECT_TRUE(ScanAndBuild());

    EXPECT_EQ(FolderFiles->Count(), 0);
    EXPECT_EQ(ThumbList->Count(), 0);
    // The record left in ThumbList is moved to the retired records, one more than before.
    EXPECT_EQ(RetiredRecordCount(), retired + 1);
    EXPECT_TRUE(FileExists(CacheFileName));
    EXPECT_TRUE(CacheBytes().empty());
    EXPECT_EQ(CacheStream, nullptr);
}

TEST_F(CacheSyncTest, StopRequestEndsTheBuildAfterTheFirstRecord)
{
    WriteImages({"a.bmp", "b.bmp", "c.bmp"});
    // With the stop flag set before the build, one record is written, then the build returns
    // false.
    AbortLoad = true;

    EXPECT_FALSE(ScanAndBuild());

    EXPECT_EQ(RecordNames(), std::vector<String>{"a.bmp"});
    ASSERT_NE(CacheStream, nullptr);
    // The stream stays open at the end of the one record, and the write below shows it is still
    // writable.
    EXPECT_EQ(CacheStream->Position(), Record(0)->RecordLength);
    const uint8_t byte = 0;
    EXPECT_EQ(CacheStream->Write(&byte, 1), 1);  // still open for writing
}

TEST_F(CacheSyncTest, BuildStepsTheProgressBar)
{
    WriteImages({"a.bmp", "b.bmp", "c.bmp"});
    TProgressBar bar(nullptr);
    bar.SetStep(1);
    // Starting at 2 shows the build sets the bar's position instead of adding to it: three files
    // end at 3, not 5.
    bar.SetPosition(2);

    ScanFolder(Folder);
    EXPECT_TRUE(BuildCache(&bar));

    EXPECT_EQ(bar.Max(), 3);
    EXPECT_EQ(bar.Position(), 3);
    EXPECT_FALSE(bar.Visible());
}

TEST_F(CacheSyncTest, UnchangedFolderTouchesNothing)
{
    WriteImages({"a.bmp", "b.png", "c.jpg"});
    ASSERT_TRUE(ScanAndBuild());
    const TBytes before = CacheBytes();

    LoadCache();
    ScanFolder(Folder);
    // Nothing is stale, so no rewrite happens and the stream stays open for the append, which then
    // closes it.
    EXPECT_FALSE(RemoveStaleEntries());
    EXPECT_NE(CacheStream, nullptr);
    AppendNewFiles();

    EXPECT_EQ(CacheBytes(), before);
    EXPECT_EQ(ThumbList->Count(), 3);
    EXPECT_EQ(CacheStream, nullptr);
    EXPECT_FALSE(WorkFileExists());
}

TEST_F(CacheSyncTest, RewrittenFileMovesToTheEnd)
{
    WriteImages({"a.bmp", "b.bmp", "c.bmp"});
    ASSERT_TRUE(ScanAndBuild());
    // A new size and a later time make the old record of b.bmp stale; its new record goes after
    // the others.
    WriteImage(PathOf("b.bmp"), TImageKind::Bmp, 30, 30, 7);
    SetModified(PathOf("b.bmp"), BaseTime + 100);

    EXPECT_TRUE(Synchronise());

    EXPECT_EQ(RecordNames(), (std::vector<String>{"a.bmp", "c.bmp", "b.bmp"}));
    EXPECT_EQ(Record(2)->Jpeg->Width(), 30);
    EXPECT_EQ(CachedNames(), (std::vector<String>{"a.bmp", "c.bmp", "b.bmp"}));
}

TEST_F(CacheSyncTest, RenameInCaseOnlyIsStaleAndNew)
{
    WriteImages({"a.bmp", "photo.bmp", "z.bmp"});
    ASSERT_TRUE(ScanAndBuild());
    // Names match by case, so photo.bmp's record is stale and Photo.bmp is appended as a new file.
    ASSERT_TRUE(RenameFile(PathOf("photo.bmp"), PathOf("Photo.bmp")));

    EXPECT_TRUE(Synchronise());

    EXPECT_EQ(CachedNames(), (std::vector<String>{"a.bmp", "z.bmp", "Photo.bmp"}));
}

TEST_F(CacheSyncTest, StaleRecordsAreCutOutInOneRewrite)
{
    WriteImages({"f0.bmp", "f1.bmp", "f2.bmp", "f3.bmp", "f4.bmp"});
    ASSERT_TRUE(ScanAndBuild());
    const std::vector<TBytes> records = RecordBytes();
    const TBytes original = CacheBytes();
    // The same records removed one by one, highest first, as reference.
    DeleteCacheRecord(CacheStream, 3);
    DeleteCacheRecord(CacheStream, 1);
    const TBytes oneByOne = CacheBytes();
    // Puts back the full file before the test proper.
    WriteFileBytes(CacheFileName, original);
    ASSERT_TRUE(DeleteFile(PathOf("f1.bmp")));
    ASSERT_TRUE(DeleteFile(PathOf("f3.bmp")));

    LoadCache();
    ScanFolder(Folder);
    EXPECT_TRUE(RemoveStaleEntries());

    EXPECT_EQ(CacheStream, nullptr);
    // Only the file is rewritten; ThumbList keeps all five entries.
    EXPECT_EQ(ThumbList->Count(), 5);  // the caller reloads
    const TBytes after = CacheBytes();
    EXPECT_EQ(after, Join({records[0], records[2], records[4]}));
    // Five records less the two removed.
    EXPECT_EQ(after.size(), original.size() - records[1].size() - records[3].size());
    EXPECT_EQ(after, oneByOne);
    EXPECT_FALSE(WorkFileExists());
}

// How many files to build from, and which record to delete.
struct TDeleteCase {
    int Records;
    int Index;
};

class DeleteRecordTest : public CacheSyncTest, public testing::WithParamInterface<TDeleteCase> {};

TEST_P(DeleteRecordTest, CutsExactlyThatRecord)
{
    std::vector<String> names;
    for (int i = 0; i < GetParam().Records; ++i) names.push_back("f" + IntToStr(i) + ".bmp");
    WriteImages(names);
    ASSERT_TRUE(ScanAndBuild());
    std::vector<TBytes> records = RecordBytes();
    // RecordBytes closed the stream, so it is opened again by a fresh load; the delete closes it
    // again.
    LoadCache();

    DeleteCacheRecord(CacheStream, GetParam().Index);

    EXPECT_EQ(CacheStream, nullptr);
    records.erase(records.begin() + GetParam().Index);
    EXPECT_EQ(CacheBytes(), Join(records));
    EXPECT_FALSE(WorkFileExists());
}

// First, middle and last of five records, and the only record of one.
INSTANTIATE_TEST_SUITE_P(Places, DeleteRecordTest,
                         testing::Values(TDeleteCase{5, 0}, TDeleteCase{5, 2}, TDeleteCase{5, 4}, TDeleteCase{1, 0}));

TEST_F(CacheSyncTest, CacheWhoseRecordsAllWentStaleIsRebuilt)
{
    WriteImages({"a.bmp", "b.bmp"});
    ASSERT_TRUE(ScanAndBuild());
    // Both times differ from the records', so every record is stale.
    SetModified(PathOf("a.bmp"), BaseTime + 50);
    SetModified(PathOf("b.bmp"), BaseTime + 60);

    LoadCache();
    ScanFolder(Folder);
    ASSERT_TRUE(RemoveStaleEntries());
    // Cutting out every record leaves an empty file, and a reload of it gives no records.
    EXPECT_TRUE(CacheBytes().empty());
    LoadCache();
    EXPECT_EQ(ThumbList->Count(), 0);
    AppendNewFiles();

    EXPECT_EQ(CachedNames(), (std::vector<String>{"a.bmp", "b.bmp"}));
    EXPECT_EQ(Record(0)->Modified.Val, ListedTime(0).Val);
}

TEST_F(CacheSyncTest, FolderThatCannotBeListedMakesEveryRecordStale)
{
    WriteImages({"a.bmp", "b.bmp"});
    ASSERT_TRUE(ScanAndBuild());

    LoadCache();
    // A folder that does not exist lists no files, so every record is cut out.
    ScanFolder(Folder + "/gone");
    EXPECT_TRUE(RemoveStaleEntries());

    EXPECT_TRUE(CacheBytes().empty());
}

TEST_F(CacheSyncTest, AppendSkipsTheDamagedImage)
{
    WriteImages({"a.bmp"});
    ASSERT_TRUE(ScanAndBuild());
    WriteImages({"a.bmp", "b.jpg", "c.png", "d.bmp"});
    // The PNG signature followed by two zero bytes is no readable image; the append skips it and
    // keeps going with d.bmp.
    WriteFileBytes(PathOf("c.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    ASSERT_TRUE(SetCurrentDir("/"));

    Synchronise();

    EXPECT_EQ(CachedNames(), (std::vector<String>{"a.bmp", "b.jpg", "d.bmp"}));
    // As with the build, the append leaves the scanned folder as the current one.
    EXPECT_EQ(GetCurrentDir(), Folder);
}

// A write to cache.dat that fails is not a damaged image: it ends the append.
TEST_F(CacheSyncTest, FailedWriteEndsTheAppend)
{
    WriteImages({"a.bmp", "b.bmp"});
    ScanFolder(Folder);
    WriteFileBytes(CacheFileName, {});
    LoadCache();
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the size limit fails instead of ending the process.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // 100 bytes is below the size of any record, so the first record's write fails.
    limit.rlim_cur = 100;  // no record fits
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    EXPECT_THROW(AppendNewFiles(), EWriteError);

    // The limit and the signal are put back before the checks, so later writes in the test work.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    // The stream stays open, no record is added, and no partial record is left in the file.
    EXPECT_NE(CacheStream, nullptr);
    EXPECT_EQ(ThumbList->Count(), 0);
    EXPECT_TRUE(CacheBytes().empty());
}

TEST_F(CacheSyncTest, IsCachedMatchesNameExactlyAndTimeExactly)
{
    WriteImages({"photo.bmp"});
    EXPECT_FALSE(IsCached("photo.bmp", 0.0));  // no records at all
    ASSERT_TRUE(ScanAndBuild());
    const TDateTime time = ListedTime(0);

    EXPECT_TRUE(IsCached("photo.bmp", time));
    EXPECT_FALSE(IsCached("Photo.bmp", time));
    // One second later, as a fraction of a day, no longer matches.
    EXPECT_FALSE(IsCached("photo.bmp", time.Val + 1.0 / 86400));
    EXPECT_FALSE(IsCached("photo.bm", time));
}

// File times use the offset in force at each file's own time, so records
// made in winter still match in summer and the other way round.
class SummerTimeTest : public CacheSyncTest {
protected:
    // TZ is set before the fixture's own SetUp, so everything that setup does already runs in
    // Berlin time; tzset makes the C library read it again.
    void SetUp() override
    {
        // A missing TZ is remembered as missing, so TearDown can unset it instead of setting an
        // empty zone.
        const char* tz = getenv("TZ");
        FHadZone = tz != nullptr;
        if (FHadZone) FSavedZone = tz;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        CacheSyncTest::SetUp();
    }
    // The fixture is torn down before the zone is put back, so it too runs in Berlin time.
    void TearDown() override
    {
        CacheSyncTest::TearDown();
        if (FHadZone)
            setenv("TZ", FSavedZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool FHadZone = false;
    String FSavedZone;
};

TEST_F(SummerTimeTest, RecordsOfBothSeasonsStayCurrent)
{
    WriteImages({"summer.bmp", "winter.bmp"});
    SetModified(PathOf("summer.bmp"), LocalTime(2021, 7, 15, 12, 0, 0));
    SetModified(PathOf("winter.bmp"), LocalTime(2021, 1, 15, 12, 0, 0));
    ASSERT_TRUE(ScanAndBuild());
    // The listed times equal the wall-clock times given, so each file's time took the offset of
    // its own date: two hours in July, one in January.
    EXPECT_EQ(ListedTime(0).Val, EncodeDateTime(2021, 7, 15, 12, 0, 0, 0).Val);
    EXPECT_EQ(ListedTime(1).Val, EncodeDateTime(2021, 1, 15, 12, 0, 0, 0).Val);
    const TBytes before = CacheBytes();

    // No record is found stale in either season, so the file is left untouched.
    EXPECT_FALSE(Synchronise());

    EXPECT_EQ(CacheBytes(), before);
}

}  // namespace

// Reading cache.dat on a worker while the folder is listed must end exactly
// as reading it and then listing does.
struct TReadWhileScanningCase {
    const char* Name;
    // Whether the folder to list exists, and whether cache.dat is there when the load starts.
    TBytes Tail;  // appended to a whole cache.dat
    bool FolderListable;
    bool CacheFileThere;
};

class ReadWhileScanningTest : public CacheSyncTest, public testing::WithParamInterface<TReadWhileScanningCase> {
protected:
    struct TOutcome {
        std::vector<String> Records;
        std::vector<String> Listed;
        bool StreamOpen = false;
        int64_t StreamPosition = -1;
        TBytes Cache;
        int Retired = 0;
        String Error;
    };

    // Runs one way of loading against the same starting state and captures what it leaves.
    TOutcome Run(const std::function<void(const String&)>& load)
    {
        // Records of an earlier load, for the load to retire.
        WriteFileBytes(CacheFileName, FCache);
        // A first load fills ThumbList so that the load under test has records to retire.
        LoadCache();
        CloseCacheStream(CacheStream);
        // The first load may cut cache.dat back to whole records, so the tail is written again.
        WriteFileBytes(CacheFileName, FCache);
        if (!GetParam().CacheFileThere) DeleteFile(CacheFileName);
        const int retiredBefore = RetiredRecordCount();
        TOutcome outcome;
        try {
            // An unlistable folder is a path that does not exist under the folder.
            load(GetParam().FolderListable ? Folder : Folder + "/gone");
        } catch (const Exception& error) {
            // A raised error is kept by its message, so both ways must fail alike.
            outcome.Error = error.Message();
        }
        outcome.Records = RecordNames();
        outcome.Listed = ListedNames();
        outcome.StreamOpen = CacheStream != nullptr;
        // The position stays at -1 when no stream is open.
        if (CacheStream) outcome.StreamPosition = CacheStream->Position();
        CloseCacheStream(CacheStream);
        if (FileExists(CacheFileName)) outcome.Cache = CacheBytes();
        outcome.Retired = RetiredRecordCount() - retiredBefore;
        return outcome;
    }

    TBytes FCache;
};

TEST_P(ReadWhileScanningTest, EndsAsReadingThenListing)
{
    WriteImages({"b.jpg", "a.bmp", "c.png"});
    ASSERT_TRUE(ScanAndBuild());
    FCache = CacheBytes();
    FCache.insert(FCache.end(), GetParam().Tail.begin(), GetParam().Tail.end());
    // d.bmp is added after the build, so the listing holds a file the cache lacks.
    WriteImages({"d.bmp"});

    const TOutcome apart = Run([](const String& folder) {
        LoadCache();
        ScanFolder(folder);
    });
    const TOutcome together = Run(LoadCacheWhileScanning);

    EXPECT_EQ(together.Records, apart.Records);
    EXPECT_EQ(together.StreamOpen, apart.StreamOpen);
    EXPECT_EQ(together.StreamPosition, apart.StreamPosition);
    EXPECT_EQ(together.Cache, apart.Cache);
    EXPECT_EQ(together.Retired, apart.Retired);
    EXPECT_EQ(together.Error, apart.Error);
    // The case does what it says.
    EXPECT_EQ(apart.Error.empty(), GetParam().CacheFileThere);
    // After an error the listing may have run or not: the load ends there.
    if (apart.Error.empty()) {
        // With no error, both ways list the same files, and list none only when the folder is
        // missing.
        EXPECT_EQ(together.Listed, apart.Listed);
        EXPECT_EQ(apart.Listed.empty(), !GetParam().FolderListable);
    }
}

// Each case's Name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadWhileScanningTest,
    testing::Values(TReadWhileScanningCase{"Whole", {}, true, true},
                    TReadWhileScanningCase{"DamagedTail", TBytes(40, 0xEE), true, true},
                    TReadWhileScanningCase{"RecordCutShort", {60, 0, 0, 0, 5, 0, 0, 0, 'x'}, true, true},
                    TReadWhileScanningCase{"FolderCannotBeListed", {}, false, true},
                    TReadWhileScanningCase{"NoCacheFile", {}, true, false},
                    TReadWhileScanningCase{"NeitherThere", {}, false, false}),
    [](const testing::TestParamInfo<TReadWhileScanningCase>& info) { return String(info.param.Name); });
