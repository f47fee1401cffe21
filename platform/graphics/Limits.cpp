/*
 * Turns picture sizes into byte counts and refuses sides, pixel depths and totals beyond the
 * limits before any caller allocates. CheckedImageSize builds on CheckedRowStride.
 */
#include "graphics/Limits.h"

#include "base/SysUtils.h"
#include "graphics/Graphic.h"

int64_t CheckedRowStride(int64_t width, int bitsPerPixel)
{
    if (bitsPerPixel < 1 || bitsPerPixel > 64)
        throw EInvalidGraphic("Unsupported number of bits per pixel (" + IntToStr(bitsPerPixel) + ")");
    if (width < 0 || width > MaxImageSide)
        throw EInvalidGraphic("Image width " + IntToStr(width) + " is out of range (at most " + IntToStr(MaxImageSide) +
                              " pixels)");
    // Both factors are bounded, so the product stays far inside 64 bits.
    return (width * bitsPerPixel + 31) / 32 * 4;
}

int64_t CheckedImageSize(int64_t width, int64_t height, int bitsPerPixel)
{
    const int64_t stride = CheckedRowStride(width, bitsPerPixel);
    if (height < 0 || height > MaxImageSide)
        throw EInvalidGraphic("Image height " + IntToStr(height) + " is out of range (at most " +
                              IntToStr(MaxImageSide) + " pixels)");
    const int64_t size = stride * height;
    // 16384 x 16384 at 32 bits is exactly 1 GiB and passes; one row more is refused.
    if (size > MaxImageBytes)
        throw EInvalidGraphic("Image of " + IntToStr(width) + " x " + IntToStr(height) + " pixels is too large");
    return size;
}
