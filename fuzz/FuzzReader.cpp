/*
 * Writes the input to a scratch file with the given extension and drives the reader through it.
 * Pictures whose header gives a side of zero or less, or more than MaxFuzzPixels, stop after the
 * header. Any class-library exception ends the input quietly; any other escapes to the fuzzer.
 */
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <fstream>

#include "base/Exceptions.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/Bitmap.h"

void FuzzReader(std::unique_ptr<TPictureReader> (*newReader)(), const char* extension, const uint8_t* data, size_t size)
{
    // Made on the first call only, so the factory passed on later calls is not used.
    static const std::unique_ptr<TPictureReader> reader = newReader();
    const String fileName = ScratchFolder() + "/input" + extension;
    std::ofstream(fileName, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    static TBitmap into;
    try {
        const TPictureHeader header = reader->ReadHeader(fileName);
        // The product is taken in 64 bits. For example, 5000 x 4000 is 20,000,000, above
        // 16,777,216, so that picture is skipped.
        if (header.Width <= 0 || header.Height <= 0 || int64_t(header.Width) * header.Height > MaxFuzzPixels) return;
        // A 300 x 80 picture is asked for at 120 x 80.
        const int width = std::min(header.Width, 120), height = std::min(header.Height, 120);
        TBitmap* picture = reader->Decode(into, width, height);
        // Trapping rather than throwing makes a short result a crash the fuzzer records.
        if (picture->Width() < width || picture->Height() < height) __builtin_trap();  // must cover the size
        reader->ReadHeader(fileName);
        reader->Decode(into, header.Width, header.Height);
    } catch (const Exception&) {
    }
}
