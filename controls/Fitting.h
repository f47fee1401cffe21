#pragma once

#include <cstdint>

#include "graphics/JpegDecoder.h"

// How far a large picture may be shrunk by the JPEG decoder itself: full
// size, 1/2, 1/4 or 1/8.
enum TScaleQuality : uint8_t { sqBest, sqFine, sqNormal, sqWorse };

// The size a picture is drawn at in an available area.
struct TFittedSize {
    int Width = 0;
    int Height = 0;
    // False for a picture smaller in both directions, which keeps its size.
    bool Fitted = false;
    // Fitted with a shape ratio of 0.81 or less, where the decoder may
    // shrink by itself.
    bool Shrunk = false;
};

// A picture smaller in both directions keeps its size; any other gets its
// long side's available length and its shape ratio (short over long side)
// times the other side's, truncated. EZeroDivide when the ratio would divide
// by 0.
TFittedSize FitPicture(int availWidth, int availHeight, int pictureWidth, int pictureHeight);

// Pictures shrunk to a narrow shape may be decoded smaller right away, as far
// as the quality allows; the drawing then shrinks less.
TJPEGScale DecodingScale(bool shrunk, TScaleQuality quality);
