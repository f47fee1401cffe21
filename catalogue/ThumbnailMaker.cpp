#include "catalogue/ThumbnailMaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "catalogue/AveragingShrink.h"
#include "catalogue/CacheRecord.h"
#include "graphics/Canvas.h"
#include "graphics/ExifOrientation.h"
#include "graphics/Picture.h"
#include "graphics/PixelFormats.h"
#include "png/PNGImage.h"

namespace {

// The scale that makes a picture of that size fit the thumbnail square.
double FitRatio(int width, int height, int thumbSize)
{
    if (width == 0 || height == 0)
        throw EZeroDivide("Cannot make a thumbnail of a picture of " + IntToStr(width) + " x " + IntToStr(height) +
                          " pixels.");
    return std::min(double(thumbSize) / width, double(thumbSize) / height);
}

int Scaled(int side, double ratio) { return static_cast<int>(std::floor(side * ratio + 0.5)); }

void Pass(TBitmap& from, TBitmap& to, int width, int height)
{
    if (to.Width() != width || to.Height() != height || to.PixelFormat() != pf24bit) {
        to.SetSize(0, 0);  // every pixel is picked anew
        to.SetPixelFormat(pf24bit);
        to.SetSize(width, height);
    }
    std::vector<int> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) columns[x] = 3 * NearestSourcePixel(x, from.Width(), width);
    for (int y = 0; y < height; ++y) {
        const auto* source = static_cast<const uint8_t*>(from.ScanLine(NearestSourcePixel(y, from.Height(), height)));
        auto* target = static_cast<uint8_t*>(to.ScanLine(y));
        for (int x = 0; x < width; ++x) std::memcpy(target + 3 * x, source + columns[x], 3);
    }
}

bool HasExtension(const String& fileName, std::initializer_list<const char*> extensions)
{
    const String extension = LowerCase(ExtractFileExt(fileName));
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const char* candidate) { return extension == candidate; });
}

// The largest reduction whose picture still covers the thumbnail; the
// decoder makes each side 1/n of the picture's, rounded up.
TJPEGScale CoveringScale(int width, int height, int thumbWidth, int thumbHeight)
{
    for (TJPEGScale scale : {jsEighth, jsQuarter, jsHalf}) {
        const int n = 1 << scale;
        if ((width + n - 1) / n >= thumbWidth && (height + n - 1) / n >= thumbHeight) return scale;
    }
    return jsFullSize;
}

}  // namespace

void ThumbnailSize(int width, int height, int thumbSize, int& thumbWidth, int& thumbHeight)
{
    double ratio = FitRatio(width, height, thumbSize);
    if (ratio < 1.0) {
        do {
            const double r = std::max(ratio, 0.25);
            width = Scaled(width, r);
            height = Scaled(height, r);
            ratio = FitRatio(width, height, thumbSize);
        } while (width > thumbSize || height > thumbSize);
    }
    thumbWidth = width;
    thumbHeight = height;
}

TBitmap* ShrinkInPasses(TBitmap* bitmap, TBitmap* other, int thumbSize, int width, int height)
{
    TBitmap* from = bitmap;
    TBitmap* to = other;
    if ((from->Width() != width || from->Height() != height) && from->PixelFormat() != pf24bit)
        from->SetPixelFormat(pf24bit);  // the colours StretchDraw would read
    while (from->Width() != width || from->Height() != height) {
        // Quarter passes while the rule takes them; a picture decoded at a
        // reduced size then lands on the rule's size in its last pass.
        const double ratio = FitRatio(from->Width(), from->Height(), thumbSize);
        if (ratio < 0.25)
            Pass(*from, *to, std::max(width, Scaled(from->Width(), 0.25)),
                 std::max(height, Scaled(from->Height(), 0.25)));
        else
            Pass(*from, *to, width, height);
        std::swap(from, to);
    }
    return from;
}

TBitmap* ReadPngFile(TPNGImage& png, const String& fileName)
{
    if (!png.IsFileType(fileName)) return nullptr;
    png.LoadFromFile(fileName);
    return png.GetBitmap();
}

bool MadeOnMainThread(const String& fileName) { return !HasExtension(fileName, {".jpg", ".jpeg", ".png", ".bmp"}); }

TThumbnailMaker::TThumbnailMaker(int thumbSize) : FThumbSize(thumbSize) {}

