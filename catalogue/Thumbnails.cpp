#include "catalogue/Thumbnails.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "base/SysUtils.h"
#include "catalogue/ThumbCache.h"
#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"
#include "png/PNGImage.h"

namespace {

// The scale that makes a picture of that size fit the thumbnail square.
double FitRatio(int width, int height)
{
    if (width == 0 || height == 0)
        throw EZeroDivide("Cannot make a thumbnail of a picture of " + IntToStr(width) + " x " +
                          IntToStr(height) + " pixels.");
    return std::min(double(ThumbSize) / width, double(ThumbSize) / height);
}

// The picture of the file at its own size, on white.
std::unique_ptr<TBitmap> DecodeOnWhite(const String& fileName)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->Canvas()->Brush()->SetColor(clWhite);
    if (LowerCase(ExtractFileExt(fileName)) == ".png") {
        LoadPngIntoBitmap(fileName, bitmap.get());
    } else {
        TPicture picture;
        picture.LoadFromFile(fileName);
        // Sizing fills the bitmap with its white brush; a metafile paints
        // only part of it.
        bitmap->SetWidth(picture.Width());
        bitmap->SetHeight(picture.Height());
        bitmap->Canvas()->Draw(0, 0, picture.Graphic());
    }
    return bitmap;
}

}  // namespace

void LoadPngIntoBitmap(const String& fileName, TBitmap* bitmap)
{
    TPNGImage png;
    if (!png.IsFileType(fileName)) return;
    png.LoadFromFile(fileName);
    bitmap->Assign(png.GetBitmap());
}

void ShrinkBitmap(TBitmap* bitmap)
{
    double ratio = FitRatio(bitmap->Width(), bitmap->Height());
    if (ratio >= 1.0) return;
    TBitmap pass;
    pass.SetPixelFormat(pf24bit);
    int width, height;
    do {
        const double r = std::max(ratio, 0.25);
        width = static_cast<int>(std::floor(bitmap->Width() * r + 0.5));
        height = static_cast<int>(std::floor(bitmap->Height() * r + 0.5));
        // Checked before drawing: a pass to an empty bitmap could only fail.
        const double next = FitRatio(width, height);
        pass.SetSize(width, height);
        pass.Canvas()->StretchDraw(Rect(0, 0, width, height), bitmap);
        bitmap->Assign(&pass);
        ratio = next;
    } while (width > ThumbSize || height > ThumbSize);
}

int32_t FileSizeKB(const String& fileName)
{
    const int64_t size = FileSizeByName(fileName);
    if (size <= 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>((size + 1023) / 1024, std::numeric_limits<int32_t>::max()));
}

void AddThumbnail(const String& fileName, TDateTime modified)
{
    std::unique_ptr<TBitmap> bitmap = DecodeOnWhite(fileName);
    ShrinkBitmap(bitmap.get());
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->Assign(bitmap.get());
    bitmap.reset();

    auto* record = new TInfoList;
    record->FileName = fileName;
    record->NameLength = static_cast<int32_t>(fileName.size());
    record->Jpeg = jpeg.release();
    record->SizeKB = FileSizeKB(fileName);
    record->Modified = modified;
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
