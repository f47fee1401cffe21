#pragma once

#include <cstdint>
#include <vector>

#include "base/Types.h"

class TBitmap;

// What the readers of the newer formats share: whole files in memory, the
// working bitmap sized through the limits, and pixels put into it.

// The bytes of the named file; EFOpenError when it cannot be opened,
// EInvalidGraphic for a file larger than MaxImageBytes.
std::vector<uint8_t> ReadPictureFile(const String& fileName);

// Makes `bitmap` a 24-bit picture of width x height, keeping its memory when
// it is large enough; EInvalidGraphic beyond the limits of Limits.h, before
// any memory is taken.
void PrepareBitmap(TBitmap& bitmap, int width, int height);

// Checks that a picture of width x height at `bitsPerPixel` bits (whatever
// the reader holds besides the bitmap) stays inside the limits; returns its
// bytes. EInvalidGraphic naming the size otherwise.
size_t CheckedBufferSize(int64_t width, int64_t height, int bitsPerPixel);

// One row of `width` pixels into a 24-bit bitmap row (blue, green, red):
// from red, green, blue, alpha bytes, with alpha over white; from red, green,
// blue bytes.
void PutRgbaOverWhite(const uint8_t* rgba, int width, uint8_t* bgr);
void PutRgb(const uint8_t* rgb, int width, uint8_t* bgr);
