/*
 * Turns a finished thumbnail into a catalogue record and appends it to ThumbList and the cache
 * stream. AddThumbnail makes the thumbnail on the spot and then takes the same path as
 * AppendThumbnail: NewRecord builds the record, then AppendRecord adds it to the list and writes
 * it.
 */
#include "catalogue/Thumbnails.h"

#include <memory>

#include "base/Streams.h"
#include "catalogue/CacheFile.h"
#include "catalogue/ThumbnailMaker.h"
#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"

void ShrinkBitmap(TBitmap* bitmap)
{
    int width, height;
    ThumbnailSize(bitmap->Width(), bitmap->Height(), ThumbSize, width, height);
    TBitmap other;
    // ShrinkInPasses returns either the bitmap itself or the local one. Only in the second case
    // are the pixels copied back, and that copy must happen before `other` goes out of scope.
    TBitmap* shrunk = ShrinkInPasses(bitmap, &other, ThumbSize, width, height);
    if (shrunk != bitmap) bitmap->Assign(shrunk);
}

void AddThumbnail(const String& fileName, TDateTime modified)
{
    TThumbnailMaker maker(ThumbSize);
    AppendThumbnail(fileName, modified, maker.Make(fileName));
}

void AppendThumbnail(const String& fileName, TDateTime modified, const TThumbnail& thumbnail)
{
    AppendRecord(NewRecord(fileName, modified, thumbnail));
}

std::unique_ptr<TJPEGImage> JpegOfBytes(const std::vector<uint8_t>& file)
{
    auto jpeg = std::make_unique<TJPEGImage>();
    TMemoryStream bytes;
    bytes.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
    // The write leaves the position at the end, so it is rewound for the load to read from the
    // first byte.
    bytes.SetPosition(0);
    jpeg->LoadFromStream(&bytes);
    return jpeg;
}

TInfoList* NewRecord(const String& fileName, TDateTime modified, const TThumbnail& thumbnail)
{
    // Both images are loaded before the record is allocated, so a bad JPEG throws with no record
    // to free. An empty ScreenJpeg leaves the record's ScreenJpeg null.
    std::unique_ptr<TJPEGImage> jpeg = JpegOfBytes(thumbnail.Jpeg);
    std::unique_ptr<TJPEGImage> screenJpeg = thumbnail.ScreenJpeg.empty() ? nullptr : JpegOfBytes(thumbnail.ScreenJpeg);
    auto* record = new TInfoList;
    record->FileName = fileName;
    record->NameLength = static_cast<int32_t>(fileName.size());
    record->Jpeg = jpeg.release();
    record->SizeKB = thumbnail.SizeKB;
    record->Modified = modified;
    record->PictureWidth = thumbnail.PictureWidth;
    record->PictureHeight = thumbnail.PictureHeight;
    record->ScreenJpeg = screenJpeg.release();
    return record;
}

void AppendRecord(TInfoList* record)
{
    ThumbList->Add(record);
    try {
        WriteCacheRecord(CacheStream, record->RecordLength, record->NameLength, record->FileName, record->Jpeg,
                         record->SizeKB, record->Modified);
    } catch (...) {
        // cache.dat holds no part of it, so neither may ThumbList.
        RetireRecord(record);
        throw;
    }
}
