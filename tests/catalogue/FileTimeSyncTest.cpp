/*
 * Runs the build, the listing and the keeping in step of cache.dat for an image whose modification
 * time is each case of FileTimeCases, in that case's zone. It checks that one record comes out,
 * that both the listed date text and the record's date match the case's text, that a second sync
 * changes nothing, and that an append after the file is emptied writes the same bytes as the
 * build. Failures are gathered as text and returned from the locale run, and no descriptor may be
 * left open.
 */
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <unistd.h>

#include "SyncTestSupport.h"
#include "tests/support/FileTimes.h"
#include "tests/support/InLocale.h"
#include "widgets/StdCtrls.h"

namespace {

// An image carrying each time of the table gets its date text, a record
// through the build and through the append, and a second load leaves
// cache.dat byte for byte as it was.
class FileTimeSyncTest : public SyncTest, public ::testing::WithParamInterface<TFileTimeCase> {
protected:
    // The base setup's folder is replaced by one under TimeHoldingParent.
    void SetUp() override
    {
        SyncTest::SetUp();
        // Into a folder whose file system holds the widest span of times.
        UseFolderIn(TimeHoldingParent());
    }

    // Descriptors this process has open.
    static int OpenHandles()
    {
        // The count includes the listing's own entries, which cancel out, since only counts before
        // and after are compared.
        int count = 0;
        if (DIR* handles = opendir("/proc/self/fd")) {
            while (readdir(handles)) ++count;
            closedir(handles);
        }
        return count;
    }

    // Each listed file carries a TLabel, and its text is the file's date.
    String DateText(int index) const { return static_cast<TLabel*>(FolderFiles->Objects(index))->GetText(); }
};

TEST_P(FileTimeSyncTest, GivesARecordAndASecondLoadChangesNothing)
{
    const TFileTimeCase& c = GetParam();
    const String image = PathOf("a.bmp");
    WriteImage(image, TImageKind::Bmp);
    // A time the file system cannot store, or does not give back exactly, skips the case instead
    // of failing it.
    if (!SetFileTime(image, c.Seconds, c.Nanoseconds) || !HasFileTime(image, c.Seconds, c.Nanoseconds))
        GTEST_SKIP() << "the file system under " << TimeHoldingParent() << " does not hold this time";

    ExpectInLocale("C.UTF-8", [&] {
        setenv("TZ", c.Zone, 1);
        tzset();
        std::string failures;
        auto expectNames = [&failures](const char* what, const std::vector<String>& got) {
            if (got != std::vector<String>{"a.bmp"}) failures += String(what) + ": not just a.bmp\n";
        };
        // Count taken after the zone is set and before anything is listed or opened.
        const int handles = OpenHandles();
        try {
            if (!ScanAndBuild()) failures += "the build stopped\n";
            expectNames("listed", ListedNames());
            if (FolderFiles->Count() == 1) failures += Mismatch("listed date", DateText(0), c.Text);
            expectNames("built", CachedNames());
            if (ThumbList->Count() == 1)
                failures += Mismatch("record date", DateTimeToStr(Record(0)->Modified), c.Text);
            const TBytes built = CacheBytes();

            if (Synchronise()) failures += "the second load removed a record\n";
            if (CacheBytes() != built) failures += "the second load changed cache.dat\n";

            // An empty cache.dat makes the next sync add a.bmp by appending instead of by
            // building.
            WriteFileBytes(CacheFileName, {});
            Synchronise();
            if (CacheBytes() != built) failures += "the append wrote other bytes than the build\n";
            if (Synchronise() || CacheBytes() != built) failures += "the load after the append changed cache.dat\n";
        } catch (const Exception& e) {
            failures += "raised: " + e.Message() + "\n";
        }
        if (OpenHandles() != handles) failures += "a listing or file was left open\n";
        TearDown();  // this process ends here
        return failures;
    });
}

INSTANTIATE_TEST_SUITE_P(Times, FileTimeSyncTest, ::testing::ValuesIn(FileTimeCases));

}  // namespace
