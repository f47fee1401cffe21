#include <cstdlib>

#include "SyncTestSupport.h"
#include "catalogue/ThumbnailMaker.h"

namespace {

const TColor Red = RGB(255, 0, 0), Green = RGB(0, 255, 0), Blue = RGB(0, 0, 255), Yellow = RGB(255, 255, 0);

// Quarters of one colour each: red top left, green top right, blue bottom
// left, yellow bottom right.
std::unique_ptr<TBitmap> QuarterBitmap(int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const TColor c = bottom ? (right ? Yellow : Blue) : (right ? Green : Red);
            row[3 * x] = GetBValue(c);
            row[3 * x + 1] = GetGValue(c);
            row[3 * x + 2] = GetRValue(c);
        }
    }
    return bitmap;
}

// A big-endian EXIF segment whose IFD0 holds only the orientation.
TBytes ExifSegment(uint16_t orientation)
{
    return {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,
            'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,  // TIFF header, IFD0 at 8
            0x00, 0x01,                                      // one entry
            0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,  // Orientation, SHORT, 1 value
            uint8_t(orientation >> 8), uint8_t(orientation), 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00};  // no next IFD
}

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

class ExifThumbnailTest : public SyncTest, public testing::WithParamInterface<TOrientationCase> {
};

// A 400 x 300 JPEG file with each orientation: the thumbnail has the size
// the rule gives the upright picture and its quarters where the upright
// picture has them (each orientation's corners worked out by hand from the
// tag's meaning: which stored side is the top and which the left).
TEST_P(ExifThumbnailTest, ThumbnailStandsUpright)
{
    const TOrientationCase& c = GetParam();
    TJPEGImage jpeg;
    jpeg.Assign(QuarterBitmap(400, 300).get());
    TMemoryStream stream;
    jpeg.SaveToStream(&stream);
    TBytes bytes(stream.Memory(), stream.Memory() + stream.Size());
    const TBytes exif = ExifSegment(uint16_t(c.Orientation));
    bytes.insert(bytes.begin() + 2, exif.begin(), exif.end());
    SetFileContents(PathOf("photo.jpg"), bytes);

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
