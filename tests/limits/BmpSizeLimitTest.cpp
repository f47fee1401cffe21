// BMP headers that claim pictures beyond the limits are refused before any
// pixel memory is taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BoundedLoad.h"
#include "base/Streams.h"
#include "graphics/Bitmap.h"

namespace {

// Appends the low `size` bytes of `value` in little-endian order; for example, Put(b, 1078, 4)
// appends 36 04 00 00.
void Put(std::vector<uint8_t>& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// A BITMAPINFOHEADER BMP of that size with 64 bytes of pixels.
std::vector<uint8_t> BmpHeader(int32_t width, int32_t height, int bitCount, uint32_t compression)
{
    std::vector<uint8_t> b = {'B', 'M'};
    // The file size counts the 14-byte file header, the 40-byte info header, a 1024-byte colour
    // table of 256 four-byte entries and the 64 pixel bytes; the pixel data starts at 1078.
    Put(b, 54 + 1024 + 64, 4), Put(b, 0, 4), Put(b, 54 + 1024, 4);
    Put(b, 40, 4), Put(b, uint32_t(width), 4), Put(b, uint32_t(height), 4), Put(b, 1, 2), Put(b, bitCount, 2);
    // Image size 0, 2835 pixels per metre each way, then zero colours used and zero important.
    Put(b, compression, 4), Put(b, 0, 4), Put(b, 2835, 4), Put(b, 2835, 4), Put(b, 0, 4), Put(b, 0, 4);
    b.resize(b.size() + 1024 + 64, 0);  // colour table and pixels
    return b;
}

struct TCase {
    const char* Name;
    int32_t Width;
    int32_t Height;
    int BitCount;
    uint32_t Compression;
};

TEST(BmpSizeLimits, HugeClaimsAreRefusedBeforeAllocating)
{
    // A negative height marks a top-down BMP. The last case claims 60000 × 180000 bytes of rows,
    // about 10.8 GB.
    for (const TCase& c : {TCase{"24-bit 100000 x 100000", 100000, 100000, 24, 0},
                           TCase{"top-down 32-bit 100000 x 100000", 100000, -100000, 32, 0},
                           TCase{"RLE8 100000 x 100000", 100000, 100000, 8, 1},
                           TCase{"24-bit 60000 x 60000, over a gigabyte", 60000, 60000, 24, 0}}) {
        const std::vector<uint8_t> bytes = BmpHeader(c.Width, c.Height, c.BitCount, c.Compression);
        const TLoadEnd end = BoundedLoad([&] {
            TMemoryStream stream;
            stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
            stream.SetPosition(0);
            TBitmap bitmap;
            bitmap.LoadFromStream(&stream);
        });
        // Only a refusal by EInvalidGraphic, with no allocation turned down by the headroom limit,
        // counts as Refused.
        EXPECT_EQ(end, TLoadEnd::Refused) << c.Name << ": " << ToString(end);
    }
}

}  // namespace
