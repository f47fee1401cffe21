/*
 * Checks the byte layout that WriteCacheRecord writes and ReadCacheRecord reads. The layout is an
 * int32 record length at 0, an int32 name length at 4, the name and a zero byte from 8, an int32
 * JPEG length, the JPEG stream, then 12 bytes for SizeKB and the date, 25 bytes besides name and
 * JPEG. The reader must refuse any length field that does not fit the record or the file before
 * reading or allocating for it. A failed write must leave the file as it was. Two stream
 * subclasses watch for over-long reads and act like a full disk.
 */
#include <cstdint>
#include <gtest/gtest.h>

#include "CacheTestSupport.h"
#include "base/Exceptions.h"

namespace {

// Writes one record to a fresh cache.dat and returns the file's bytes.
class CacheRecordTest : public CacheTest {
protected:
    // The file is closed at the end of the inner block before being read back; recordLength
    // receives the length the writer reports.
    TBytes WriteOne(const String& name, const TBytes& jpeg, int32_t sizeKB, double modified, int32_t& recordLength)
    {
        std::unique_ptr<TJPEGImage> image(NewJpeg(jpeg));
        {
            TFileStream file(CacheFileName, fmCreate);
            const int32_t nameLength = static_cast<int32_t>(name.size());
            WriteCacheRecord(&file, recordLength, nameLength, name, image.get(), sizeKB, TDateTime(modified));
        }
        return ReadFileBytes<TBytes>(CacheFileName);
    }
};

TEST_F(CacheRecordTest, NineByteNameAnd2000ByteJpegMake2034Bytes)
{
    const TBytes jpeg = JpegBytes(2000);
    ASSERT_EQ(jpeg.size(), 2000u);
    int32_t recordLength = 0;
    const TBytes file = WriteOne("photo.jpg", jpeg, 37, 45000.5, recordLength);
    // 25 fixed bytes + 9 name bytes + 2000 JPEG bytes = 2034.
    EXPECT_EQ(recordLength, 2034);
    ASSERT_EQ(file.size(), 2034u);
    TRawRecord expected{"photo.jpg", jpeg, 37, 45000.5};
    EXPECT_EQ(file, expected.Bytes());
}

TEST_F(CacheRecordTest, EmptyNameKeepsItsTerminator)
{
    const TBytes jpeg = JpegBytes();
    int32_t recordLength = 0;
    const TBytes file = WriteOne("", jpeg, 0, 0.0, recordLength);
    EXPECT_EQ(recordLength, static_cast<int32_t>(25 + jpeg.size()));
    EXPECT_EQ(GetInt32(file, 0), recordLength);
    EXPECT_EQ(GetInt32(file, 4), 0);
    // Even an empty name is followed by its zero byte at offset 8, so the JPEG length comes next
    // at offset 9.
    EXPECT_EQ(file.at(8), 0);
    EXPECT_EQ(GetInt32(file, 9), static_cast<int32_t>(jpeg.size()));
}

TEST_F(CacheRecordTest, RecordReadsBackFieldByField)
{
    const String name = "\xE5\x86\x99\xE7\x9C\x9F.jpg";  // two double-byte characters
    const TBytes jpeg = JpegBytes(1200);
    int32_t written = 0;
    WriteOne(name, jpeg, 1024, -1.25, written);

    TFileStream file(CacheFileName, fmOpenRead);
    int32_t recordLength = 0, nameLength = 0, sizeKB = 0;
    String fileName;
    TDateTime modified;
    TJPEGImage image;
    ReadCacheRecord(&file, recordLength, nameLength, fileName, &image, sizeKB, modified);
    EXPECT_EQ(recordLength, written);
    // Name length counts bytes: six escaped bytes plus ".jpg" make 10.
    EXPECT_EQ(nameLength, 10);
    EXPECT_EQ(fileName, name);
    EXPECT_EQ(sizeKB, 1024);
    EXPECT_EQ(modified.Val, -1.25);
    EXPECT_EQ(image.Width(), 16);
    TMemoryStream saved;
    image.SaveToStream(&saved);
    EXPECT_EQ(TBytes(saved.Memory(), saved.Memory() + saved.Size()), jpeg);
    // Reading stops exactly at the end of the one record.
    EXPECT_EQ(file.Position(), file.Size());
}

// A file stream that notes a read asking for bytes past the end of the
// file: a reader that asks for them has taken a length from the file
// without checking it, and allocated for it.
class TWatchedFileStream : public TFileStream {
public:
    explicit TWatchedFileStream(const String& fileName) : TFileStream(fileName, fmOpenRead) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        // Flags any read asking for more bytes than remain, then passes the read on unchanged.
        if (count > Size() - Position()) AskedPastTheEnd = true;
        return TFileStream::Read(buffer, count);
    }
    bool AskedPastTheEnd = false;
};

