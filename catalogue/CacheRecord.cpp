#include "catalogue/CacheRecord.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "graphics/Jpeg.h"

namespace {

void WriteInt32(TStream& stream, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    stream.WriteBuffer(bytes, 4);
}

void WriteDouble(TStream& stream, double value)
{
    uint64_t v;
    std::memcpy(&v, &value, 8);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(v >> (8 * i));
    stream.WriteBuffer(bytes, 8);
}

int32_t ReadInt32(TStream& stream)
{
    uint8_t bytes[4];
    stream.ReadBuffer(bytes, 4);
    return static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                uint32_t(bytes[3]) << 24);
}

double ReadDouble(TStream& stream)
{
    uint8_t bytes[8];
    stream.ReadBuffer(bytes, 8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(bytes[i]) << (8 * i);
    double value;
    std::memcpy(&value, &v, 8);
    return value;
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
        stream.Seek(start + 9 + nameLength, soBeginning);
        const int32_t jpegLength = ReadInt32(stream);
        fits = jpegLength >= 0 && jpegLength <= left - RecordOverhead - nameLength &&
               recordLength == RecordOverhead + nameLength + jpegLength;
    }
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
    nameLength = ReadInt32(*stream);
    fileName.assign(static_cast<size_t>(nameLength), '\0');
    stream->ReadBuffer(fileName.data(), nameLength);
    char terminator;
    stream->ReadBuffer(&terminator, 1);
    const int32_t jpegLength = ReadInt32(*stream);
    if (jpegLength < 0) throw EStreamError("Invalid stream size " + std::to_string(jpegLength) + ".");
    std::vector<uint8_t> image(static_cast<size_t>(jpegLength));
    stream->ReadBuffer(image.data(), jpegLength);
    jpeg->LoadFromBytes(std::move(image));
    sizeKB = ReadInt32(*stream);
    modified = TDateTime(ReadDouble(*stream));
}

void FreeRecord(TInfoList* record)
{
    if (!record) return;
    delete record->Jpeg;
    delete record->ScreenJpeg;
    delete record;
}

int32_t FileSizeKB(const String& fileName)
{
    const int64_t size = FileSizeByName(fileName);
    if (size <= 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>((size + 1023) / 1024, std::numeric_limits<int32_t>::max()));
}
