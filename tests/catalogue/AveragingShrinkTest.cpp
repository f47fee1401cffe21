/*
 * Builds 24-bit test pictures from pattern functions and checks ShrinkByAveraging against
 * ReduceByArea, the reference from tests/support, byte by byte within a per-case tolerance.
 * Further tests cover a target of another size and format being reset to 24 bits and the requested
 * size. They also cover the requests ShrinkByAveraging must refuse with EInvalidGraphic.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "catalogue/AveragingShrink.h"
#include "graphics/Bitmap.h"
#include "tests/support/AreaReduction.h"

namespace {

using TPattern = std::function<void(int x, int y, uint8_t* bgr)>;

// Each pixel is 3 bytes of the scanline, so pixel x starts at byte 3 * x, and the pattern writes
// those three bytes in place.
std::unique_ptr<TBitmap> Picture(int width, int height, const TPattern& pattern)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x) pattern(x, y, row + 3 * x);
    }
    return bitmap;
}

// Alternate columns of 0 and 255: averaging a pair gives 127.5, which either side may round, hence
// a tolerance of 1 for these cases.
void Stripes(int x, int, uint8_t* bgr) { bgr[0] = bgr[1] = bgr[2] = x % 2 ? 255 : 0; }
void Checkers(int x, int y, uint8_t* bgr) { bgr[0] = bgr[1] = bgr[2] = (x + y) % 2 ? 255 : 0; }
// One colour everywhere, so any correct average equals it exactly and the solid case allows no
// difference.
void Teal(int, int, uint8_t* bgr) { bgr[0] = 128, bgr[1] = 128, bgr[2] = 0; }
void Noise(int x, int y, uint8_t* bgr)
{
    uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
    for (int c = 0; c < 3; ++c) bgr[c] = uint8_t((h >> (8 * c)) ^ (x * 3 + y * 5));
}
void Gradient(int x, int y, uint8_t* bgr) { bgr[0] = uint8_t(x), bgr[1] = uint8_t(y), bgr[2] = uint8_t(x + y); }

struct TShrinkCase {
    const char* Name;
    int Width, Height, ToWidth, ToHeight;
    TPattern Pattern;
    int MostOff;  // largest difference from the area reference, per channel
};

// Whole ratios give the area reference's pixels (off by one where it rounds
// a half the other way); other ratios stay near them. Fine patterns turn
// grey, which picking pixels would never give.
TEST(AveragingShrink, AgreesWithTheAreaReference)
{
    const TShrinkCase cases[] = {
        {"stripes 2:1", 8, 2, 4, 1, Stripes, 1},         {"checkers 4:1", 64, 64, 16, 16, Checkers, 1},
        {"noise 8:1", 960, 480, 120, 60, Noise, 1},      {"noise 3:1 by 5:1", 300, 500, 100, 100, Noise, 1},
        {"solid 609 to 120", 609, 86, 120, 17, Teal, 0}, {"gradient 127 to 120", 127, 64, 120, 60, Gradient, 3},
        {"same size", 33, 9, 33, 9, Noise, 0},           {"one pixel", 50, 40, 1, 1, Gradient, 1},
    };
    for (const TShrinkCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto from = Picture(c.Width, c.Height, c.Pattern);
        TBitmap shrunk, expected;
        ShrinkByAveraging(*from, shrunk, c.ToWidth, c.ToHeight);
        ReduceByArea(*from, expected, c.ToWidth, c.ToHeight);
        ASSERT_EQ(shrunk.PixelFormat(), pf24bit);
        ASSERT_EQ(shrunk.Width(), c.ToWidth);
        ASSERT_EQ(shrunk.Height(), c.ToHeight);
        // Largest absolute difference over the 3 * ToWidth colour bytes of every row, so any
        // padding after a row is not compared.
        int mostOff = 0;
        for (int y = 0; y < c.ToHeight; ++y) {
            const auto* p = static_cast<const uint8_t*>(shrunk.ScanLine(y));
            const auto* q = static_cast<const uint8_t*>(expected.ScanLine(y));
            for (int i = 0; i < 3 * c.ToWidth; ++i) mostOff = std::max(mostOff, std::abs(int(p[i]) - int(q[i])));
        }
        EXPECT_LE(mostOff, c.MostOff);
    }
}

TEST(AveragingShrink, ReusesTheTargetOfAnotherSizeAndFormat)
{
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(7, 3);
    ShrinkByAveraging(*Picture(8, 2, Stripes), target, 4, 1);
    EXPECT_EQ(target.PixelFormat(), pf24bit);
    EXPECT_EQ(target.Width(), 4);
    EXPECT_EQ(target.Height(), 1);
    // Byte 9 is the first channel of pixel 3, the average of source columns 6 and 7, which hold 0
    // and 255: 127.5 is expected to round up to 128.
    EXPECT_EQ(static_cast<const uint8_t*>(target.ScanLine(0))[9], 128);
}

TEST(AveragingShrink, RefusesWhatIsNoShrinkOfA24BitPicture)
{
    const auto from = Picture(10, 8, Gradient);
    TBitmap target;
    // Growing either side, a zero width, or a source that is not 24-bit each throw; equal size is
    // accepted, as the same-size case above shows.
    EXPECT_THROW(ShrinkByAveraging(*from, target, 11, 8), EInvalidGraphic);
    EXPECT_THROW(ShrinkByAveraging(*from, target, 10, 9), EInvalidGraphic);
    EXPECT_THROW(ShrinkByAveraging(*from, target, 0, 4), EInvalidGraphic);
    TBitmap indexed;
    indexed.SetPixelFormat(pf8bit);
    indexed.SetSize(10, 8);
    EXPECT_THROW(ShrinkByAveraging(indexed, target, 5, 4), EInvalidGraphic);
}

}  // namespace
