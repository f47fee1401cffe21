/*
 * Keeps the catalogue in memory: ThumbList holds the records of cache.dat, and CacheStream stays
 * open past the last whole record. ReadCacheFile fills a TCacheFileContents without touching these
 * globals, and TakeCacheFile later installs it, retiring the old records and cutting off trailing
 * bytes that form no whole record. Retired records wait in a private list until FreeRetiredRecords
 * deletes them.
 */
#include "catalogue/CacheFile.h"

#include <memory>
#include <vector>

#include "graphics/Graphic.h"
#include "graphics/Jpeg.h"

int ThumbSize = 0;
int ScreenThumbSize = 0;
String CacheFileName;
TFileStream* CacheStream = nullptr;
TList* ThumbList = nullptr;
bool AbortLoad = false;

namespace {

std::vector<TInfoList*>& Retired()
{
    static std::vector<TInfoList*> records;
    return records;
}

// Reads the record at the stream's position; null when its stored image is
// not a readable JPEG.
TInfoList* ReadRecord(TFileStream* stream)
{
    // Both owners free the record and its image when the read throws or returns early; they are
    // released only after a successful read.
    auto record = std::make_unique<TInfoList>();
    auto jpeg = std::make_unique<TJPEGImage>();
    try {
        ReadCacheRecord(stream, record->RecordLength, record->NameLength, record->FileName, jpeg.get(), record->SizeKB,
                        record->Modified);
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
        // Opened in its own scope, so it is closed before the read-only stream below opens the
        // file again.
        TFileStream file(CacheFileName, fmOpenReadWrite | fmShareCompat);
        file.SetSize(length);
    }
    CacheStream = new TFileStream(CacheFileName, fmOpenRead | fmShareCompat | fmNoFollow);
    CacheStream->Seek(0, soEnd);
}

}  // namespace

void CloseCacheStream(TFileStream*& stream)
{
    // The caller's pointer is cleared before the delete, so it is null even when closing throws
    // and that error is dropped.
    TFileStream* closing = stream;
    stream = nullptr;
    try {
        delete closing;
    } catch (...) {
    }
}

bool ThumbnailWhole(const TInfoList* record) { return ThumbnailWhole(record->Jpeg); }

bool ThumbnailWhole(TJPEGImage* jpeg)
{
    TMemoryStream bytes;
    jpeg->SaveToStream(&bytes);
    // The image is saved to memory so that its last two bytes can be checked; fewer than two bytes
    // never counts as whole.
    const int64_t size = bytes.Size();
    return size >= 2 && bytes.Memory()[size - 2] == 0xFF && bytes.Memory()[size - 1] == 0xD9 &&
           jpeg->DecodeWarning().empty();
}

TCacheFileContents::~TCacheFileContents()
{
    for (TInfoList* record : Records) FreeRecord(record);
}

TCacheFileContents ReadCacheFile(const String& fileName)
{
    // Read ahead: a record is read field by field.
    return ReadCacheFile(std::make_unique<TBufferedFileStream>(fileName, fmOpenRead | fmShareCompat | fmNoFollow));
}

TCacheFileContents ReadCacheFile(std::unique_ptr<TFileStream> file)
{
    TCacheFileContents contents;
    contents.Stream = std::move(file);
    TFileStream& stream = *contents.Stream;
    contents.Size = stream.Size();
    // Each record's lengths are screened before it is read, so a tail of under 25 bytes or a bad
    // length ends the loop.
    while (contents.End < contents.Size && CacheRecordFits(stream, contents.Size - contents.End)) {
        TInfoList* record = ReadRecord(&stream);
        if (!record) break;
        contents.Records.push_back(record);
        contents.End += record->RecordLength;
    }
    return contents;
}

void TakeCacheFile(TCacheFileContents&& contents)
{
    CloseCacheStream(CacheStream);
    CacheStream = contents.Stream.release();
    // Also for an empty file, so that every file of the folder counts as new.
    RetireAllRecords();
    ThumbList->SetCapacity(static_cast<int>(contents.Records.size()));
    for (TInfoList* record : contents.Records) ThumbList->Add(record);
    // Cleared so that the destructor of contents does not free the records ThumbList now holds.
    contents.Records.clear();
    // CutCacheFile closes the stream taken above and opens a new one on the shortened file.
    if (contents.End < contents.Size) CutCacheFile(contents.End);
}

void LoadCache()
{
    CloseCacheStream(CacheStream);
    TakeCacheFile(ReadCacheFile(CacheFileName));
}

void RetireRecord(TInfoList* record)
{
    if (ThumbList) ThumbList->Remove(record);
    Retired().push_back(record);
}

void RetireAllRecords()
{
    for (int i = 0; i < ThumbList->Count(); ++i) Retired().push_back(static_cast<TInfoList*>(ThumbList->Items(i)));
    ThumbList->Clear();
    // After Clear the count is 0, so this gives the whole item array back.
    ThumbList->SetCapacity(ThumbList->Count());
}

void FreeRetiredRecords()
{
    std::vector<TInfoList*> records;
    // Swapped out first, so the shared list is already empty while the records are freed.
    records.swap(Retired());
    for (TInfoList* record : records) FreeRecord(record);
}

int RetiredRecordCount() { return static_cast<int>(Retired().size()); }
