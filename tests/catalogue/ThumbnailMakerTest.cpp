#include <cstdlib>

#include "SyncTestSupport.h"
#include "catalogue/ThumbnailMaker.h"

namespace {

TJPEGImage* Decoded(const TThumbnail& thumbnail) { return NewJpeg(thumbnail.Jpeg); }

struct TJpegSizeCase {
    int Width, Height;          // of the JPEG file
    int ThumbWidth, ThumbHeight;
};

void PrintTo(const TJpegSizeCase& c, std::ostream* os) { *os << c.Width << "x" << c.Height; }

class JpegThumbnailSizeTest : public SyncTest, public testing::WithParamInterface<TJpegSizeCase> {
};

// A JPEG file is decoded at a reduced size, yet its thumbnail has exactly
// the size that the shrink rule gives the full picture.
TEST_P(JpegThumbnailSizeTest, ReducedDecodingLandsOnTheRulesSize)
{
    const TJpegSizeCase& c = GetParam();
    WriteImage(PathOf("photo.jpg"), TImageKind::Jpeg, c.Width, c.Height);
    int width, height;
    ThumbnailSize(c.Width, c.Height, 120, width, height);
    ASSERT_EQ(width, c.ThumbWidth);
    ASSERT_EQ(height, c.ThumbHeight);

    TThumbnailMaker maker(120);
    const std::unique_ptr<TJPEGImage> thumbnail(Decoded(maker.Make(PathOf("photo.jpg"))));

    EXPECT_EQ(thumbnail->Width(), c.ThumbWidth);
    EXPECT_EQ(thumbnail->Height(), c.ThumbHeight);
}

// 4000 x 3000 is decoded at 1/8, 240 x 1 and 287 x 200 at 1/2, 200 x 1548 at
// 1/8; the rule run on those reduced sizes would give 83 x 120 for 287 x 200
// and 15 x 120 for 200 x 1548, one pixel short.
INSTANTIATE_TEST_SUITE_P(Sizes, JpegThumbnailSizeTest,
                         testing::Values(TJpegSizeCase{4000, 3000, 120, 90}, TJpegSizeCase{121, 10, 120, 10},
                                         TJpegSizeCase{240, 1, 120, 1}, TJpegSizeCase{200, 287, 84, 120},
                                         TJpegSizeCase{200, 1548, 16, 120}, TJpegSizeCase{100, 50, 100, 50}));

class ThumbnailMakerTest : public SyncTest {
protected:
    // Every file's thumbnail bytes, or its error's message.
    static std::vector<String> Results(TThumbnailMaker* shared, const std::vector<String>& paths)
    {
        std::vector<String> results;
        for (const String& path : paths) {
            std::unique_ptr<TThumbnailMaker> own(shared ? nullptr : new TThumbnailMaker(120));
            try {
                const TThumbnail thumbnail = (shared ? shared : own.get())->Make(path);
                results.emplace_back(thumbnail.Jpeg.begin(), thumbnail.Jpeg.end());
            } catch (const Exception& e) {
                results.push_back("error: " + e.Message());
            }
        }
        return results;
    }
};

TEST_F(ThumbnailMakerTest, LineTooThinForTheRuleIsADivisionByZero)
{
    TThumbnailMaker maker(120);
    for (const TJpegSizeCase& c : {TJpegSizeCase{1000, 1, 0, 0}, TJpegSizeCase{1, 241, 0, 0}}) {
        WriteImage(PathOf("line.jpg"), TImageKind::Jpeg, c.Width, c.Height);
        EXPECT_THROW(maker.Make(PathOf("line.jpg")), EZeroDivide) << c.Width << "x" << c.Height;
    }
}

// The reduced decoding keeps every part of the picture where it was.
TEST_F(ThumbnailMakerTest, ReducedJpegKeepsTheQuarters)
{
    auto picture = std::make_unique<TBitmap>();
    picture->SetPixelFormat(pf24bit);
    picture->SetSize(1600, 1200);
    const TColor quarters[2][2] = {{clRed, clLime}, {clBlue, clYellow}};
    for (int y = 0; y < 1200; ++y) {
        auto* row = static_cast<uint8_t*>(picture->ScanLine(y));
        for (int x = 0; x < 1600; ++x) {
            const TColor c = quarters[y / 600][x / 800];
            row[3 * x] = GetBValue(c), row[3 * x + 1] = GetGValue(c), row[3 * x + 2] = GetRValue(c);
        }
    }
    SaveImage(picture.get(), PathOf("quarters.jpg"), TImageKind::Jpeg);

    TThumbnailMaker maker(120);
    const std::unique_ptr<TJPEGImage> thumbnail(Decoded(maker.Make(PathOf("quarters.jpg"))));

    ASSERT_EQ(thumbnail->Width(), 120);
    ASSERT_EQ(thumbnail->Height(), 90);
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const TColor got = thumbnail->Bitmap()->PixelColor(15 + 60 * qx, 11 + 45 * qy);
            const TColor want = quarters[qy][qx];
            EXPECT_LT(std::abs(GetRValue(got) - GetRValue(want)) + std::abs(GetGValue(got) - GetGValue(want)) +
                          std::abs(GetBValue(got) - GetBValue(want)),
                      24)
                << "quarter " << qx << "," << qy;
        }
    }
}

