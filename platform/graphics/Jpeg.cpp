/*
 * Implements TJPEGImage over three optional holdings: the compressed bytes in FData, which are
 * shared between images assigned from one another; an assigned 24-bit bitmap in FSource that is
 * not compressed yet; and a cached decode in FDecoded. Loading replaces the bytes and reads only
 * the header for the size. Bitmap decodes lazily through DecodeInto and keeps the result.
 * JPEGNeeded turns FSource into FData when bytes are wanted, as SaveToStream does. Setters of
 * decoding settings drop the cache through DecodingChanged, while the encoding settings only take
 * effect at the next compression.
 */
#include "graphics/Jpeg.h"

#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "graphics/JpegEncoder.h"

// Read by every constructor, so a change here affects only images made afterwards.
TJPEGDefaults JPEGDefaults;

TJPEGImage::TJPEGImage()
    : FCompressionQuality(JPEGDefaults.CompressionQuality), FGrayscale(JPEGDefaults.Grayscale),
      FProgressiveEncoding(JPEGDefaults.ProgressiveEncoding), FPerformance(JPEGDefaults.Performance),
      FScale(JPEGDefaults.Scale), FSmoothing(JPEGDefaults.Smoothing), FPixelFormat(JPEGDefaults.PixelFormat)
{
}

TJPEGImage::~TJPEGImage() = default;

TGraphic* TJPEGImage::Create() const { return new TJPEGImage; }

void TJPEGImage::Assign(TPersistent* source)
{
    // Assigning an image to itself would otherwise only drop its decoded picture.
    if (source == this) return;
    if (!source) {
        FData.reset();
        FSource.reset();
        FDecoded.reset();
        FWidth = FHeight = 0;
        Changed(this);
    } else if (auto* jpeg = dynamic_cast<TJPEGImage*>(source)) {
        // The source's bitmap is copied into a local first, so if that copy throws, this image is
        // left unchanged.
        std::unique_ptr<TBitmap> bitmap;
        if (jpeg->FSource) {
            bitmap = std::make_unique<TBitmap>();
            bitmap->Assign(jpeg->FSource.get());
        }
        FData = jpeg->FData;  // shared: the bytes never change once held
        FSource = std::move(bitmap);
        FDecoded.reset();
        FWidth = jpeg->FWidth;
        FHeight = jpeg->FHeight;
        FCompressionQuality = jpeg->FCompressionQuality;
        FGrayscale = jpeg->FGrayscale;
        FProgressiveEncoding = jpeg->FProgressiveEncoding;
        FPerformance = jpeg->FPerformance;
        FScale = jpeg->FScale;
        FSmoothing = jpeg->FSmoothing;
        FPixelFormat = jpeg->FPixelFormat;
        Changed(this);
    } else if (auto* source24 = dynamic_cast<TBitmap*>(source)) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->Assign(source24);
        // Forced to 24 bits because EncodeJpeg takes pf24bit rows.
        bitmap->SetPixelFormat(pf24bit);
        FData.reset();
        FDecoded.reset();
        FWidth = bitmap->Width();
        FHeight = bitmap->Height();
        // An empty bitmap is not held, so GetEmpty reports an empty image and JPEGNeeded has
        // nothing to compress; the size is read before the move, for example 0 x 0.
        FSource = bitmap->Empty() ? nullptr : std::move(bitmap);
        Changed(this);
    } else {
        TGraphic::Assign(source);
    }
}

void TJPEGImage::AssignTo(TPersistent* dest)
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest))
        bitmap->Assign(Bitmap());
    else
        TGraphic::AssignTo(dest);
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& rect)
{
    // An empty target rectangle returns before Bitmap, so nothing is decoded for it.
    if (GetEmpty() || rect.IsEmpty()) return;
    Bitmap()->Draw(canvas, rect);
}

bool TJPEGImage::GetEmpty() const { return !HasData() && !FSource; }

void TJPEGImage::SetWidth(int) { throw EInvalidGraphic("Cannot change the size of a JPEG image"); }

void TJPEGImage::SetHeight(int) { throw EInvalidGraphic("Cannot change the size of a JPEG image"); }

