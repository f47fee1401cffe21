/*
 * Checks how the thumbnail panel fits a picture into its 100 x 90 drawing area and how it draws a
 * catalogue record. CalcImageSize is tested alone for the fitted size and the flag it returns.
 * DrawCacheGraphic is then fed records built by CacheRecordTest, and the tests read back the
 * bounds, surface, caption, file facts and the JPEG decoding settings. One test depends on call
 * order: a second record with the same fitted size must reuse the first surface.
 */
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "catalogue/ThumbCache.h"
#include "graphics/Graphic.h"
#include "tests/support/InLocale.h"

namespace {

// One expected result of CalcImageSize for the 100 x 90 area: the fitted size it stores on the
// panel and the flag it returns.
struct TFitCase {
    int PictureWidth, PictureHeight;
    int FitWidth, FitHeight;
    bool Shrunk;  // and narrow enough for the decoder to shrink it
};

void PrintTo(const TFitCase& c, std::ostream* os) { *os << c.PictureWidth << "x" << c.PictureHeight; }

class CalcImageSizeTest : public PanelTest, public ::testing::WithParamInterface<TFitCase> {};

// The 100 x 90 area of a 120-pixel panel.
TEST_P(CalcImageSizeTest, FitsThePictureIntoTheArea)
{
    const TFitCase& c = GetParam();
    // The flag does not just mean the size changed: 100 x 90, 99 x 99 and 1000 x 1000 all get a
    // new fitted size and still expect false.
    EXPECT_EQ(Panel->CalcImageSize(100, 90, c.PictureWidth, c.PictureHeight), c.Shrunk);
    EXPECT_EQ(Panel->FitWidth, c.FitWidth);
    EXPECT_EQ(Panel->FitHeight, c.FitHeight);
}

// A wide picture takes all 100 columns, and its height is its own height times 90 over its width.
// For 400 x 300 that is 300 * 90 / 400 = 67.5, truncated to 67. For 300 x 200 it is 200 * 0.3,
// which comes out just under 60, so 59. Square pictures fill the whole area.
INSTANTIATE_TEST_SUITE_P(Area100x90, CalcImageSizeTest,
                         ::testing::Values(
                             // The short side gets the ratio of its own available length.
                             TFitCase{400, 300, 100, 67, true}, TFitCase{300, 400, 75, 90, true},
                             // Only a picture smaller in both directions keeps its size.
                             TFitCase{100, 90, 100, 81, false}, TFitCase{99, 89, 99, 89, false},
                             TFitCase{50, 40, 50, 40, false}, TFitCase{99, 99, 100, 90, false},
                             TFitCase{1000, 1000, 100, 90, false},
                             // Products just below a whole number truncate in extended precision.
                             TFitCase{300, 200, 100, 59, true}, TFitCase{3, 100, 2, 90, true},
                             // 405 / 500 is the double nearest 0.81.
                             TFitCase{500, 405, 100, 72, true}, TFitCase{500, 406, 100, 73, false},
                             TFitCase{405, 500, 81, 90, true}));

// With every size zero the call raises EZeroDivide rather than storing a fitted size.
TEST_F(PanelTest, AnEmptyAreaAndPictureDivideByZero) { EXPECT_THROW(Panel->CalcImageSize(0, 0, 0, 0), EZeroDivide); }

// Records as the catalogue hands them to the panel.
class CacheRecordTest : public PanelTest {
protected:
    // Each call replaces Thumb, which frees the previous call's JPEG, and refills the single
    // FRecord. Every call therefore returns the same pointer, and that pointer is only valid while
    // the fixture lives.
    TInfoList* Record(int width, int height)
    {
        Thumb = RedBlueJpeg(width, height);
        FRecord.FileName = "photo.jpg";
        FRecord.Jpeg = Thumb.get();
        FRecord.SizeKB = 37;
        FRecord.Modified = EncodeDateTime(2020, 2, 29, 13, 45, 10, 0);
        return &FRecord;
    }

