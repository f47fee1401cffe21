// PNGs of a layout the format table does not read are refused from their
// header: a small file claiming a picture within the size limits takes no
// bitmap memory for it.
#include <gtest/gtest.h>

#include "BoundedLoad.h"
#include "png/PNGImage.h"
#include "tests/png/PngTestSupport.h"

namespace {

using namespace PngTestSupport;

// 16384 x 16384 is within the side limit, and at 32 bits a pixel exactly
// the 1 GiB bound: only an allocation for the claim passes the headroom.
constexpr uint32_t Side = 16384;

TEST(PngLayoutLimits, RefusedLayoutsTakeNoMemoryForTheirClaim)
{
    struct TCase {
        int Depth, ColorType;
    };
    const TCase cases[] = {{16, 2}, {16, 6}, {1, 3}, {2, 3}, {2, 0}};
    for (const TCase& c : cases) {
        // A palette image needs its PLTE before the image data, or libpng
        // itself refuses the file before the layout is looked at.
        const String palette = c.ColorType == 3 ? MakeChunk("PLTE", String(6, '\x7f')) : String();
        String png = MakePng(Side, Side, c.Depth, c.ColorType, String(4, '\0'));
        png.insert(Signature.size() + 25, palette);
        const TLoadEnd end = BoundedLoad([&] {
            TMemoryStream stream;
            Fill(stream, png);
            TPNGImage image;
            image.LoadFromStream(&stream);
        });
        EXPECT_EQ(end, TLoadEnd::Refused) << "depth " << c.Depth << ", colour type " << c.ColorType << " ("
                                          << png.size() << " bytes): " << ToString(end);
    }
}

}  // namespace