void TJPEGImage::LoadFromStream(TStream* stream)
{
    // A remainder of zero or less gives an empty vector and skips ReadBuffer.
    const int64_t count = stream->Size() - stream->Position();
    std::vector<uint8_t> data(count > 0 ? static_cast<size_t>(count) : 0);
    if (!data.empty()) stream->ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    LoadFromBytes(std::move(data));
}

void TJPEGImage::LoadFromBytes(std::vector<uint8_t> data)
{
    int width = 0, height = 0;
    // The header is read before any member is replaced, so an EJPEG here leaves the image as it
    // was.
    ReadJpegSize(data, width, height);
    FData = std::make_shared<const std::vector<uint8_t>>(std::move(data));
    FSource.reset();
    FDecoded.reset();
    FWidth = width;
    FHeight = height;
    Changed(this);
}

void TJPEGImage::SaveToStream(TStream* stream)
{
    JPEGNeeded();
    if (HasData()) stream->WriteBuffer(FData->data(), static_cast<int64_t>(FData->size()));
}

void TJPEGImage::LoadFromClipboardFormat(uint16_t, THandle, HPALETTE) {}

void TJPEGImage::SaveToClipboardFormat(uint16_t&, THandle&, HPALETTE&) {}

void TJPEGImage::JPEGNeeded()
{
    if (HasData() || !FSource) return;
    FData = std::make_shared<const std::vector<uint8_t>>(
        EncodeJpeg(*FSource, TJpegEncodeSettings{FCompressionQuality, FGrayscale, FProgressiveEncoding}));
    // If EncodeJpeg throws, FData is not assigned and the bitmap is still held.
    FSource.reset();
}

TBitmap* TJPEGImage::Bitmap()
{
    // This ignores the decoding settings, since nothing has been compressed yet.
    if (FSource) return FSource.get();
    if (!FDecoded) {
        auto decoded = std::make_unique<TBitmap>();
        // Decoding goes into a local bitmap, so a failed decode leaves FDecoded null and the next
        // call tries again.
        DecodeInto(decoded.get());
        FDecoded = std::move(decoded);
    }
    return FDecoded.get();
}

void TJPEGImage::DecodeInto(TBitmap* bitmap)
{
    // Cleared first, so a held bitmap or an empty image reports no warning left over from an
    // earlier decode.
    FDecodeWarning.clear();
    if (FSource)
        bitmap->Assign(FSource.get());
    else if (!HasData())
        bitmap->SetSize(0, 0);
    else
        DecodeJpeg(*FData, TJpegDecodeSettings{FScale, FPerformance, FPixelFormat, FGrayscale, FSmoothing}, *bitmap,
                   FDecodeWarning);
}

void TJPEGImage::DecodingChanged()
{
    FDecoded.reset();
    Changed(this);
}

void TJPEGImage::SetCompressionQuality(int quality)
{
    // Clamped: 0 becomes 1 and 150 becomes 100; the decoded picture stays, because only
    // compression uses this value.
    FCompressionQuality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
}

void TJPEGImage::SetGrayscale(bool grayscale)
{
    // An unchanged value returns early, which keeps the decoded picture and sends no Changed.
    if (FGrayscale == grayscale) return;
    FGrayscale = grayscale;
    DecodingChanged();
}

// This only affects compression, so the decoded picture is kept.
void TJPEGImage::SetProgressiveEncoding(bool progressive) { FProgressiveEncoding = progressive; }

void TJPEGImage::SetPerformance(TJPEGPerformance performance)
{
    if (FPerformance == performance) return;
    FPerformance = performance;
    DecodingChanged();
}

void TJPEGImage::SetScale(TJPEGScale scale)
{
    if (FScale == scale) return;
    FScale = scale;
    DecodingChanged();
}

void TJPEGImage::SetSmoothing(bool smoothing)
{
    if (FSmoothing == smoothing) return;
    FSmoothing = smoothing;
    DecodingChanged();
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat format)
{
    if (FPixelFormat == format) return;
    FPixelFormat = format;
    DecodingChanged();
}