// A record laid out by hand, followed by one spare byte, with one length
// field changed: ReadCacheRecord refuses it on its own, before it reads
// or allocates for the length.
TEST_F(CacheRecordTest, ReadingRefusesLengthsThatDoNotFitTheRecordOrTheFile)
{
    const TRawRecord record{"a.jpg", JpegBytes(), 7, 2.5};
    const int32_t length = record.Length();
    const int32_t jpegLength = static_cast<int32_t>(record.Jpeg.size());
    // The JPEG length sits after the record length, the name length, the five bytes of "a.jpg" and
    // its zero byte: 4 + 4 + 5 + 1 = 14.
    constexpr size_t RecordField = 0, NameField = 4, JpegField = 4 + 4 + 5 + 1;
    struct TLengthCase {
        const char* Name;
        size_t Field;
        int32_t Value;
    };
    // 24 is one byte under the 25 fixed bytes, too short even for an empty name.
    const TLengthCase cases[] = {
        {"name length -1", NameField, -1},
        {"smallest name length", NameField, INT32_MIN},
        {"name length past the record", NameField, length},
        {"largest name length", NameField, INT32_MAX},
        {"JPEG length -1", JpegField, -1},
        {"smallest JPEG length", JpegField, INT32_MIN},
        {"JPEG length past the record", JpegField, jpegLength + 1},
        {"largest JPEG length", JpegField, INT32_MAX},
        {"record length -1", RecordField, -1},
        {"record length below its fixed fields", RecordField, 24},
        {"record length one short of its fields", RecordField, length - 1},
        {"record length one over its fields", RecordField, length + 1},
        {"record length past the file", RecordField, length + 2},
        {"largest record length", RecordField, INT32_MAX},
    };
    // Reads the record from a file of the bytes; the name read.
    auto read = [this](const TBytes& bytes) {
        WriteFileBytes(CacheFileName, bytes);
        TWatchedFileStream file(CacheFileName);
        int32_t recordLength = 0, nameLength = 0, sizeKB = 0;
        String fileName;
        TDateTime modified;
        TJPEGImage image;
        try {
            ReadCacheRecord(&file, recordLength, nameLength, fileName, &image, sizeKB, modified);
        } catch (...) {
            // A refused record must throw before any read past the end; the exception is rethrown
            // so EXPECT_THROW sees it.
            EXPECT_FALSE(file.AskedPastTheEnd);
            throw;
        }
        return fileName;
    };
    TBytes file = record.Bytes();
    // The spare byte lets a record length of length + 1 still fit in the file, so that case shows
    // the length must match the fields and not just the file. Length + 2 lies past the file.
    file.push_back(0);
    ASSERT_EQ(read(file), "a.jpg");  // as laid out, the record reads
    for (const TLengthCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TBytes damaged = file;
        for (int i = 0; i < 4; ++i) damaged[test.Field + i] = uint8_t(uint32_t(test.Value) >> (8 * i));
        EXPECT_THROW(read(damaged), EReadError);
    }
}

