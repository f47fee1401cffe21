#pragma once

#include <cstdint>
#include <vector>

#include "graphics/GraphicsObjects.h"
#include "graphics/Palette.h"
#include "graphics/PixelFormats.h"

// Reads and writes single pixels of bitmap rows in one pixel format, with the
// colour table a palette (or the format's default) gives.
class TPixelCodec {
public:
    TPixelCodec(TPixelFormat format, HPALETTE palette);

    TColor Read(const uint8_t* row, int x) const;
    // The pixel value that shows color best: the nearest table entry for
    // indexed formats, the packed channels otherwise.
    uint32_t Encode(TColor color) const;
    void Write(uint8_t* row, int x, uint32_t value) const;

    // Entries of an indexed format (2^bits of them); empty otherwise.
    const std::vector<TColor>& Table() const { return FTable; }
    int Bits() const { return FBits; }

private:
    TPixelFormat FFormat;
    int FBits;
    std::vector<TColor> FTable;
    mutable TColor FLastColor = clNone;
    mutable uint32_t FLastValue = 0;
};

// The colour table a bitmap of an indexed format has without a palette.
std::vector<TColor> DefaultColorTable(TPixelFormat format);
