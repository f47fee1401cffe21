/*
 * Holds an enhanced metafile as a shared, read-only TEmfReader over its bytes, with a pixel size
 * worked out from the header when it is loaded. Loading checks everything in local variables and
 * only then replaces the reader and the size, so a refused stream leaves the object unchanged.
 * Assign shares the reader instead of copying the records, and drawing and saving go straight to
 * it.
 */
#include "graphics/Metafile.h"

#include <QPainter>

#include <algorithm>

#include "base/Streams.h"
#include "graphics/Canvas.h"
#include "graphics/EmfPlayer.h"
#include "graphics/EmfReader.h"
#include "graphics/Limits.h"

namespace {

// Pixels of one side of the frame: round(frame * pixels / (100 * mm)).
int64_t SidePixels(int32_t low, int32_t high, int32_t devicePixels, int32_t deviceMm)
{
    int64_t frame = int64_t(high) - low + 1;  // 0.01 mm, edges inclusive
    // An empty or inverted frame still gives a side of 1 pixel.
    if (frame <= 0) return 1;
    // Example: a frame of 0 to 2539 (25.4 mm) on a device without a size gives (2540 * 96 + 1270)
    // / 2540 = 96 pixels.
    int64_t numerator = devicePixels > 0 && deviceMm > 0 ? devicePixels : 96;
    int64_t denominator = devicePixels > 0 && deviceMm > 0 ? int64_t(deviceMm) * 100 : 2540;
    // frame < 2^33 and numerator < 2^31: the product stays below 2^63.
    int64_t pixels = (frame * numerator + denominator / 2) / denominator;
    return pixels < 1 ? 1 : pixels;
}

}  // namespace

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

TGraphic* TMetafile::Create() const { return new TMetafile; }

void TMetafile::Assign(TPersistent* source)
{
    if (auto* other = dynamic_cast<TMetafile*>(source)) {
        FReader = other->FReader;
        FWidth = other->FWidth;
        FHeight = other->FHeight;
        Changed(this);
        return;
    }
    TGraphic::Assign(source);
}

void TMetafile::Draw(TCanvas* canvas, const TRect& rect)
{
    if (!FReader || rect.IsEmpty()) return;
    // Plays at the rectangle's size, not at FWidth x FHeight.
    PlayEmf(*FReader, *canvas->Handle(), rect.Left, rect.Top, rect.Width(), rect.Height());
}

void TMetafile::SetWidth(int width)
{
    if (width == FWidth) return;
    FWidth = width;
    Changed(this);
}

void TMetafile::SetHeight(int height)
{
    if (height == FHeight) return;
    FHeight = height;
    Changed(this);
}

void TMetafile::LoadFromStream(TStream* stream)
{
    int64_t size = std::max<int64_t>(stream->Size() - stream->Position(), 0);
    // Other data is refused on its first bytes, before the rest is read.
    const int64_t probe = TEmfReader::MinHeaderSize;
    std::vector<uint8_t> bytes(size_t(std::min(size, probe)));
    stream->ReadBuffer(bytes.data(), int64_t(bytes.size()));
    if (!TEmfReader::StartsLikeMetafile(bytes.data(), bytes.size()))
        throw EInvalidGraphic("The file is not an enhanced metafile.");
    // The size is capped before the rest of the stream is read into memory.
    if (size > MaxImageBytes) throw EInvalidGraphic("The metafile is too large.");
    bytes.resize(size_t(size));
    stream->ReadBuffer(bytes.data() + probe, size - probe);
    auto reader = std::make_shared<const TEmfReader>(std::move(bytes));
    const TEmfHeader& h = reader->Header();
    int64_t width = SidePixels(h.Frame.Left, h.Frame.Right, h.DevicePixelsX, h.DeviceMmX);
    int64_t height = SidePixels(h.Frame.Top, h.Frame.Bottom, h.DevicePixelsY, h.DeviceMmY);
    // The result is only a check: an oversized picture throws here, before any member changes.
    CheckedImageSize(width, height, 32);
    FReader = std::move(reader);
    FWidth = int(width);
    FHeight = int(height);
    Changed(this);
}

void TMetafile::SaveToStream(TStream* stream)
{
    if (!FReader) return;
    const std::vector<uint8_t>& bytes = FReader->Bytes();
    stream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

// Both clipboard methods leave their arguments untouched.
void TMetafile::LoadFromClipboardFormat(uint16_t, THandle, HPALETTE) {}

void TMetafile::SaveToClipboardFormat(uint16_t&, THandle&, HPALETTE&) {}
