#pragma once

#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "tests/support/TempFolder.h"

// A bitmap of the given format and size whose pixels are all `color`.
inline void MakeBitmap(TBitmap& bitmap, TPixelFormat format, int width, int height, TColor color = clWhite)
{
    bitmap.SetPixelFormat(format);
    bitmap.Canvas()->Brush()->SetColor(color);
    bitmap.SetSize(width, height);
}
