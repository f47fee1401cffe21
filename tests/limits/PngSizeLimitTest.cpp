// PNGs whose headers or chunks claim more than the limits allow are refused
// before memory is taken for the claim.
#include <gtest/gtest.h>

#include "BoundedLoad.h"
#include "png/PNGImage.h"
#include "tests/png/PngTestSupport.h"

namespace {

using namespace PngTestSupport;

TLoadEnd LoadBounded(const String& png)
{
    return BoundedLoad([&] {
        TMemoryStream stream;
        Fill(stream, png);
        TPNGImage image;
        image.LoadFromStream(&stream);
    });
}

TEST(PngSizeLimits, HugeSidesAreRefusedBeforeAllocating)
{
    struct TCase {
        uint32_t Width, Height;
        int Depth, ColorType;
    };
    for (const TCase& c : {TCase{100000, 100000, 8, 2}, TCase{100000, 100000, 16, 6}, TCase{60000, 60000, 8, 6}}) {
        const TLoadEnd end = LoadBounded(MakePng(c.Width, c.Height, c.Depth, c.ColorType, String(4, '\0')));
        EXPECT_EQ(end, TLoadEnd::Refused) << c.Width << " x " << c.Height << ": " << ToString(end);
    }
}

// libpng takes memory for a text or profile chunk at the length it claims,
// before reading it; these files end right after the claim.
TEST(PngSizeLimits, HugeChunkClaimsTakeNoMemory)
{
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "eXIf", "sPLT", "pCAL"}) {
        const String png = Signature + MakeIHDR(1, 1, 8, 0) + BigEndian(0x3FFFFFFF) + type + "data";
        const TLoadEnd end = LoadBounded(png);
        EXPECT_EQ(end, TLoadEnd::Refused) << type << ": " << ToString(end);
    }
}

}  // namespace
