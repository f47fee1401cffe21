#include <cstdlib>

#include "SyncTestSupport.h"
#include "catalogue/ThumbnailMaker.h"
#include "tests/support/ExifPhoto.h"

namespace {

const TColor Red = QuarterRed, Green = QuarterGreen, Blue = QuarterBlue, Yellow = QuarterYellow;

struct TOrientationCase {
    int Orientation;
    int ThumbWidth, ThumbHeight;
    TColor TopLeft, TopRight, BottomLeft, BottomRight;  // of the upright picture
};

void PrintTo(const TOrientationCase& c, std::ostream* os) { *os << "orientation " << c.Orientation; }

bool Near(TColor got, TColor want)
{
    return std::abs(GetRValue(got) - GetRValue(want)) < 40 && std::abs(GetGValue(got) - GetGValue(want)) < 40 &&
           std::abs(GetBValue(got) - GetBValue(want)) < 40;
}

class ExifThumbnailTest : public SyncTest, public testing::WithParamInterface<TOrientationCase> {};

// A 400 x 300 JPEG file with each orientation: the thumbnail has the size
// the rule gives the upright picture and its quarters where the upright
// picture has them (each orientation's corners worked out by hand from the
// tag's meaning: which stored side is the top and which the left).
TEST_P(ExifThumbnailTest, ThumbnailStandsUpright)
{
    const TOrientationCase& c = GetParam();
    const std::vector<uint8_t> photo = QuarterPhoto(400, 300, uint16_t(c.Orientation));
    const TBytes bytes(photo.begin(), photo.end());
    WriteFileBytes(PathOf("photo.jpg"), bytes);

    TThumbnailMaker maker(120);
    const std::unique_ptr<TJPEGImage> thumbnail(NewJpeg(maker.Make(PathOf("photo.jpg")).Jpeg));

    ASSERT_EQ(thumbnail->Width(), c.ThumbWidth);
    ASSERT_EQ(thumbnail->Height(), c.ThumbHeight);
    TBitmap* picture = thumbnail->Bitmap();
    const int left = c.ThumbWidth / 4, right = 3 * c.ThumbWidth / 4;
    const int top = c.ThumbHeight / 4, bottom = 3 * c.ThumbHeight / 4;
    EXPECT_TRUE(Near(picture->PixelColor(left, top), c.TopLeft));
    EXPECT_TRUE(Near(picture->PixelColor(right, top), c.TopRight));
    EXPECT_TRUE(Near(picture->PixelColor(left, bottom), c.BottomLeft));
    EXPECT_TRUE(Near(picture->PixelColor(right, bottom), c.BottomRight));
}

INSTANTIATE_TEST_SUITE_P(Orientations, ExifThumbnailTest,
                         testing::Values(TOrientationCase{1, 120, 90, Red, Green, Blue, Yellow},
                                         TOrientationCase{2, 120, 90, Green, Red, Yellow, Blue},
                                         TOrientationCase{3, 120, 90, Yellow, Blue, Green, Red},
                                         TOrientationCase{4, 120, 90, Blue, Yellow, Red, Green},
                                         TOrientationCase{5, 90, 120, Red, Blue, Green, Yellow},
                                         TOrientationCase{6, 90, 120, Blue, Red, Yellow, Green},
                                         TOrientationCase{7, 90, 120, Yellow, Green, Blue, Red},
                                         TOrientationCase{8, 90, 120, Green, Yellow, Red, Blue}));

}  // namespace
