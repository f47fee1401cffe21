#pragma once

#include <cstdint>

// Logical palettes: a list of colours behind a handle. A palette handle
// belongs to whoever created it until it is given to a bitmap (SetPalette),
// which then frees it; DeleteObject frees one that nobody took.

struct TPaletteObject;
using HPALETTE = TPaletteObject*;

struct PALETTEENTRY {
    uint8_t peRed;
    uint8_t peGreen;
    uint8_t peBlue;
    uint8_t peFlags;
};

// A palette description of palNumEntries entries; allocate it with room for
// them: sizeof(LOGPALETTE) + (n - 1) * sizeof(PALETTEENTRY).
struct LOGPALETTE {
    uint16_t palVersion;  // 0x300
    uint16_t palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

// A new palette with copies of the entries, or null for a null description or
// one without entries.
HPALETTE CreatePalette(const LOGPALETTE* logPalette);
// Copies entries start to start + count - 1 (as far as the palette has them)
// into entries and returns how many it copied; with entries null, returns the
// palette's number of entries. A null palette gives 0.
unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count, PALETTEENTRY* entries);
// A new palette with the same entries, or null for null.
HPALETTE CopyPalette(HPALETTE palette);
// Frees the palette; false for null.
bool DeleteObject(HPALETTE palette);
