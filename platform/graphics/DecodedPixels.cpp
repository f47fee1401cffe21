/*
 * Shared helpers for picture readers: load a whole file after checking its size, size the 24-bit
 * target bitmap through the limit checks, and copy decoded rows into it with the channel order
 * reversed.
 */
#include "graphics/DecodedPixels.h"

#include "base/Streams.h"
#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/Limits.h"

std::vector<uint8_t> ReadPictureFile(const String& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = file.Size();
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > MaxImageBytes)
        throw EInvalidGraphic(ExtractFileName(fileName) + " is too large to be read (" + IntToStr(size) + " bytes)");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0) file.ReadBuffer(bytes.data(), size);
    return bytes;
}

void PrepareBitmap(TBitmap& bitmap, int width, int height)
{
    CheckedImageSize(width, height, 24);
    // Only a bitmap in another format is emptied and switched; a 24-bit one is resized in place.
    if (bitmap.PixelFormat() != pf24bit) {
        bitmap.SetSize(0, 0);
        bitmap.SetPixelFormat(pf24bit);
    }
    bitmap.SetSize(width, height);
}

size_t CheckedBufferSize(int64_t width, int64_t height, int bitsPerPixel)
{
    return static_cast<size_t>(CheckedImageSize(width, height, bitsPerPixel));
}

namespace {

// c * a + 255 * (255 - a), divided by 255 and rounded.
uint8_t OverWhite(unsigned c, unsigned a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }

}  // namespace

void PutRgbaOverWhite(const uint8_t* rgba, int width, uint8_t* bgr)
{
    for (int x = 0; x < width; ++x, rgba += 4, bgr += 3) {
        // Example: red 0 at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127; alpha 255 keeps the
        // channel unchanged.
        bgr[0] = OverWhite(rgba[2], rgba[3]);
        bgr[1] = OverWhite(rgba[1], rgba[3]);
        bgr[2] = OverWhite(rgba[0], rgba[3]);
    }
}

void PutRgb(const uint8_t* rgb, int width, uint8_t* bgr)
{
    for (int x = 0; x < width; ++x, rgb += 3, bgr += 3) {
        bgr[0] = rgb[2];
        bgr[1] = rgb[1];
        bgr[2] = rgb[0];
    }
}
