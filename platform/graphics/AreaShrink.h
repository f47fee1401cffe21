#pragma once

class TBitmap;

// Shrinks a 24-bit picture to width x height (each at most its own side) by
// area: each pixel of `to` is the mean of the part of `from` it covers, a
// pixel covered in part weighted by that part. For pictures already near
// their size, where averaging whole pixels would shift edges by up to a
// pixel. `to` becomes 24-bit. EInvalidGraphic when `from` is not 24-bit or
// the size is not a shrink.
void ShrinkByArea(const TBitmap& from, TBitmap& to, int width, int height);