TEST_F(CacheRecordTest, ThumbnailGivenAsBitmapIsCompressedIntoTheRecord)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(120, 90);
    TJPEGImage image;
    image.Assign(bitmap.get());
    int32_t recordLength = 0;
    {
        TFileStream file(CacheFileName, fmCreate);
        WriteCacheRecord(&file, recordLength, 5, "a.bmp", &image, 3, TDateTime(1.0));
    }
    const TBytes file = ReadFileBytes<TBytes>(CacheFileName);
    ASSERT_EQ(static_cast<int32_t>(file.size()), recordLength);
    const int32_t jpegLength = GetInt32(file, 14);
    // 30 is the 25 fixed bytes plus the five-byte name. FF D8 opening the JPEG at offset 18 is the
    // JPEG start-of-image marker, so the bitmap was compressed.
    EXPECT_EQ(recordLength, 30 + jpegLength);
    EXPECT_EQ(file.at(18), 0xFF);
    EXPECT_EQ(file.at(19), 0xD8);
}

// A file stream whose writes stop after a given number of bytes, as on a
// full disk.
class TFullFileStream : public TFileStream {
public:
    TFullFileStream(const String& fileName, int64_t room) : TFileStream(fileName, fmOpenReadWrite), FRoom(room) {}
    int64_t Write(const void* buffer, int64_t count) override
    {
        // Writes at most the room left and reports the shorter count, so the writer sees a short
        // write as a full disk would give it.
        const int64_t n = TFileStream::Write(buffer, std::min(count, FRoom));
        FRoom -= n;
        return n;
    }

private:
    int64_t FRoom;
};

TEST_F(CacheRecordTest, FailedWriteLeavesTheFileAsItWas)
{
    const TBytes before = TRawRecord{"old.jpg", JpegBytes(), 2, 3.0}.Bytes();
    const TBytes jpeg = JpegBytes(1100);
    const int32_t recordLength = static_cast<int32_t>(25 + 7 + jpeg.size());
    // No room at all, inside the length field, right after it, inside the
    // body, one byte short.
    for (int64_t room : {0, 2, 4, 100, recordLength - 1}) {
        // Rooms 0, 2 and 4 stop the write within or just after the length field, 100 inside the
        // body, and recordLength - 1 on the last byte. Each time, the old record must remain byte
        // for byte once the stream is closed.
        WriteFileBytes(CacheFileName, before);
        std::unique_ptr<TJPEGImage> image(NewJpeg(jpeg));
        {
            TFullFileStream file(CacheFileName, room);
            // Appends after the existing record, so a failed write must not leave a partial record
            // behind it.
            file.Seek(0, soEnd);
            int32_t length = 0;
            EXPECT_THROW(WriteCacheRecord(&file, length, 7, "new.jpg", image.get(), 1, TDateTime(2.0)), EWriteError)
                << room;
        }
        EXPECT_EQ(ReadFileBytes<TBytes>(CacheFileName), before) << room;
    }
}

TEST_F(CacheRecordTest, WriteIntoAReadOnlyStreamFails)
{
    WriteFileBytes(CacheFileName, {});
    std::unique_ptr<TJPEGImage> image(NewJpeg(JpegBytes()));
    TFileStream file(CacheFileName, fmOpenRead);
    int32_t length = 0;
    EXPECT_THROW(WriteCacheRecord(&file, length, 1, "a", image.get(), 1, TDateTime(2.0)), EWriteError);
    // A refused write leaves the empty file empty.
    EXPECT_EQ(file.Size(), 0);
}

TEST_F(CacheRecordTest, RetiredRecordLeavesThumbListAndIsFreedLater)
{
    auto* kept = new TInfoList;
    auto* dropped = new TInfoList;
    dropped->Jpeg = NewJpeg(JpegBytes());
    ThumbList->Add(kept);
    ThumbList->Add(dropped);
    const int retired = RetiredRecordCount();
    // RetireRecord takes the record out of ThumbList but keeps it alive, so its JPEG can still be
    // read until FreeRetiredRecords empties the retired list.
    RetireRecord(dropped);
    ASSERT_EQ(ThumbList->Count(), 1);
    EXPECT_EQ(Record(0), kept);
    EXPECT_EQ(RetiredRecordCount(), retired + 1);
    EXPECT_EQ(dropped->Jpeg->Width(), 16);  // still valid
    FreeRetiredRecords();
    EXPECT_EQ(RetiredRecordCount(), 0);
}

}  // namespace
