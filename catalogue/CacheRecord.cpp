/*
 * Reads and writes cache.dat records in the little-endian layout, byte by byte, so the bytes on
 * disk do not depend on the host's byte order. A record is assembled in memory before it is
 * written, and it is cut off again when the write fails. Reading checks every length against the
 * bytes left before allocating, and CacheRecordFits lets a caller test a record's three lengths
 * first.
 */
#include "catalogue/CacheRecord.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/ByteCursor.h"
#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "graphics/Jpeg.h"

namespace {

void WriteInt32(TStream& stream, int32_t value)
{
    // Converted to unsigned so the shifts are defined for negative values; -1 is written as four
    // 0xFF bytes.
    const auto v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    stream.WriteBuffer(bytes, 4);
}

void WriteDouble(TStream& stream, double value)
{
    uint64_t v;
    // The double's bits are copied unchanged and written lowest byte first.
    std::memcpy(&v, &value, 8);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(v >> (8 * i));
    stream.WriteBuffer(bytes, 8);
}

int32_t ReadInt32(TStream& stream)
{
    uint8_t bytes[4];
    stream.ReadBuffer(bytes, 4);
    return TByteCursor(bytes, 4).I32LE();
}

[[noreturn]] void DamagedRecord(const String& why)
{
    throw EReadError("The cache file has a damaged record: " + why + ".");
}

// A name or JPEG length as a count of bytes; never negative.
size_t FieldLength(int32_t length)
{
    if (length < 0) DamagedRecord("a negative length (" + std::to_string(length) + ")");
    return static_cast<size_t>(length);
}

// Bytes of a record around its name and JPEG stream: the four integers, the
// name's terminator and the 8-byte time.
constexpr int64_t RecordOverhead = 25;

}  // namespace

bool CacheRecordFits(TFileStream& stream, int64_t left)
{
    if (left < RecordOverhead) return false;
    const int64_t start = stream.Position();
    const int32_t recordLength = ReadInt32(stream);
    const int32_t nameLength = ReadInt32(stream);
    bool fits = nameLength >= 0 && nameLength <= left - RecordOverhead;
    if (fits) {
        // The JPEG length follows the 4-byte record length, the 4-byte name length, n name bytes
        // and a terminator, so it lies at start + 9 + n.
        stream.Seek(start + 9 + nameLength, soBeginning);
        const int32_t jpegLength = ReadInt32(stream);
        // For a 5-byte name and a 1000-byte JPEG, the record length must be exactly 1030.
        fits = jpegLength >= 0 && jpegLength <= left - RecordOverhead - nameLength &&
               recordLength == RecordOverhead + nameLength + jpegLength;
    }
    // Returns to the start whether or not the record fits, so the caller's read begins at the
    // record.
    stream.Seek(start, soBeginning);
    return fits;
}

void WriteCacheRecord(TFileStream* stream, int32_t& recordLength, const int32_t& nameLength, const String& fileName,
                      TJPEGImage* jpeg, const int32_t& sizeKB, const TDateTime& modified)
{
    if (nameLength < 0 || static_cast<size_t>(nameLength) > fileName.size())
        throw EWriteError("The record's name length does not match its name.");
    TMemoryStream body;
    WriteInt32(body, nameLength);
    body.WriteBuffer(fileName.c_str(), nameLength + 1);  // with its terminating 0
    TMemoryStream image;
    jpeg->SaveToStream(&image);
    // The JPEG length, SizeKB, Modified and the length field still follow.
    if (image.Size() > std::numeric_limits<int32_t>::max() - body.Size() - 20)
        throw EWriteError("The thumbnail is too large for the cache file.");
    WriteInt32(body, static_cast<int32_t>(image.Size()));
    body.WriteBuffer(image.Memory(), image.Size());
    WriteInt32(body, sizeKB);
    WriteDouble(body, modified.Val);
    // The 4 counts the length field itself: a 5-byte name and a 1000-byte JPEG give 4 + 5 + 1 + 4
    // + 1000 + 4 + 8 + 4 = 1030.
    recordLength = static_cast<int32_t>(body.Size() + 4);

    const int64_t start = stream->Position();
    try {
        WriteInt32(*stream, recordLength);
        stream->WriteBuffer(body.Memory(), body.Size());
    } catch (const EWriteError&) {
        // Never leave a partial record at the end of the file.
        try {
            stream->SetSize(start);
        } catch (const EStreamError&) {
            // The write error is the one to report.
        }
        throw;
    }
}

void ReadCacheRecord(TFileStream* stream, int32_t& recordLength, int32_t& nameLength, String& fileName,
                     TJPEGImage* jpeg, int32_t& sizeKB, TDateTime& modified)
{
    recordLength = ReadInt32(*stream);
    // The record is read whole, so its length must lie within the file
    // before anything is allocated for it.
    const int64_t left = stream->Size() - stream->Position();
    // Under 25 bytes cannot hold the fixed fields, and the 4 already read are not counted against
    // the rest; with 1026 bytes left, 1030 is the largest length accepted.
    if (recordLength < RecordOverhead || recordLength - 4 > left)
        DamagedRecord("its length of " + std::to_string(recordLength) + " bytes is outside the " +
                      std::to_string(RecordOverhead) + " to " + std::to_string(left + 4) + " it can have");
    std::vector<uint8_t> record(static_cast<size_t>(recordLength - 4));
    stream->ReadBuffer(record.data(), static_cast<int64_t>(record.size()));

    TByteCursor fields(record);
    nameLength = fields.I32LE();
    // FieldLength raises EReadError for a negative name or JPEG length before it is used as a
    // size.
    const TByteCursor name = fields.Take(FieldLength(nameLength));
    fileName.assign(reinterpret_cast<const char*>(name.Here()), name.Size());
    fields.Skip(1);  // the name's terminating 0
    const TByteCursor image = fields.Take(FieldLength(fields.I32LE()));
    sizeKB = fields.I32LE();
    modified = TDateTime(fields.DoubleLE());
    // Leftover bytes mean the record length disagrees with the lengths of its fields.
    if (fields.Remaining() != 0) DamagedRecord("its length does not match its fields");
    // The JPEG is loaded only after every field has passed its checks.
    jpeg->LoadFromBytes(std::vector<uint8_t>(image.Here(), image.Here() + image.Size()));
}

void FreeRecord(TInfoList* record)
{
    // A null record is ignored, so callers need not test for it.
    if (!record) return;
    delete record->Jpeg;
    delete record->ScreenJpeg;
    delete record;
}

int32_t FileSizeKB(const String& fileName)
{
    const int64_t size = FileSizeByName(fileName);
    if (size <= 0) return 0;
    // Rounded up: 1 byte gives 1, 1024 gives 1, and 1025 gives 2.
    return static_cast<int32_t>(std::min<int64_t>((size + 1023) / 1024, std::numeric_limits<int32_t>::max()));
}
