/*
 * Checks ShrinkByArea against ReduceByArea, a reference that weighs pixel parts in floating point,
 * over a range of source and target sizes, and checks the inputs it must refuse. Each case fills a
 * 24-bit source from a seeded generator, runs both shrinks on it and compares every byte of the
 * two results.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "graphics/AreaShrink.h"
#include "graphics/Bitmap.h"
#include "graphics/Graphic.h"
#include "tests/support/AreaReduction.h"

namespace {

struct TShrinkCase {
    int FromWidth, FromHeight, Width, Height;
};

// Lets test output name a case by its two sizes, such as 240x180 to 200x134, instead of its raw
// bytes.
void PrintTo(const TShrinkCase& c, std::ostream* os)
{
    *os << c.FromWidth << "x" << c.FromHeight << " to " << c.Width << "x" << c.Height;
}

class AreaShrinkTest : public testing::TestWithParam<TShrinkCase> {};

// Every pixel within one level of the reference's, which weighs the parts
// of pixels in floating point.
TEST_P(AreaShrinkTest, GivesTheMeanOfTheAreaUnderEachPixel)
{
    const TShrinkCase& c = GetParam();
    TBitmap from, shrunk, reference;
    from.SetPixelFormat(pf24bit);
    from.SetSize(c.FromWidth, c.FromHeight);
    // The seed comes from the sizes, so each case gets the same pixels on every run; 240x180 to
    // 200x134 seeds with 240 * 7 + 134 = 1814.
    std::mt19937 random(c.FromWidth * 7 + c.Height);
    for (int y = 0; y < c.FromHeight; ++y) {
        auto* row = static_cast<uint8_t*>(from.ScanLine(y));
        // About half the bytes are 255 and the rest take any value, so each area mixes flat and
        // varied channels; a row holds three bytes per pixel.
        for (int x = 0; x < 3 * c.FromWidth; ++x) row[x] = static_cast<uint8_t>(random() % 2 ? 255 : random() % 256);
    }
    ShrinkByArea(from, shrunk, c.Width, c.Height);
    ReduceByArea(from, reference, c.Width, c.Height);

    ASSERT_EQ(shrunk.PixelFormat(), pf24bit);
    ASSERT_EQ(shrunk.Width(), c.Width);
    ASSERT_EQ(shrunk.Height(), c.Height);
    for (int y = 0; y < c.Height; ++y) {
        const auto* got = static_cast<const uint8_t*>(shrunk.ScanLine(y));
        const auto* want = static_cast<const uint8_t*>(reference.ScanLine(y));
        for (int x = 0; x < 3 * c.Width; ++x) ASSERT_LE(std::abs(got[x] - want[x]), 1) << "at " << x / 3 << "," << y;
    }
}

// The cases cover no change at all, a one-row and a one-column source, a height shrunk from 300 to
// 7, and widths that do not divide evenly, such as 4000 to 239.
INSTANTIATE_TEST_SUITE_P(Sizes, AreaShrinkTest,
                         testing::Values(TShrinkCase{240, 180, 200, 134},  // a panel's picture at 200 %
                                         TShrinkCase{240, 180, 240, 180},  // its own size
                                         TShrinkCase{1600, 1200, 240, 180}, TShrinkCase{7, 5, 3, 2},
                                         TShrinkCase{300, 1, 1, 1}, TShrinkCase{1, 300, 1, 7},
                                         TShrinkCase{4000, 17, 239, 16}));

TEST(AreaShrink, RefusesWhatIsNoShrinkOfA24BitPicture)
{
    TBitmap from, to;
    from.SetPixelFormat(pf24bit);
    from.SetSize(10, 10);
    // A target wider than the source, a zero height and a 32-bit source each throw.
    EXPECT_THROW(ShrinkByArea(from, to, 11, 10), EInvalidGraphic);
    EXPECT_THROW(ShrinkByArea(from, to, 10, 0), EInvalidGraphic);
    from.SetPixelFormat(pf32bit);
    EXPECT_THROW(ShrinkByArea(from, to, 5, 5), EInvalidGraphic);
}

}  // namespace
