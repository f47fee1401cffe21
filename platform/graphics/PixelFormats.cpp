/*
 * Gives the bits a pixel takes in each format and the index mapping every stretch uses.
 */
#include "graphics/PixelFormats.h"

#include <cstdint>

int PixelFormatBits(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit:
    case pfDevice: return 32;
    case pfCustom: break;
    }
    return 0;
}

int NearestSourcePixel(int target, int sourceSize, int targetSize)
{
    // Source 3, target 6: pixel 0 maps to 3 / 12 = 0 and pixel 5 to 33 / 12 = 2.
    return static_cast<int>((2 * int64_t(target) + 1) * sourceSize / (2 * int64_t(targetSize)));
}
