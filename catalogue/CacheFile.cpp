#include <memory>

#include "catalogue/CacheRecord.h"
#include "catalogue/ThumbCache.h"
#include "graphics/Graphic.h"
#include "graphics/Jpeg.h"

namespace {

// Reads the record at CacheStream's position; null when its stored image is
// not a readable JPEG.
TInfoList* ReadRecord()
{
    auto record = std::make_unique<TInfoList>();
    auto jpeg = std::make_unique<TJPEGImage>();
    try {
        ReadCacheRecord(CacheStream, record->RecordLength, record->NameLength, record->FileName,
                        jpeg.get(), record->SizeKB, record->Modified);
    } catch (const EInvalidGraphic&) {
        return nullptr;
    }
    record->Jpeg = jpeg.release();
    return record.release();
}

// Cuts cache.dat back to its first `length` bytes and reopens it read-only
// at its new end.
void CutCacheFile(int64_t length)
{
    CloseCacheStream(CacheStream);
    {
        TFileStream file(CacheFileName, fmOpenReadWrite | fmShareCompat);
        file.SetSize(length);
    }
    CacheStream = new TFileStream(CacheFileName, fmOpenRead | fmShareCompat);
    CacheStream->Seek(0, soEnd);
}

}  // namespace

void CloseCacheStream(TFileStream*& stream)
{
    TFileStream* closing = stream;
    stream = nullptr;
    try {
        delete closing;
    } catch (...) {
    }
}

bool ThumbnailWhole(const TInfoList* record)
{
    TMemoryStream bytes;
    record->Jpeg->SaveToStream(&bytes);
    const int64_t size = bytes.Size();
    return size >= 2 && bytes.Memory()[size - 2] == 0xFF && bytes.Memory()[size - 1] == 0xD9 &&
           record->Jpeg->DecodeWarning().empty();
}

void LoadCache()
{
    CloseCacheStream(CacheStream);
    // Read ahead: a record is read field by field.
    CacheStream = new TBufferedFileStream(CacheFileName, fmOpenRead | fmShareCompat);
    // Also for an empty file, so that every file of the folder counts as new.
    RetireAllRecords();
    const int64_t size = CacheStream->Size();
    int64_t end = 0;
    while (end < size && CacheRecordFits(*CacheStream, size - end)) {
        TInfoList* record = ReadRecord();
        if (!record) break;
        ThumbList->Add(record);
        end += record->RecordLength;
    }
    if (end < size) CutCacheFile(end);
}
