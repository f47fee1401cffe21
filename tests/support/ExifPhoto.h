#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Bitmap.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PaintedBitmap.h"

// JPEG photos whose EXIF block says how they stand, made by hand.

const TColor QuarterRed = RGB(255, 0, 0), QuarterGreen = RGB(0, 255, 0), QuarterBlue = RGB(0, 0, 255),
             QuarterYellow = RGB(255, 255, 0);

// Quarters of one colour each: red top left, green top right, blue bottom
// left, yellow bottom right.
inline std::unique_ptr<TBitmap> QuarterBitmap(int width, int height)
{
    return MakeBitmap(width, height, [width, height](int x, int y) {
        const bool right = x >= width / 2, bottom = y >= height / 2;
        return bottom ? (right ? QuarterYellow : QuarterBlue) : (right ? QuarterGreen : QuarterRed);
    });
}

// A big-endian EXIF segment whose IFD0 holds only the orientation.
inline std::vector<uint8_t> ExifSegment(uint16_t orientation)
{
    // clang-format off
    return {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,
            'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,  // TIFF header, IFD0 at 8
            0x00, 0x01,                                      // one entry
            0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,  // Orientation, SHORT, 1 value
            uint8_t(orientation >> 8), uint8_t(orientation), 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00};  // no next IFD
    // clang-format on
}

// The bytes of a JPEG file of QuarterBitmap(width, height), stored as it is
// and tagged with the orientation.
inline std::vector<uint8_t> QuarterPhoto(int width, int height, uint16_t orientation)
{
    std::vector<uint8_t> bytes = JpegFileBytes(QuarterBitmap(width, height).get());
    const std::vector<uint8_t> exif = ExifSegment(orientation);
    bytes.insert(bytes.begin() + 2, exif.begin(), exif.end());
    return bytes;
}
