/*
 * Gives ReadBmp and WriteBmp bodies that return at once, touching nothing.
 */
#include "graphics/Bmp.h"

#include "graphics/Bitmap.h"

void ReadBmp(TStream*, TBitmap&) {}
void WriteBmp(TStream*, const TBitmap&) {}
