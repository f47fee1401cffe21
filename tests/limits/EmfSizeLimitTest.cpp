// Metafile headers whose frame claims a picture beyond the limits are refused
// on loading; nothing is allocated for the claimed size.
#include <gtest/gtest.h>

#include "BoundedLoad.h"
#include "tests/graphics/EmfTestSupport.h"

namespace {

TEST(EmfSizeLimits, HugeFramesAreRefusedBeforeAllocating)
{
    struct TCase {
        int Width, Height;
    };
    for (const TCase& c : {TCase{100000, 100000}, TCase{100000, 10}, TCase{20000, 20000}}) {
        const std::vector<uint8_t> bytes = TEmfWriter(c.Width, c.Height).Bytes();
        const TLoadEnd end = BoundedLoad([&] {
            TMetafile metafile;
            LoadMetafile(metafile, bytes);
        });
        EXPECT_EQ(end, TLoadEnd::Refused) << c.Width << " x " << c.Height << ": " << ToString(end);
    }
}

}  // namespace
