/*
 * Helpers shared by the JPEG tests: LoadJpegBytes and SavedBytes move a TJPEGImage to and from
 * byte vectors through a TMemoryStream, and Difference measures how far a decoded 24-bit bitmap
 * lies from a QImage reference.
 */
#pragma once

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PaintedBitmap.h"
#include "tests/support/TestData.h"

inline std::unique_ptr<TJPEGImage> LoadJpegBytes(const std::vector<uint8_t>& bytes)
{
    TMemoryStream stream;
    // Empty input skips the write; the position is reset to 0 so loading reads from the first
    // byte.
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromStream(&stream);
    return jpeg;
}

inline std::vector<uint8_t> SavedBytes(TJPEGImage& jpeg)
{
    TMemoryStream stream;
    jpeg.SaveToStream(&stream);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

struct TPixelDifference {
    double Mean = 0;  // over every channel of every pixel
    int Max = 0;
};

// A pf24bit bitmap against a picture of the same size.
inline TPixelDifference Difference(TBitmap& bitmap, const QImage& reference)
{
    const QImage rgb = reference.convertToFormat(QImage::Format_RGB888);
    TPixelDifference diff;
    int64_t total = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* bgr = static_cast<const uint8_t*>(bitmap.ScanLine(y));
        const uchar* ref = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                // Bitmap rows hold blue, green, red per pixel while the converted reference holds
                // red, green, blue, so channel c of the reference pairs with byte 2 - c of the
                // bitmap.
                const int d = std::abs(int(bgr[3 * x + 2 - c]) - int(ref[3 * x + c]));
                total += d;
                if (d > diff.Max) diff.Max = d;
            }
    }
    const int64_t samples = int64_t(rgb.width()) * rgb.height() * 3;
    // An empty reference gives a mean of 0 instead of a division by zero.
    diff.Mean = samples ? double(total) / samples : 0;
    return diff;
}
