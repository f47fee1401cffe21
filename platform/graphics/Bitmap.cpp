/*
 * Keeps a bitmap's pixels in one owned block, FBits, whose byte size is recorded in FCapacity.
 * Relayout moves the kept pixels within that block when the new size fits, and otherwise into a
 * new one. ConvertTo always allocates a new block and sends each pixel through a TPixelCodec: read
 * in the old format, then encode and write in the new one. Paths that change the pixels call
 * ReleaseCanvasHandle before touching them, and the public setters end with Changed(this). The
 * bitmap owns its palette handle and canvas, freeing a palette when it is replaced and both in the
 * destructor.
 */
#include "graphics/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/Exceptions.h"
#include "graphics/Canvas.h"
#include "graphics/Limits.h"
#include "graphics/PixelCodec.h"

static bool HasColorTable(TPixelFormat format) { return format == pf1bit || format == pf4bit || format == pf8bit; }

// Allocating with nothrow turns a failure into EOutOfMemory that names the byte count, rather than
// std::bad_alloc. Callers pass a size already bounded by CheckedImageSize.
static std::unique_ptr<uint8_t[]> Allocate(int64_t size)
{
    std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!bits) throw EOutOfMemory("Out of memory for a bitmap of " + std::to_string(size) + " bytes");
    return bits;
}

TBitmap::TBitmap() = default;

TBitmap::~TBitmap()
{
    delete FCanvas;
    DeleteObject(FPalette);
}

TGraphic* TBitmap::Create() const { return new TBitmap; }

int TBitmap::Stride() const { return static_cast<int>(CheckedRowStride(FWidth, PixelFormatBits(FPixelFormat))); }

TColor TBitmap::FillColor() const { return FCanvas ? FCanvas->Brush()->Color() : clWhite; }

bool TBitmap::GetEmpty() const { return FWidth == 0 || FHeight == 0; }

// Pixel memory, FCapacity and the pixel format stay, so a later size change can reuse the block.
// Changed is not called here; Assign calls it.
void TBitmap::Clear()
{
    ReleaseCanvasHandle();
    FWidth = 0;
    FHeight = 0;
    DeleteObject(FPalette);
    FPalette = nullptr;
}

// All pixel state and palette ownership trade places, while each object keeps its own canvas and
// pixel ratio. Both canvas handles are released before the memory changes owner.
void TBitmap::ReplaceWith(TBitmap& other)
{
    ReleaseCanvasHandle();
    other.ReleaseCanvasHandle();
    std::swap(FWidth, other.FWidth);
    std::swap(FHeight, other.FHeight);
    std::swap(FPixelFormat, other.FPixelFormat);
    std::swap(FPalette, other.FPalette);
    std::swap(FBits, other.FBits);
    std::swap(FCapacity, other.FCapacity);
}

void TBitmap::Assign(TPersistent* source)
{
    if (!source) {
        Clear();
        Changed(this);
        return;
    }
    auto* bitmap = dynamic_cast<TBitmap*>(source);
    if (!bitmap) {
        TGraphic::Assign(source);
        return;
    }
    if (bitmap == this) return;
    // The size check, the copy and the palette copy all happen before this bitmap is touched, so a
    // failure in any of them leaves it as it was.
    const int64_t size = CheckedImageSize(bitmap->FWidth, bitmap->FHeight, PixelFormatBits(bitmap->FPixelFormat));
    std::unique_ptr<uint8_t[]> bits = size > 0 ? Allocate(size) : nullptr;
    if (size > 0) std::memcpy(bits.get(), bitmap->FBits.get(), static_cast<size_t>(size));
    HPALETTE palette = CopyPalette(bitmap->FPalette);
    ReleaseCanvasHandle();
    FWidth = bitmap->FWidth;
    FHeight = bitmap->FHeight;
    FPixelFormat = bitmap->FPixelFormat;
    FBits = std::move(bits);
    // The capacity is exactly the copied size, and may be 0.
    FCapacity = static_cast<size_t>(size);
    DeleteObject(FPalette);
    FPalette = palette;
    Changed(this);
}

