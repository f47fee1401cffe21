#pragma once

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "graphics/JpegException.h"

class TBitmap;

enum TJPEGPerformance { jpBestQuality, jpBestSpeed };
// Decoded size: full, 1/2, 1/4 or 1/8 of each side, rounded up.
enum TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };
enum TJPEGPixelFormat { jf24Bit, jf8Bit };

// The largest reduction whose picture still covers width x height.
TJPEGScale CoveringScale(int pictureWidth, int pictureHeight, int width, int height);

struct TJpegDecodeSettings {
    TJPEGScale Scale;
    TJPEGPerformance Performance;
    TJPEGPixelFormat PixelFormat;
    bool Grayscale;
    bool Smoothing;
};

// Decodes the JPEG bytes into decoded, which takes the decoded size and
// pixel format (pf24bit, or pf8bit with a palette for jf8Bit) and keeps its
// memory when that is large enough. Leaves libjpeg's last warning about
// damaged data in `warning`, empty when the data decoded cleanly. EJPEG for
// data libjpeg cannot read or a picture beyond the size limits.
void DecodeJpeg(const std::vector<uint8_t>& data, const TJpegDecodeSettings& settings, TBitmap& decoded,
                String& warning);

// The full-scale size from the JPEG header; EJPEG as DecodeJpeg.
void ReadJpegSize(const std::vector<uint8_t>& data, int& width, int& height);
