/*
 * Converts between TColor and the bytes of single pixels for every pixel format. Indexed formats
 * (1, 4 and 8 bits) go through a colour table taken from the palette, or the default table when
 * there is none, and Encode picks the nearest entry. The other formats pack or unpack their
 * channels directly. Encode remembers its last answer in mutable members, so a run of equal
 * colours skips the table search.
 */
#include "graphics/PixelCodec.h"

#include <cstdlib>

std::vector<TColor> DefaultColorTable(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return {clBlack, clWhite};
    case pf4bit:
        return {clBlack, clMaroon, clGreen, clOlive,  clNavy, clPurple,  clTeal, clSilver,
                clGray,  clRed,    clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};
    case pf8bit: {
        std::vector<TColor> grey(256);
        for (int i = 0; i < 256; ++i) grey[i] = RGB(i, i, i);
        return grey;
    }
    // Direct formats and pfCustom have no table.
    default: return {};
    }
}

TPixelCodec::TPixelCodec(TPixelFormat format, HPALETTE palette)
    : FFormat(format), FBits(PixelFormatBits(format)), FTable(DefaultColorTable(format))
{
    if (!palette || FTable.empty()) return;
    std::vector<PALETTEENTRY> entries(FTable.size());
    const unsigned count = GetPaletteEntries(palette, 0, static_cast<unsigned>(entries.size()), entries.data());
    for (size_t i = 0; i < FTable.size(); ++i)
        FTable[i] = i < count ? RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue) : clBlack;
}

// Channels of 5 and 6 bits widen to 8 with rounding, so that 31 gives 255.
static uint8_t Widen(unsigned value, unsigned max) { return static_cast<uint8_t>((value * 255 + max / 2) / max); }

TColor TPixelCodec::Read(const uint8_t* row, int x) const
{
    switch (FFormat) {
    // Most significant bit first: x = 10 reads bit 5 of byte 1.
    case pf1bit: return FTable[(row[x >> 3] >> (7 - (x & 7))) & 1];
    // Even pixels are the high nibble.
    case pf4bit: return FTable[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
    case pf8bit: return FTable[row[x]];
    case pf15bit: {
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        // Example: a 5-bit 16 widens to (16 * 255 + 15) / 31 = 132.
        return RGB(Widen((v >> 10) & 31, 31), Widen((v >> 5) & 31, 31), Widen(v & 31, 31));
    }
    case pf16bit: {
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        return RGB(Widen((v >> 11) & 31, 31), Widen((v >> 5) & 63, 63), Widen(v & 31, 31));
    }
    // Bytes are stored blue, green, red.
    case pf24bit: return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case pf32bit:
    case pfDevice: return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    case pfCustom: break;
    }
    return clNone;
}

uint32_t TPixelCodec::Encode(TColor color) const
{
    const TColor rgb = ColorToRGB(color) & 0xFFFFFF;
    const unsigned r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
    switch (FFormat) {
    // Channels are truncated: 255 becomes 31, and 7 becomes 0.
    case pf15bit: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case pf16bit: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case pf24bit:
    case pf32bit:
    case pfDevice: return b | (g << 8) | (r << 16);
    default: break;
    }
    // Conversions ask for the same colour many times in a row.
    if (rgb == FLastColor) return FLastValue;
    // pfCustom reaches here with an empty table and gets 0.
    uint32_t best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < FTable.size(); ++i) {
        const long dr = long(GetRValue(FTable[i])) - long(r);
        const long dg = long(GetGValue(FTable[i])) - long(g);
        const long db = long(GetBValue(FTable[i])) - long(b);
        const long distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equally near entries, and an exact
        // match ends the search.
        if (bestDistance < 0 || distance < bestDistance) {
            best = static_cast<uint32_t>(i);
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    FLastColor = rgb;
    FLastValue = best;
    return best;
}

void TPixelCodec::Write(uint8_t* row, int x, uint32_t value) const
{
    switch (FFormat) {
    case pf1bit: {
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
        // Only the pixel's own bit changes; its neighbours in the byte keep theirs.
        row[x >> 3] = static_cast<uint8_t>(value & 1 ? row[x >> 3] | mask : row[x >> 3] & ~mask);
        break;
    }
    case pf4bit: {
        uint8_t& byte = row[x >> 1];
        byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | (value & 0xF))
                       : static_cast<uint8_t>((byte & 0x0F) | ((value & 0xF) << 4));
        break;
    }
    case pf8bit: row[x] = static_cast<uint8_t>(value); break;
    case pf15bit:
    case pf16bit:
        row[2 * x] = static_cast<uint8_t>(value);
        row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
        break;
    case pf24bit:
        row[3 * x] = static_cast<uint8_t>(value);
        row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
        break;
    case pf32bit:
    case pfDevice:
        row[4 * x] = static_cast<uint8_t>(value);
        row[4 * x + 1] = static_cast<uint8_t>(value >> 8);
        row[4 * x + 2] = static_cast<uint8_t>(value >> 16);
        row[4 * x + 3] = 0;
        break;
    case pfCustom: break;
    }
}
