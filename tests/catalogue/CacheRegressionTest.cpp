// cache.dat files kept in tests/regressions/cache, loaded as the main window
// loads them: LoadCache never fails, keeps whole records and cuts the file
// back to them, so that a second load reads the same records and cuts
// nothing. Fails when the folder is missing or empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "CacheTestSupport.h"
#include "tests/support/RegressionFiles.h"

namespace {

struct TRecordFacts {
    int32_t RecordLength;
    String FileName;
    int32_t SizeKB;
    uint64_t Modified;  // the stored bits, so that NaNs compare too
    int Width, Height;
    bool operator==(const TRecordFacts& o) const
    {
        return RecordLength == o.RecordLength && FileName == o.FileName && SizeKB == o.SizeKB &&
               Modified == o.Modified && Width == o.Width && Height == o.Height;
    }
};

class CacheRegressionTest : public CacheTest {
protected:
    // The loaded records, checked against the file they came from.
    std::vector<TRecordFacts> LoadedRecords() const
    {
        std::vector<TRecordFacts> facts;
        int64_t total = 0;
        for (int i = 0; i < ThumbList->Count(); ++i) {
            const TInfoList* r = Record(i);
            if (!r->Jpeg) {
                ADD_FAILURE() << "record " << i << " has no thumbnail";
                continue;
            }
            EXPECT_EQ(r->NameLength, static_cast<int32_t>(r->FileName.size())) << "record " << i;
            uint64_t modified;
            std::memcpy(&modified, &r->Modified.Val, 8);
            facts.push_back({r->RecordLength, r->FileName, r->SizeKB, modified, r->Jpeg->Width(), r->Jpeg->Height()});
            total += r->RecordLength;
        }
        EXPECT_EQ(total, static_cast<int64_t>(ReadFileBytes<TBytes>(CacheFileName).size()))
            << "records against the file";
        return facts;
    }
};

TEST_F(CacheRegressionTest, EachFileKeepsItsWholeRecordsAndReadsBackTheSame)
{
    const std::vector<String> files = RegressionFiles("cache");
    ASSERT_FALSE(files.empty()) << "no files in " << RegressionFolder("cache");
    for (const String& file : files) {
        SCOPED_TRACE(file);
        const TBytes original = ReadFileBytes<TBytes>(file);
        CloseCacheStream(CacheStream);
        WriteFileBytes(CacheFileName, original);
        CacheStream = new TFileStream(CacheFileName, fmOpenReadWrite | fmShareCompat);

        LoadCache();
        const TBytes kept = ReadFileBytes<TBytes>(CacheFileName);
        ASSERT_LE(kept.size(), original.size());
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), original.begin())) << "the kept records were changed";
        const std::vector<TRecordFacts> first = LoadedRecords();

        LoadCache();
        EXPECT_EQ(ReadFileBytes<TBytes>(CacheFileName), kept) << "the second load cut the file again";
        EXPECT_TRUE(LoadedRecords() == first) << "the records read back differently";
    }
}

}  // namespace