// Decoded at 1/8, each pixel of a thumbnail of a one-pixel checkerboard is
// the mean of its 8 x 8 block, an even grey; picking pixels from the full
// picture would give black and white ones.
TEST_F(ThumbnailMakerTest, ReducedJpegAveragesWhatPickingWouldAlias)
{
    auto picture = std::make_unique<TBitmap>();
    picture->SetPixelFormat(pf24bit);
    picture->SetSize(960, 720);
    for (int y = 0; y < 720; ++y) {
        auto* row = static_cast<uint8_t*>(picture->ScanLine(y));
        for (int x = 0; x < 3 * 960; ++x) row[x] = ((x / 3 + y) % 2) ? 255 : 0;
    }
    SaveImage(picture.get(), PathOf("checkers.jpg"), TImageKind::Jpeg);

    TThumbnailMaker maker(120);
    const std::unique_ptr<TJPEGImage> thumbnail(Decoded(maker.Make(PathOf("checkers.jpg"))));

    ASSERT_EQ(thumbnail->Width(), 120);
    for (int y = 0; y < 90; y += 7)
        for (int x = 0; x < 120; x += 7) {
            const TColor c = thumbnail->Bitmap()->PixelColor(x, y);
            ASSERT_NEAR(GetGValue(c), 128, 32) << "at " << x << "," << y;
        }
}

// One maker over files of every kind and size, damaged ones among them,
// makes what a fresh maker makes of each: nothing carries over in the
// working bitmaps it keeps.
TEST_F(ThumbnailMakerTest, KeptWorkingBitmapsCarryNothingOver)
{
    WriteImage(PathOf("big.jpg"), TImageKind::Jpeg, 1600, 1200, 1);
    auto indexed = PatternBitmap(300, 200, 2);
    indexed->SetPixelFormat(pf8bit);
    indexed->SaveToFile(PathOf("indexed.bmp"));
    WriteImage(PathOf("wide.png"), TImageKind::Png, 700, 40, 3);
    WriteImage(PathOf("small.jpg"), TImageKind::Jpeg, 24, 16, 4);
    SetFileContents(PathOf("damaged.jpg"), {0xFF, 0xD8, 0xFF, 0xDB, 0, 3});
    WriteImage(PathOf("photo.bmp"), TImageKind::Bmp, 500, 400, 5);
    WriteImage(PathOf("tall.jpg"), TImageKind::Jpeg, 90, 700, 6);
    const std::vector<String> paths = {PathOf("big.jpg"),   PathOf("indexed.bmp"), PathOf("wide.png"),
                                       PathOf("small.jpg"), PathOf("damaged.jpg"), PathOf("photo.bmp"),
                                       PathOf("tall.jpg"),  PathOf("big.jpg")};

    TThumbnailMaker maker(120);
    const std::vector<String> shared = Results(&maker, paths);

    EXPECT_EQ(shared, Results(nullptr, paths));
    EXPECT_EQ(shared[4].rfind("error: ", 0), 0u);
    EXPECT_EQ(shared[0], shared[7]);
}

}  // namespace
