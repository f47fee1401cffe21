#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Palette.h"

// The reference for the shrink passes: the picture drawn through the canvas
// with StretchDraw, one 24-bit bitmap a pass.

struct TSize {
    int Width, Height;
};

inline void PrintTo(const TSize& size, std::ostream* os) { *os << size.Width << "x" << size.Height; }

// A picture of the given format whose bytes (and colour table, for 4 and 8
// bits) come from a fixed pseudo-random sequence: neighbouring pixels
// differ, so a pick one pixel off shows. 1 bit keeps black and white, the
// only table a 1-bit PNG (grey) can hold.
inline std::unique_ptr<TBitmap> NoiseBitmap(TPixelFormat format, int width, int height, uint32_t seed = 1)
{
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return uint8_t(state >> 24);
    };
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    const int bits = PixelFormatBits(format);
    if (bits == 4 || bits == 8) {
        const int count = 1 << bits;
        std::vector<uint8_t> memory(sizeof(LOGPALETTE) + (count - 1) * sizeof(PALETTEENTRY));
        auto* description = reinterpret_cast<LOGPALETTE*>(memory.data());
        description->palVersion = 0x300;
        description->palNumEntries = uint16_t(count);
        for (int i = 0; i < count; ++i) description->palPalEntry[i] = PALETTEENTRY{next(), next(), next(), 0};
        bitmap->SetPalette(CreatePalette(description));
    }
    bitmap->SetSize(width, height);
    const int rowBytes = (width * bits + 7) / 8;
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int i = 0; i < rowBytes; ++i) row[i] = next();
    }
    return bitmap;
}

// The picture StretchDrawn into a new 24-bit bitmap of each size in turn;
// with no sizes, drawn once at its own size.
inline std::unique_ptr<TBitmap> StretchDrawn(TGraphic* picture, std::vector<TSize> passes)
{
    if (passes.empty()) passes.push_back({picture->Width(), picture->Height()});
    std::unique_ptr<TBitmap> drawn;
    for (const TSize& pass : passes) {
        auto next = std::make_unique<TBitmap>();
        next->SetPixelFormat(pf24bit);
        next->SetSize(pass.Width, pass.Height);
        next->Canvas()->StretchDraw(Rect(0, 0, pass.Width, pass.Height), drawn ? drawn.get() : picture);
        drawn = std::move(next);
    }
    return drawn;
}

inline testing::AssertionResult SamePixels(const TBitmap& got, const TBitmap& want)
{
    if (got.Width() != want.Width() || got.Height() != want.Height())
        return testing::AssertionFailure()
               << "size " << got.Width() << "x" << got.Height() << ", want " << want.Width() << "x" << want.Height();
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
            if (got.PixelColor(x, y) != want.PixelColor(x, y))
                return testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex
                                                   << got.PixelColor(x, y) << ", want " << want.PixelColor(x, y);
    return testing::AssertionSuccess();
}
