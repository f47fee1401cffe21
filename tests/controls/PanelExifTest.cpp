// A photo whose EXIF block says it is stored turned or mirrored stands
// upright in the panel, with the size of the upright picture.
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "tests/support/ExifPhoto.h"

namespace {

struct TUprightCase {
    int Orientation;
    int Width, Height;                                  // of the upright picture
    TColor TopLeft, TopRight, BottomLeft, BottomRight;  // worked out from the tag's meaning
};

void PrintTo(const TUprightCase& c, std::ostream* os) { *os << "orientation " << c.Orientation; }

class PanelExifTest : public PanelTest, public ::testing::WithParamInterface<TUprightCase> {};

TEST_P(PanelExifTest, ShowsThePhotoUpright)
{
    const TUprightCase& c = GetParam();
    TempFolder folder;
    const String name = folder / "photo.jpg";
    WriteFileBytes(name, QuarterPhoto(400, 300, uint16_t(c.Orientation)));

    Panel->SetImageFileName(name);
    Panel->LoadGraphic();

    EXPECT_EQ(Panel->ImageWidth(), c.Width);
    EXPECT_EQ(Panel->ImageHeight(), c.Height);
    TBitmap* picture = Surface();
    ASSERT_NE(picture, nullptr);
    const int left = picture->Width() / 4, right = 3 * picture->Width() / 4;
    const int top = picture->Height() / 4, bottom = 3 * picture->Height() / 4;
    EXPECT_TRUE(Near(picture->PixelColor(left, top), c.TopLeft));
    EXPECT_TRUE(Near(picture->PixelColor(right, top), c.TopRight));
    EXPECT_TRUE(Near(picture->PixelColor(left, bottom), c.BottomLeft));
    EXPECT_TRUE(Near(picture->PixelColor(right, bottom), c.BottomRight));
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, PanelExifTest,
    ::testing::Values(TUprightCase{1, 400, 300, QuarterRed, QuarterGreen, QuarterBlue, QuarterYellow},
                      TUprightCase{2, 400, 300, QuarterGreen, QuarterRed, QuarterYellow, QuarterBlue},
                      TUprightCase{3, 400, 300, QuarterYellow, QuarterBlue, QuarterGreen, QuarterRed},
                      TUprightCase{6, 300, 400, QuarterBlue, QuarterRed, QuarterYellow, QuarterGreen},
                      TUprightCase{8, 300, 400, QuarterGreen, QuarterYellow, QuarterRed, QuarterBlue}));

}  // namespace
