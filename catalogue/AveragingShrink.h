#pragma once

class TBitmap;

// Shrinks a 24-bit picture to width x height (each at most its own side) by
// averaging: each pixel of `to` is the mean of the pixels of `from` under it,
// in a box bounded by whole pixels. `to` becomes 24-bit. EInvalidGraphic when
// `from` is not 24-bit or the size is not a shrink.
void ShrinkByAveraging(const TBitmap& from, TBitmap& to, int width, int height);