void TBitmap::SetPalette(HPALETTE palette)
{
    // Returning on the same handle keeps the palette from being deleted while it is still held.
    if (palette == FPalette) return;
    DeleteObject(FPalette);
    FPalette = palette;
    Changed(this);
}

void TBitmap::SetWidth(int width) { SetSize(width, FHeight); }

void TBitmap::SetHeight(int height) { SetSize(FWidth, height); }

void TBitmap::SetSize(int width, int height)
{
    // No Changed notification for a size that stays the same.
    if (width == FWidth && height == FHeight) return;
    Relayout(width, height);
    Changed(this);
}

// Moves the kept top-left pixels to the new row layout, in place when the
// memory is large enough, and fills everything new with the brush colour.
void TBitmap::Relayout(int width, int height)
{
    const int bits = PixelFormatBits(FPixelFormat);
    const int64_t size = CheckedImageSize(width, height, bits);
    const size_t newStride = static_cast<size_t>(CheckedRowStride(width, bits));
    const size_t oldStride = static_cast<size_t>(Stride());
    int keptRows = std::min(height, FHeight);
    const int keptWidth = std::min(width, FWidth);
    const size_t keptBytes = (static_cast<size_t>(keptWidth) * bits + 7) / 8;

    ReleaseCanvasHandle();
    if (static_cast<size_t>(size) <= FCapacity) {
        uint8_t* memory = FBits.get();
        // With no kept columns, no rows count as kept, so the fill below treats every row as new.
        if (keptBytes == 0) keptRows = 0;
        // Rows move towards the start when they shrink and towards the end
        // when they grow; the order keeps unread rows from being overwritten.
        if (newStride <= oldStride) {
            // Shrinking rows, for example with stride 12 becoming 8: row r is written to
            // r*8..r*8+keptBytes, which ends before row r+1's source at (r+1)*12. Going upwards
            // therefore never overwrites a row before it has moved.
            for (int row = 0; row < keptRows; ++row)
                std::memmove(memory + row * newStride, memory + row * oldStride, keptBytes);
        } else {
            for (int row = keptRows - 1; row >= 0; --row)
                std::memmove(memory + row * newStride, memory + row * oldStride, keptBytes);
        }
    } else {
        std::unique_ptr<uint8_t[]> memory = Allocate(size);
        for (int row = 0; row < keptRows && keptBytes > 0; ++row)
            std::memcpy(memory.get() + row * newStride, FBits.get() + row * oldStride, keptBytes);
        FBits = std::move(memory);
        FCapacity = static_cast<size_t>(size);
    }
    FWidth = width;
    FHeight = height;
    // A zero size means no pixels, and the memory may be null.
    if (size == 0) return;

    const TPixelCodec codec(FPixelFormat, FPalette);
    const uint32_t fill = codec.Encode(FillColor());
    const size_t usedBytes = (static_cast<size_t>(width) * bits + 7) / 8;
    uint8_t* memory = FBits.get();
    // Each kept row gets the brush colour right of the old width, and its padding bytes are set to
    // 0.
    for (int row = 0; row < keptRows; ++row) {
        uint8_t* line = memory + row * newStride;
        for (int x = keptWidth; x < width; ++x) codec.Write(line, x, fill);
        std::memset(line + usedBytes, 0, newStride - usedBytes);
    }
    // The first new row is encoded once and then copied whole to every row below it.
    if (keptRows < height) {
        uint8_t* first = memory + keptRows * newStride;
        for (int x = 0; x < width; ++x) codec.Write(first, x, fill);
        std::memset(first + usedBytes, 0, newStride - usedBytes);
        for (int row = keptRows + 1; row < height; ++row) std::memcpy(memory + row * newStride, first, newStride);
    }
}

