/*
 * A palette handle is a pointer to a heap object that holds its own copy of the entries. Creating
 * and copying a palette each allocate one, and DeleteObject frees it.
 */
#include "graphics/Palette.h"

#include <cstddef>
#include <vector>

struct TPaletteObject {
    std::vector<PALETTEENTRY> Entries;
};

HPALETTE CreatePalette(const LOGPALETTE* logPalette)
{
    if (!logPalette || logPalette->palNumEntries == 0) return nullptr;
    const PALETTEENTRY* first = logPalette->palPalEntry;
    return new TPaletteObject{std::vector<PALETTEENTRY>(first, first + logPalette->palNumEntries)};
}

unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count, PALETTEENTRY* entries)
{
    if (!palette) return 0;
    const size_t size = palette->Entries.size();
    // A null buffer asks for the size, whatever start and count are.
    if (!entries) return static_cast<unsigned>(size);
    if (start >= size) return 0;
    // The copy stops at the palette's end: 16 entries with start 10 and count 10 copy 6.
    const size_t copied = count < size - start ? count : size - start;
    for (size_t i = 0; i < copied; ++i) entries[i] = palette->Entries[start + i];
    return static_cast<unsigned>(copied);
}

HPALETTE CopyPalette(HPALETTE palette) { return palette ? new TPaletteObject{palette->Entries} : nullptr; }

bool DeleteObject(HPALETTE palette)
{
    if (!palette) return false;
    delete palette;
    return true;
}
