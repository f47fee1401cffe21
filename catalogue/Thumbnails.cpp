#include "catalogue/Thumbnails.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "catalogue/ThumbCache.h"
#include "catalogue/ThumbnailMaker.h"
#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"
#include "png/PNGImage.h"

void LoadPngIntoBitmap(const String& fileName, TBitmap* bitmap)
{
    TPNGImage png;
    if (TBitmap* picture = ReadPngFile(png, fileName)) bitmap->Assign(picture);
}

void ShrinkBitmap(TBitmap* bitmap)
{
    int width, height;
    ThumbnailSize(bitmap->Width(), bitmap->Height(), ThumbSize, width, height);
    TBitmap other;
    TBitmap* shrunk = ShrinkInPasses(bitmap, &other, ThumbSize, width, height);
    if (shrunk != bitmap) bitmap->Assign(shrunk);
}

int32_t FileSizeKB(const String& fileName)
{
    const int64_t size = FileSizeByName(fileName);
    if (size <= 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>((size + 1023) / 1024, std::numeric_limits<int32_t>::max()));
}

void AddThumbnail(const String& fileName, TDateTime modified)
{
    TThumbnailMaker maker(ThumbSize);
    AppendThumbnail(fileName, modified, maker.Make(fileName));
}

void AppendThumbnail(const String& fileName, TDateTime modified, const TThumbnail& thumbnail)
{
    auto jpeg = std::make_unique<TJPEGImage>();
    {
        TMemoryStream bytes;
        bytes.WriteBuffer(thumbnail.Jpeg.data(), static_cast<int64_t>(thumbnail.Jpeg.size()));
        bytes.SetPosition(0);
        jpeg->LoadFromStream(&bytes);
    }
    auto* record = new TInfoList;
    record->FileName = fileName;
    record->NameLength = static_cast<int32_t>(fileName.size());
    record->Jpeg = jpeg.release();
    record->SizeKB = thumbnail.SizeKB;
    record->Modified = modified;
    record->PictureWidth = thumbnail.PictureWidth;
    record->PictureHeight = thumbnail.PictureHeight;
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
