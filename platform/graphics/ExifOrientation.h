#pragma once

#include <cstddef>
#include <cstdint>

class TBitmap;
class TStream;

// The EXIF Orientation tag of a JPEG file: 1 to 8, how the stored picture is
// turned or mirrored against the upright one. 1 (stored as upright) when the
// file has no EXIF block, or one that is damaged, truncated or points
// outside itself; every read stays inside the given bytes.
int ExifOrientation(const uint8_t* data, size_t size);

// The same for the JPEG file from the stream's position, of which only the
// first ExifHeadSize bytes are read: the EXIF block follows the start of
// image and at most a few other segments of under 64 KiB each.
constexpr int64_t ExifHeadSize = 256 * 1024;
int ExifOrientation(TStream* stream);

// Whether the upright picture is the stored one with width and height
// swapped (orientations 5 to 8).
bool SwapsSides(int orientation);

// Stands the stored picture in `from` upright in `to`, a 24-bit bitmap that
// keeps its memory when its size fits; `from` becomes 24-bit.
void TurnUpright(TBitmap& from, TBitmap& to, int orientation);
