/*
 * Rejects anything but a 24-bit source, then feeds its scan lines, top to bottom, to a
 * TRowAverager that writes the shrunk picture into `to`.
 */
#include "catalogue/AveragingShrink.h"

#include <cstdint>

#include "graphics/Bitmap.h"
#include "graphics/RowAverager.h"

void ShrinkByAveraging(const TBitmap& from, TBitmap& to, int width, int height)
{
    if (from.PixelFormat() != pf24bit) throw EInvalidGraphic("Only a 24-bit picture can be shrunk by averaging.");
    TRowAverager averager(from.Width(), from.Height(), to, width, height);
    for (int row = 0; row < from.Height(); ++row) averager.AddRow(static_cast<const uint8_t*>(from.ScanLine(row)));
}
