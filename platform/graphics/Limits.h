#pragma once

#include <cstdint>

// The largest picture any reader or bitmap accepts: what a 32-bit process
// could hold. Every image reader (BMP, JPEG, PNG, EMF) and TBitmap size their
// pixel memory through the two checked functions below, before allocating.
constexpr int64_t MaxImageSide = 65535;              // pixels a side
constexpr int64_t MaxImageBytes = int64_t(1) << 30;  // 1 GiB of pixels

// Bytes of one row of `width` pixels at `bitsPerPixel` bits, rounded up to a
// multiple of 4 as bitmap rows are. Raises EInvalidGraphic when width is
// negative or above MaxImageSide, or bitsPerPixel is not 1 to 64.
int64_t CheckedRowStride(int64_t width, int bitsPerPixel);

// Bytes of a whole picture of width x height pixels at `bitsPerPixel` bits
// with rows as CheckedRowStride gives them. Raises EInvalidGraphic, naming the
// size, when a side is negative or above MaxImageSide or the total would pass
// MaxImageBytes. A side of 0 gives 0.
int64_t CheckedImageSize(int64_t width, int64_t height, int bitsPerPixel);
