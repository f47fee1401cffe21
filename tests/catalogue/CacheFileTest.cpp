/*
 * Tests LoadCache on cache files built from raw records with the helpers of CacheTestSupport.h,
 * through the fixture's shared ThumbList, CacheStream and CacheFileName. After a load the list
 * must match the file record for record, and CacheStream must be left open read-only at its end.
 * Records that a reload replaces are retired, not freed. A damaged record makes LoadCache keep the
 * good records before it and cut the file back to them, while a missing file throws and leaves the
 * list alone.
 */
#include <gtest/gtest.h>

#include "CacheTestSupport.h"

namespace {

class LoadCacheTest : public CacheTest {
protected:
    // Three good records: a plain name, an empty one, and double-byte
    // characters.
    std::vector<TRawRecord> GoodRecords() const
    {
        // Modified is compared with EXPECT_EQ, so each double must come back bit for bit,
        // 45123.999 included.
        return {{"a.jpg", JpegBytes(), 12, 44000.25},
                {"", JpegBytes(1000), 0, 0.0},
                {"\xE5\x86\x99\xE7\x9C\x9F.png", JpegBytes(1500), 2048, 45123.999}};
    }

    void ExpectRecords(const std::vector<TRawRecord>& expected)
    {
        ASSERT_EQ(ThumbList->Count(), static_cast<int>(expected.size()));
        int64_t total = 0;
        for (size_t k = 0; k < expected.size(); ++k) {
            const TInfoList* r = Record(static_cast<int>(k));
            EXPECT_EQ(r->RecordLength, expected[k].Length()) << k;
            EXPECT_EQ(r->NameLength, static_cast<int32_t>(expected[k].Name.size())) << k;
            EXPECT_EQ(r->FileName, expected[k].Name) << k;
            EXPECT_EQ(r->SizeKB, expected[k].SizeKB) << k;
            EXPECT_EQ(r->Modified.Val, expected[k].Modified) << k;
            ASSERT_NE(r->Jpeg, nullptr);
            TMemoryStream saved;
            r->Jpeg->SaveToStream(&saved);
            EXPECT_EQ(TBytes(saved.Memory(), saved.Memory() + saved.Size()), expected[k].Jpeg) << k;
            total += r->RecordLength;
        }
        // The record lengths must add up to the file size, so the records cover the file with no
        // gap and nothing left after them.
        EXPECT_EQ(total, static_cast<int64_t>(ReadFileBytes<TBytes>(CacheFileName).size()));
    }

