#pragma once

#include <cstdint>
#include <vector>

#include "graphics/JpegException.h"

class TBitmap;

struct TJpegEncodeSettings {
    int Quality;  // 1 to 100
    bool Grayscale;
    bool Progressive;
};

// The bitmap, which is pf24bit and not empty, compressed as a JFIF file.
// EJPEG when libjpeg fails (out of memory).
std::vector<uint8_t> EncodeJpeg(TBitmap& bitmap, const TJpegEncodeSettings& settings);