// Re-encodes every pixel in the new format. keepPalette false drops the
// palette after the old colours have been read through it.
void TBitmap::ConvertTo(TPixelFormat format, bool keepPalette)
{
    const int newBits = PixelFormatBits(format);
    const int64_t size = CheckedImageSize(FWidth, FHeight, newBits);
    ReleaseCanvasHandle();
    // With no pixels, only the format and palette change.
    if (size > 0) {
        const size_t newStride = static_cast<size_t>(CheckedRowStride(FWidth, newBits));
        const size_t oldStride = static_cast<size_t>(Stride());
        std::unique_ptr<uint8_t[]> memory = Allocate(size);
        // Zeroing sets the padding and any bits the codec leaves alone.
        std::memset(memory.get(), 0, static_cast<size_t>(size));
        const TPixelCodec from(FPixelFormat, FPalette);
        // Without a kept palette, the new codec encodes to the format's default table, so pf1bit
        // gets black and white.
        const TPixelCodec to(format, keepPalette ? FPalette : nullptr);
        for (int row = 0; row < FHeight; ++row) {
            const uint8_t* source = FBits.get() + row * oldStride;
            uint8_t* target = memory.get() + row * newStride;
            for (int x = 0; x < FWidth; ++x) to.Write(target, x, to.Encode(from.Read(source, x)));
        }
        FBits = std::move(memory);
        FCapacity = static_cast<size_t>(size);
    }
    FPixelFormat = format;
    if (!keepPalette) {
        DeleteObject(FPalette);
        FPalette = nullptr;
    }
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == pfCustom) throw EInvalidGraphic("Unsupported pixel format of a bitmap");
    if (format == FPixelFormat) return;
    // pf15bit and pf16bit both use 16 bits a pixel but differ in layout, so they always convert.
    const bool sameLayout =
        PixelFormatBits(format) == PixelFormatBits(FPixelFormat) && format != pf15bit && format != pf16bit;
    if (sameLayout || GetEmpty()) {
        // Only the name changes (pf32bit and pfDevice), or there are no pixels.
        ReleaseCanvasHandle();
        FPixelFormat = format;
        if (!HasColorTable(format)) {
            DeleteObject(FPalette);
            FPalette = nullptr;
        }
    } else {
        // An indexed target keeps the palette, so pixels map to the nearest of its colours.
        ConvertTo(format, HasColorTable(format));
    }
    Changed(this);
}

void TBitmap::SetMonochrome(bool monochrome)
{
    if (monochrome) {
        // Already pf1bit with the default black and white table: nothing to do.
        if (FPixelFormat == pf1bit && !FPalette) return;
        if (GetEmpty()) {
            FPixelFormat = pf1bit;
            DeleteObject(FPalette);
            FPalette = nullptr;
        } else {
            ConvertTo(pf1bit, false);
        }
        Changed(this);
    } else if (FPixelFormat == pf1bit) {
        // Clearing the flag on a bitmap that is not pf1bit leaves it as it is.
        SetPixelFormat(pfDevice);
    }
}

void* TBitmap::ScanLine(int row) { return const_cast<void*>(static_cast<const TBitmap*>(this)->ScanLine(row)); }

const void* TBitmap::ScanLine(int row) const
{
    // A zero width is refused too, since the memory may be null then.
    if (row < 0 || row >= FHeight || FWidth == 0) throw EInvalidGraphic("Scan line index out of range");
    return FBits.get() + static_cast<size_t>(row) * Stride();
}

TColor TBitmap::PixelColor(int x, int y) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return clNone;
    return TPixelCodec(FPixelFormat, FPalette).Read(static_cast<const uint8_t*>(ScanLine(y)), x);
}

void TBitmap::LoadFromClipboardFormat(uint16_t, THandle, HPALETTE) {}

void TBitmap::SaveToClipboardFormat(uint16_t&, THandle&, HPALETTE&) {}
