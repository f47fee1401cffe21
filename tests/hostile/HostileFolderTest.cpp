// The catalogue over a folder nobody vetted: every public test file, damaged
// copies of a sample of them, empty files, wrong extensions, a folder named
// like an image, a name that is not UTF-8 and links that lead outside. The
// build and the sync must finish, give each listed file a record or skip it,
// and leave a cache.dat that reads back whole.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "HostileFolder.h"
#include "base/SysUtils.h"
#include "tests/catalogue/SyncTestSupport.h"
#include "tests/support/DataCases.h"
#include "widgets/Application.h"

namespace {

namespace fs = std::filesystem;

const String TestData = THUMBVIEW_TESTDATA;

// The test files that their suites call good, by path below TestData, for
// the formats whose every good file the viewer reads (PNG layouts vary).
std::set<String> GoodFiles()
{
    std::set<String> good;
    for (const TDataCase& row : DataCases())
        if (row.Expect == "ok" && row.Format != "png") good.insert(row.Path);
    // A picture 1000 pixels long and 1 wide shrinks to no pixels at all.
    for (const char* sliver : {"jpeg/jd_grayscale_large.jpg", "jpeg/jd_grayscale_long.jpg"}) {
        EXPECT_TRUE(good.erase(sliver)) << sliver;
    }
    return good;
}

// A record's place in the file, for comparing two reads of it.
struct TRecordFacts {
    String FileName;
    int32_t RecordLength;
    int32_t SizeKB;
    double Modified;
    bool operator==(const TRecordFacts& o) const
    {
        return FileName == o.FileName && RecordLength == o.RecordLength && SizeKB == o.SizeKB && Modified == o.Modified;
    }
};

class HostileFolderTest : public SyncTest {
protected:
    THostileFolder Made;

    void SetUp() override
    {
        Application->Initialize();  // metafile text needs the fonts of a running application
        SyncTest::SetUp();
        Made = MakeHostileFolder(Folder, TestData);
    }

    std::vector<TRecordFacts> Facts() const
    {
        std::vector<TRecordFacts> facts;
        for (int i = 0; i < ThumbList->Count(); ++i)
            facts.push_back({Record(i)->FileName, Record(i)->RecordLength, Record(i)->SizeKB, Record(i)->Modified.Val});
        return facts;
    }

    // Each record stands for one listed file, and cache.dat holds exactly the
    // records: read again, it gives the same ones and keeps every byte.
    void ExpectCatalogueWhole()
    {
        const std::vector<String> listed = ListedNames();
        const std::set<String> listedSet(listed.begin(), listed.end());
        std::set<String> seen;
        int64_t total = 0;
        for (const TRecordFacts& record : Facts()) {
            EXPECT_TRUE(listedSet.count(record.FileName)) << record.FileName;
            EXPECT_TRUE(seen.insert(record.FileName).second) << "twice: " << record.FileName;
            total += record.RecordLength;
        }
        const int64_t size = int64_t(CacheBytes().size());
        EXPECT_EQ(total, size);

        const std::vector<TRecordFacts> before = Facts();
        LoadCache();
        EXPECT_EQ(Facts(), before);
        EXPECT_EQ(int64_t(CacheBytes().size()), size);
        CloseCacheStream(CacheStream);
    }

    std::set<String> RecordSet() const
    {
        const std::vector<String> names = RecordNames();
        return std::set<String>(names.begin(), names.end());
    }
};

TEST_F(HostileFolderTest, BuildAndSyncSurviveAndKeepTheCatalogueWhole)
{
    const TAddressSpaceLimit limit(SweepHeadroom());
    ASSERT_TRUE(ScanAndBuild());

    const std::set<String> built = RecordSet();
    EXPECT_FALSE(built.empty());
    ExpectCatalogueWhole();
    for (const String& name : Made.ZeroLength) EXPECT_FALSE(built.count(name)) << name;
    for (const String& name : Made.Unreadable) EXPECT_FALSE(built.count(name)) << name;
    for (const String& name : Made.OddButGood) EXPECT_TRUE(built.count(name)) << name;
    const std::set<String> good = GoodFiles();
    for (const auto& [name, relative] : Made.Originals)
        if (good.count(relative)) EXPECT_TRUE(built.count(name)) << relative << " got no record";

    // The sync path, after the folder changed under the catalogue and
    // cache.dat gained a torn record at its end.
    std::vector<String> removed, touched;
    int i = 0;
    for (const String& name : built) {
        if (fs::is_symlink(PathOf(name))) continue;  // its target is not ours to change
        if (i % 5 == 0) removed.push_back(name);
        if (i % 5 == 1) touched.push_back(name);
        ++i;
    }
    for (const String& name : removed) fs::remove(PathOf(name));
    for (const String& name : touched) SetModified(PathOf(name), BaseTime);
    {
        TBytes bytes = CacheBytes();
        bytes.insert(bytes.end(), {40, 0, 0, 0, 7, 0, 0});
        WriteFileBytes(CacheFileName, bytes);
    }

    Synchronise();

    const std::set<String> synced = RecordSet();
    ExpectCatalogueWhole();
    for (const String& name : removed) EXPECT_FALSE(synced.count(name)) << name;
    for (const String& name : built)
        if (std::find(removed.begin(), removed.end(), name) == removed.end())
            EXPECT_TRUE(synced.count(name)) << name << " lost its record";

    RecordProperty("PeakMemoryKB", std::to_string(PeakMemoryKB()));
    ExpectSweepWithinMemory(limit);
}

}  // namespace