    // CacheStream is open read-only at the end of the file.
    void ExpectReadOnlyAtEnd()
    {
        ASSERT_NE(CacheStream, nullptr);
        EXPECT_EQ(CacheStream->Position(), CacheStream->Size());
        const uint8_t byte = 0;
        // A read-only stream reports zero bytes written for this one-byte write.
        EXPECT_EQ(CacheStream->Write(&byte, 1), 0);
    }
};

TEST_F(LoadCacheTest, ListMatchesTheFileRecordForRecord)
{
    const auto records = GoodRecords();
    WriteFileBytes(CacheFileName, JoinRecords(records));
    LoadCache();
    ExpectRecords(records);
    ExpectReadOnlyAtEnd();
}

TEST_F(LoadCacheTest, ReadsWhatWriteCacheRecordWrote)
{
    const auto records = GoodRecords();
    {
        // The block closes the writer before LoadCache opens the file, which LoadCache holds
        // exclusively.
        TFileStream file(CacheFileName, fmCreate);
        for (const TRawRecord& r : records) {
            std::unique_ptr<TJPEGImage> image(NewJpeg(r.Jpeg));
            int32_t length = 0;
            WriteCacheRecord(&file, length, static_cast<int32_t>(r.Name.size()), r.Name, image.get(), r.SizeKB,
                             TDateTime(r.Modified));
        }
    }
    LoadCache();
    ExpectRecords(records);
}

TEST_F(LoadCacheTest, EmptyFileEmptiesTheListAndRetiresItsRecords)
{
    WriteFileBytes(CacheFileName, JoinRecords(GoodRecords()));
    LoadCache();
    const TInfoList* old = Record(0);
    // LoadCache keeps the file open exclusively, so the stream is closed before the file is
    // rewritten.
    CloseCacheStream(CacheStream);
    WriteFileBytes(CacheFileName, {});
    const int retired = RetiredRecordCount();
    LoadCache();
    EXPECT_EQ(ThumbList->Count(), 0);
    EXPECT_EQ(ThumbList->Capacity(), 0);
    // The three records of the first load move to the retired list, and old still points at
    // readable data.
    EXPECT_EQ(RetiredRecordCount(), retired + 3);
    EXPECT_EQ(old->FileName, "a.jpg");  // retired, not freed
    ASSERT_NE(CacheStream, nullptr);
    EXPECT_EQ(CacheStream->Position(), 0);
    EXPECT_EQ(CacheStream->Size(), 0);
}

TEST_F(LoadCacheTest, ReloadRetiresTheRecordsItReplaces)
{
    WriteFileBytes(CacheFileName, JoinRecords(GoodRecords()));
    LoadCache();
    const TInfoList* old = Record(2);
    LoadCache();
    EXPECT_EQ(ThumbList->Count(), 3);
    EXPECT_NE(Record(2), old);
    EXPECT_EQ(old->SizeKB, 2048);
    // At least three, since the three replaced records join whatever the retired list already
    // held.
    EXPECT_GE(RetiredRecordCount(), 3);
}

TEST_F(LoadCacheTest, CacheStreamIsExclusive)
{
    WriteFileBytes(CacheFileName, JoinRecords(GoodRecords()));
    LoadCache();
    // While LoadCache's stream is open, any further open of the file fails, for reading as for
    // writing.
    EXPECT_THROW(TFileStream(CacheFileName, fmOpenRead | fmShareCompat), EFOpenError);
    EXPECT_THROW(TFileStream(CacheFileName, fmOpenReadWrite | fmShareCompat), EFOpenError);
    CloseCacheStream(CacheStream);
    EXPECT_NO_THROW(TFileStream(CacheFileName, fmOpenRead | fmShareCompat));
}

TEST_F(LoadCacheTest, CloseCacheStreamOfNullAndTwice)
{
    // Clears whatever the fixture left; then a stream opened by hand is closed and the pointer set
    // to null, and a further call on null does nothing.
    CloseCacheStream(CacheStream);
    WriteFileBytes(CacheFileName, {});
    CacheStream = new TFileStream(CacheFileName, fmOpenReadWrite);
    CloseCacheStream(CacheStream);
    EXPECT_EQ(CacheStream, nullptr);
    CloseCacheStream(CacheStream);
    EXPECT_EQ(CacheStream, nullptr);
}

TEST_F(LoadCacheTest, MissingFileRaisesAndKeepsTheList)
{
    WriteFileBytes(CacheFileName, JoinRecords(GoodRecords()));
    LoadCache();
    remove(CacheFileName.c_str());
    // The load fails before the list is touched, so the three earlier records stay and no stream
    // is left open.
    EXPECT_THROW(LoadCache(), EFOpenError);
    EXPECT_EQ(CacheStream, nullptr);
    EXPECT_EQ(ThumbList->Count(), 3);
}

// A damaged record after two good ones, and a good one after it unless the
// damage is where the file ends.
struct TDamage {
    const char* Name;
    TBytes (*Make)();
    bool EndsFile = false;
};

// A record whose name "x.jpg" puts NameLength at offset 4 and JpegLength at
// offset 14.
TRawRecord Sample() { return TRawRecord{"x.jpg", JpegBytes()}; }

// Writes value little-endian over the four bytes at offset, as the record's length fields are
// stored: -1 becomes FF FF FF FF.
TBytes SampleWithField(size_t offset, int32_t value)
{
    TBytes bytes = Sample().Bytes();
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
    return bytes;
}

TBytes SampleCutTo(size_t length)
{
    TBytes bytes = Sample().Bytes();
    bytes.resize(length);
    return bytes;
}

// The record-length cases are off by one byte either way, or negated, so the stored length no
// longer matches what follows it.
const TDamage Damages[] = {
    {"NegativeNameLength", [] { return SampleWithField(4, -1); }},
    {"NameLengthPastTheEnd", [] { return SampleWithField(4, 0x700005); }},
    {"NegativeJpegLength", [] { return SampleWithField(14, -300); }},
    {"JpegLengthPastTheEnd", [] { return SampleWithField(14, 0x400000); }},
    {"RecordLengthTooLarge", [] { return SampleWithField(0, Sample().Length() + 1); }},
    {"RecordLengthTooSmall", [] { return SampleWithField(0, Sample().Length() - 1); }},
    {"NegativeRecordLength", [] { return SampleWithField(0, -Sample().Length()); }},
    {"StoredStreamIsNotJpeg",
     [] {
         return TRawRecord{"x.jpg", {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}}.Bytes();
     }},
    {"EmptyStoredStream",
     [] {
         return TRawRecord{"x.jpg", {}}.Bytes();
     }},
    {"FileEndsInsideARecord", [] { return SampleCutTo(Sample().Bytes().size() - 3); }, true},
    {"FileEndsInsideTheLengthField", [] { return SampleCutTo(3); }, true},
};

class DamagedCacheTest : public LoadCacheTest, public testing::WithParamInterface<TDamage> {};

TEST_P(DamagedCacheTest, KeepsTheGoodRecordsAndCutsTheFileBackToThem)
{
    auto good = GoodRecords();
    good.pop_back();
    TBytes bytes = JoinRecords(good);
    // The size of the good prefix, which the file must be cut back to after the load.
    const size_t goodEnd = bytes.size();
    const TBytes damage = GetParam().Make();
    bytes.insert(bytes.end(), damage.begin(), damage.end());
    // A good record after the damage is lost with it.
    if (!GetParam().EndsFile) {
        const TBytes after = GoodRecords().back().Bytes();
        bytes.insert(bytes.end(), after.begin(), after.end());
    }
    WriteFileBytes(CacheFileName, bytes);

    ASSERT_NO_THROW(LoadCache());
    ExpectRecords(good);
    EXPECT_EQ(ReadFileBytes<TBytes>(CacheFileName), TBytes(bytes.begin(), bytes.begin() + goodEnd));
    ExpectReadOnlyAtEnd();
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedCacheTest, testing::ValuesIn(Damages),
                         [](const testing::TestParamInfo<TDamage>& info) { return String(info.param.Name); });

TEST_F(LoadCacheTest, DamagedFirstRecordLeavesAnEmptyFile)
{
    // FF FF FF FF reads as a record length of -1, so no record is good and the file is cut to
    // nothing.
    WriteFileBytes(CacheFileName, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3});
    ASSERT_NO_THROW(LoadCache());
    EXPECT_EQ(ThumbList->Count(), 0);
    EXPECT_TRUE(ReadFileBytes<TBytes>(CacheFileName).empty());
    ExpectReadOnlyAtEnd();
}

}  // namespace