    std::unique_ptr<TJPEGImage> Thumb;

private:
    TInfoList FRecord;
};

struct TPlacementCase {
    int PictureWidth, PictureHeight;
    TRect Bounds;
};

void PrintTo(const TPlacementCase& c, std::ostream* os) { *os << c.PictureWidth << "x" << c.PictureHeight; }

class PlacementTest : public CacheRecordTest, public ::testing::WithParamInterface<TPlacementCase> {};

TEST_P(PlacementTest, CentresThePictureAboveTheCaption)
{
    const TPlacementCase& c = GetParam();
    Panel->DrawCacheGraphic(Record(c.PictureWidth, c.PictureHeight));
    EXPECT_EQ(ImageBounds(), c.Bounds);
    ASSERT_NE(Surface(), nullptr);
    EXPECT_EQ(Surface()->Width(), c.Bounds.Width());
    EXPECT_EQ(Surface()->Height(), c.Bounds.Height());
}

// Left and top are the area's offset of 10 plus half the spare room, rounded up. 300 x 200 fits to
// 100 x 59, leaving 31 rows, so top is 10 + 16 = 26. 90 x 120 fits to 75 x 90, leaving 25 columns,
// so left is 10 + 13 = 23.
INSTANTIATE_TEST_SUITE_P(Panel120, PlacementTest,
                         ::testing::Values(TPlacementCase{50, 40, Bounds(35, 35, 50, 40)},
                                           TPlacementCase{120, 90, Bounds(10, 22, 100, 67)},
                                           TPlacementCase{300, 200, Bounds(10, 26, 100, 59)},
                                           TPlacementCase{90, 120, Bounds(23, 10, 75, 90)},
                                           TPlacementCase{51, 41, Bounds(35, 35, 51, 41)}));

// A record's date text is the whole of it, seconds and all.
TEST_F(CacheRecordTest, ShowsTheRecordsFullDateText)
{
    ExpectInLocale("C.UTF-8", [this] {
        Panel->DrawCacheGraphic(Record(120, 90));
        return Mismatch("date", Panel->ImageDate(), "02/29/2020 13:45:10");
    });
}

TEST_F(CacheRecordTest, ShowsTheThumbnailCaptionedWithTheFileName)
{
    TInfoList* record = Record(120, 90);
    Panel->DrawCacheGraphic(record);
    EXPECT_EQ(Panel->label->Caption(), "photo.jpg");
    EXPECT_EQ(Panel->ImageFileName(), "photo.jpg");
    EXPECT_EQ(Panel->ImageSize(), "37KB");
    EXPECT_EQ(Panel->ImageWidth(), 120);
    EXPECT_EQ(Panel->ImageHeight(), 90);
    // No validation: the name need not exist.
    EXPECT_FALSE(Panel->CanLoad);
    EXPECT_EQ(Panel->ImageExt, "");
    EXPECT_FALSE(Panel->Repaint);
    EXPECT_EQ(Panel->image->Canvas()->LockCount(), 0);

    // The picture is placed at 10, 22. Points 20 and 80 columns into it, both 33 rows down, are
    // expected to be red and blue.
    const std::unique_ptr<TBitmap> shown = Grab(Panel);
    EXPECT_TRUE(Near(shown->PixelColor(10 + 20, 22 + 33), clRed));
    EXPECT_TRUE(Near(shown->PixelColor(10 + 80, 22 + 33), clBlue));
}

TEST_F(CacheRecordTest, ASurfaceOfTheSameSizeIsDrawnOverAgain)
{
    Panel->DrawCacheGraphic(Record(120, 90));
    TBitmap* first = Surface();
    ASSERT_NE(first, nullptr);
    // A mark that a new surface would not carry.
    first->SetPixelFormat(pf32bit);

    Panel->DrawCacheGraphic(Record(400, 300));  // 100 x 67 again
    // The same pointer and the pf32bit mark show that the surface was kept rather than rebuilt.
    // The red pixel shows the new picture was drawn onto it.
    EXPECT_EQ(Surface(), first);
    EXPECT_EQ(Surface()->PixelFormat(), pf32bit);
    EXPECT_TRUE(Near(Surface()->PixelColor(20, 33), clRed));

    Panel->DrawCacheGraphic(Record(300, 200));  // 100 x 59
    ASSERT_NE(Surface(), nullptr);
    EXPECT_EQ(Surface()->PixelFormat(), pf24bit);
    EXPECT_EQ(Surface()->Height(), 59);
}

struct TScaleCase {
    TScaleQuality Quality;
    int PictureWidth, PictureHeight;
    TJPEGScale Scale;
};

class DecodingScaleTest : public CacheRecordTest, public ::testing::WithParamInterface<TScaleCase> {};

// The settings stay on the record's picture.
TEST_P(DecodingScaleTest, NarrowShrunkPicturesDecodeSmallerAsTheQualityAllows)
{
    // Quality picks the scale for pictures that CalcImageSize flags: sqBest gives full size,
    // sqFine half, sqNormal quarter and sqWorse eighth. 500 x 406 and 80 x 60 get false there, so
    // they decode at full size even under sqWorse.
    const TScaleCase& c = GetParam();
    Panel->Quality = c.Quality;
    TInfoList* record = Record(c.PictureWidth, c.PictureHeight);
    Panel->DrawCacheGraphic(record);
    EXPECT_EQ(record->Jpeg->Scale(), c.Scale);
    EXPECT_EQ(record->Jpeg->Performance(), jpBestSpeed);
}

INSTANTIATE_TEST_SUITE_P(
    Qualities, DecodingScaleTest,
    ::testing::Values(TScaleCase{sqBest, 400, 300, jsFullSize}, TScaleCase{sqFine, 400, 300, jsHalf},
                      TScaleCase{sqNormal, 400, 300, jsQuarter}, TScaleCase{sqWorse, 400, 300, jsEighth},
                      TScaleCase{sqWorse, 500, 405, jsEighth}, TScaleCase{sqWorse, 500, 406, jsFullSize},
                      TScaleCase{sqWorse, 80, 60, jsFullSize}, TScaleCase{sqNormal, 90, 400, jsQuarter}));

}  // namespace