TThumbnail TThumbnailMaker::Make(const String& fileName)
{
    TPNGImage png;  // a PNG picture is shrunk from the image's own bitmap
    TBitmap* picture = &FPicture;
    TBitmap* shrunk = nullptr;
    int width = 0, height = 0, orientation = 1;
    int pictureWidth = 0, pictureHeight = 0;
    if (HasExtension(fileName, {".jpg", ".jpeg"})) {
        DecodeJpeg(fileName, width, height, orientation);
        pictureWidth = SwapsSides(orientation) ? FSource.Height() : FSource.Width();
        pictureHeight = SwapsSides(orientation) ? FSource.Width() : FSource.Height();
    } else if (HasExtension(fileName, {".png", ".bmp"})) {
        if (HasExtension(fileName, {".png"})) {
            // Without the PNG signature there is no picture: 0 x 0, which
            // the size rule refuses.
            picture = ReadPngFile(png, fileName);
            if (!picture) {
                FPicture.SetSize(0, 0);
                picture = &FPicture;
            }
        } else {
            DecodeBmp(fileName);
        }
        pictureWidth = picture->Width();
        pictureHeight = picture->Height();
        ThumbnailSize(pictureWidth, pictureHeight, FThumbSize, width, height);
    } else {
        PlayMetafile(fileName, width, height, pictureWidth, pictureHeight);
        shrunk = &FPass;
    }
    if (!shrunk) shrunk = ShrinkInPasses(picture, picture == &FPicture ? &FPass : &FPicture, FThumbSize, width, height);
    // Turned after shrinking, where it costs the fewest pixels. Picking
    // pixels works on rows and columns alike, so this gives the pixels that
    // turning first would; a mirrored side may pick the neighbouring pixel
    // where a pick falls exactly between two.
    if (orientation != 1) {
        TBitmap* upright = shrunk == &FPicture ? &FPass : &FPicture;
        TurnUpright(*shrunk, *upright, orientation);
        shrunk = upright;
    }

    FThumbnail.Assign(shrunk);
    TMemoryStream jpeg;
    FThumbnail.SaveToStream(&jpeg);
    TThumbnail thumbnail;
    thumbnail.Jpeg.assign(jpeg.Memory(), jpeg.Memory() + jpeg.Size());
    thumbnail.SizeKB = FileSizeKB(fileName);
    thumbnail.PictureWidth = pictureWidth;
    thumbnail.PictureHeight = pictureHeight;
    return thumbnail;
}

void TThumbnailMaker::DecodeJpeg(const String& fileName, int& width, int& height, int& orientation)
{
    FSource.LoadFromFile(fileName);  // reads the header only
    {
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        orientation = ExifOrientation(&file);
    }
    // The rule treats both sides alike: the stored picture's thumbnail size,
    // turned, is the upright picture's.
    ThumbnailSize(FSource.Width(), FSource.Height(), FThumbSize, width, height);
    FSource.SetScale(CoveringScale(FSource.Width(), FSource.Height(), width, height));
    FSource.DecodeInto(&FPicture);
}

// A bitmap file is read straight into the working bitmap: drawing it on
// white at its own size would change no pixel.
void TThumbnailMaker::DecodeBmp(const String& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    FPicture.SetSize(0, 0);
    ReadBmp(&file, FPicture);
}

// Metafiles paint only part of their frame: the rest stays white. A frame
// larger than the thumbnail is played at the thumbnail's size times
// MetafileOversampling, then averaged down to it; one that fits the
// thumbnail whole is played at its own size.
void TThumbnailMaker::PlayMetafile(const String& fileName, int& width, int& height, int& pictureWidth,
                                   int& pictureHeight)
{
    TPicture picture;
    picture.LoadFromFile(fileName);
    pictureWidth = picture.Width();
    pictureHeight = picture.Height();
    ThumbnailSize(pictureWidth, pictureHeight, FThumbSize, width, height);
    const bool fits = width == pictureWidth && height == pictureHeight;
    const int playedWidth = fits ? width : MetafileOversampling * width;
    const int playedHeight = fits ? height : MetafileOversampling * height;
    FPicture.SetSize(0, 0);
    FPicture.SetPixelFormat(pf24bit);
    FPicture.Canvas()->Brush()->SetColor(clWhite);
    FPicture.SetSize(playedWidth, playedHeight);
    FPicture.Canvas()->StretchDraw(Rect(0, 0, playedWidth, playedHeight), picture.Graphic());
    ShrinkByAveraging(FPicture, FPass, width, height);
}
