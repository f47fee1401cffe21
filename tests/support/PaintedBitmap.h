/*
 * Makes a 24-bit bitmap of the given size and fills it pixel by pixel from a paint function,
 * writing each row's bytes directly through ScanLine.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/Bitmap.h"
#include "graphics/GraphicsObjects.h"

// A pf24bit bitmap painted by colour(x, y), which gives a TColor.
template <typename Paint>
std::unique_ptr<TBitmap> MakeBitmap(int width, int height, Paint colour)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const TColor c = colour(x, y);
            // Each pixel takes three bytes, written blue first, then green, then red; pixel 2 of a
            // row starts at byte 6.
            row[3 * x] = GetBValue(c);
            row[3 * x + 1] = GetGValue(c);
            row[3 * x + 2] = GetRValue(c);
        }
    }
    return bitmap;
}
