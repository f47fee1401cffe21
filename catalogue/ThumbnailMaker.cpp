#include "catalogue/ThumbnailMaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "catalogue/AveragingShrink.h"
#include "catalogue/CacheRecord.h"
#include "catalogue/ViewerFormats.h"
#include "graphics/AreaShrink.h"
#include "graphics/ExifOrientation.h"
#include "graphics/PixelFormats.h"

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

bool MadeOnMainThread(const String& fileName)
{
    const TImageFormat* format = ViewerFormat(fileName);
    return !format || !format->OnWorker;
}

TThumbnailMaker::TThumbnailMaker(int thumbSize, int screenSize) : FThumbSize(thumbSize), FScreenSize(screenSize) {}

TPictureReader& TThumbnailMaker::ReaderOf(const TImageFormat& format)
{
    std::unique_ptr<TPictureReader>& reader = FReaders[&format];
    if (!reader) reader = format.NewReader();
    return *reader;
}

std::vector<uint8_t> TThumbnailMaker::Compressed(TBitmap* picture)
{
    FThumbnail.Assign(picture);
    TMemoryStream jpeg;
    FThumbnail.SaveToStream(&jpeg);
    return std::vector<uint8_t>(jpeg.Memory(), jpeg.Memory() + jpeg.Size());
}

std::vector<uint8_t> TThumbnailMaker::ScreenThumbnail(TBitmap& picture, int width, int height, int orientation)
{
    const TBitmap* from = &picture;
    // A picture that fits the catalogue's thumbnail is left as it is, since
    // that is made from it next; a copy of it costs little.
    if (picture.PixelFormat() != pf24bit) {
        FScreenPass.Assign(&picture);
        FScreenPass.SetPixelFormat(pf24bit);
        from = &FScreenPass;
    }
    ShrinkByArea(*from, FScreen, width, height);
    TBitmap* shrunk = &FScreen;
    if (orientation != 1) {
        TurnUpright(FScreen, FScreenPass, orientation);
        shrunk = &FScreenPass;
    }
    return Compressed(shrunk);
}

TThumbnail TThumbnailMaker::Make(const String& fileName)
{
    const TImageFormat* format = ViewerFormat(fileName);
    if (!format) throw EInvalidGraphic("Unknown picture file extension (" + LowerCase(ExtractFileExt(fileName)) + ")");
    TPictureReader& reader = ReaderOf(*format);
    // Without its signature, a picture of 0 x 0, which the size rule refuses.
    const auto readHeader = [&] {
        TPictureHeader header;
        if (HasFormatSignature(*format, fileName))
            header = reader.ReadHeader(fileName);
        else if (!format->EmptyWithoutSignature)
            CheckFormatSignature(*format, fileName);
        return header;
    };
    const TPictureHeader header = readHeader();
    // The rule treats both sides alike: the stored picture's thumbnail size,
    // turned, is the upright picture's.
    int width = 0, height = 0;
    ThumbnailSize(header.Width, header.Height, FThumbSize, width, height);
    int screenWidth = 0, screenHeight = 0;
    if (FScreenSize > 0) ThumbnailSize(header.Width, header.Height, FScreenSize, screenWidth, screenHeight);
    const int orientation = header.Orientation;
    TThumbnail thumbnail;

    TBitmap* picture = reader.Decode(FPicture, width, height);
    // The 24-bit form that shrinking takes anyway, before the screen's
    // thumbnail, so that no second copy of a large picture is made for it.
    if ((format->Shrink != tsPickPixels || picture->Width() != width || picture->Height() != height) &&
        picture->PixelFormat() != pf24bit)
        picture->SetPixelFormat(pf24bit);
    const bool screenFromSameDecode =
        FScreenSize > 0 && picture->Width() >= screenWidth && picture->Height() >= screenHeight;
    if (screenFromSameDecode) thumbnail.ScreenJpeg = ScreenThumbnail(*picture, screenWidth, screenHeight, orientation);
    TBitmap* shrunk = nullptr;
    if (format->Shrink == tsPickPixels) {
        shrunk = ShrinkInPasses(picture, picture == &FPicture ? &FPass : &FPicture, FThumbSize, width, height);
    } else {
        shrunk = picture == &FPass ? &FPicture : &FPass;
        ShrinkByAveraging(*picture, *shrunk, width, height);
    }
    // Turned after shrinking, where it costs the fewest pixels. Picking
    // pixels works on rows and columns alike, so this gives the pixels that
    // turning first would; a mirrored side may pick the neighbouring pixel
    // where a pick falls exactly between two.
    if (orientation != 1) {
        TBitmap* upright = shrunk == &FPicture ? &FPass : &FPicture;
        TurnUpright(*shrunk, *upright, orientation);
        shrunk = upright;
    }
    thumbnail.Jpeg = Compressed(shrunk);

    // Decoded too small for the screen (a JPEG file shrunk by its decoder):
    // once more, at the screen's size.
    if (FScreenSize > 0 && !screenFromSameDecode) {
        readHeader();
        picture = reader.Decode(FPicture, screenWidth, screenHeight);
        thumbnail.ScreenJpeg = ScreenThumbnail(*picture, screenWidth, screenHeight, orientation);
    }
    thumbnail.SizeKB = FileSizeKB(fileName);
    thumbnail.PictureWidth = SwapsSides(orientation) ? header.Height : header.Width;
    thumbnail.PictureHeight = SwapsSides(orientation) ? header.Width : header.Height;
    return thumbnail;
}
