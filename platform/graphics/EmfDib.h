#pragma once

#include <cstdint>
#include <vector>

class TEmfRecord;

// A device-independent bitmap of a record, decoded to 32-bit pixels.
struct TEmfDib {
    int Width = 0;
    int Height = 0;
    // 0xAARRGGBB, top row first. Pixels a run-length bitmap skips have alpha
    // 0; every other pixel is opaque unless KeepsAlpha.
    std::vector<uint32_t> Pixels;
    // 32-bit pixels carry their own alpha byte (premultiplied, as blending
    // records expect it).
    bool KeepsAlpha = false;
    // A JPEG or PNG stream in place of pixels: its bytes inside the record.
    uint32_t Compression = 0;
    const uint8_t* Encoded = nullptr;
    uint32_t EncodedSize = 0;
};

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5 };
enum : uint32_t { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1, DIB_PAL_INDICES = 2 };

// Decodes the bitmap whose header (with its colour table) lies at
// infoOffset/infoSize and whose bits lie at bitsOffset/bitsSize in the record.
// Every part is checked against the record and the size limits first; false
// when the bitmap is missing, unsupported or damaged.
bool DecodeEmfDib(const TEmfRecord& record, uint32_t infoOffset, uint32_t infoSize, uint32_t bitsOffset,
                  uint32_t bitsSize, uint32_t usage, TEmfDib& dib);
