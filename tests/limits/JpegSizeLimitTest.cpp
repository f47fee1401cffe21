// JPEG frames that claim pictures beyond the limits are refused when the
// header is read, before any pixel memory is taken. A frame holds 16-bit
// sides, so 65535 is the largest claim it can make.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BoundedLoad.h"
#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"
#include "tests/graphics/JpegTestSupport.h"

namespace {

// A small real JPEG whose frame header then claims width x height.
std::vector<uint8_t> JpegClaiming(uint16_t width, uint16_t height)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(16, 16);
    TJPEGImage jpeg;
    jpeg.Assign(&bitmap);
    std::vector<uint8_t> bytes = SavedBytes(jpeg);
    for (size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {  // baseline frame: length, precision, height, width
            bytes[i + 5] = uint8_t(height >> 8), bytes[i + 6] = uint8_t(height);
            bytes[i + 7] = uint8_t(width >> 8), bytes[i + 8] = uint8_t(width);
            return bytes;
        }
    }
    ADD_FAILURE() << "no baseline frame header";
    return bytes;
}

TEST(JpegSizeLimits, HugeClaimsAreRefusedBeforeAllocating)
{
    struct TCase {
        uint16_t Width, Height;
    };
    for (const TCase& c : {TCase{65535, 65535}, TCase{65000, 20000}, TCase{20000, 20000}}) {
        const std::vector<uint8_t> bytes = JpegClaiming(c.Width, c.Height);
        const TLoadEnd end = BoundedLoad([&] {
            auto jpeg = LoadJpegBytes(bytes);
            jpeg->Bitmap();
        });
        EXPECT_EQ(end, TLoadEnd::Refused) << c.Width << " x " << c.Height << ": " << ToString(end);
    }
}

}  // namespace
