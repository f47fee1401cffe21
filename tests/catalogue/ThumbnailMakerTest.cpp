#include <cmath>
#include <cstdlib>

#include "StretchDrawReference.h"
#include "SyncTestSupport.h"
#include "catalogue/ThumbnailMaker.h"
#include "graphics/Canvas.h"
#include "tests/support/AreaReduction.h"
#include "tests/support/ExifPhoto.h"

namespace {

TJPEGImage* Decoded(const TThumbnail& thumbnail) { return NewJpeg(thumbnail.Jpeg); }

struct TJpegSizeCase {
    int Width, Height;  // of the JPEG file
    int ThumbWidth, ThumbHeight;
};

void PrintTo(const TJpegSizeCase& c, std::ostream* os) { *os << c.Width << "x" << c.Height; }

class JpegThumbnailSizeTest : public SyncTest, public testing::WithParamInterface<TJpegSizeCase> {};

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

// A bitmap or PNG file of a pixel format, at a size, with the sizes of the
// passes that shrink it to fit 120 x 120.
struct TFileFormat {
    TImageKind Kind;
    TPixelFormat Format;
};

struct TPassCase {
    TSize Image;
    std::vector<TSize> Passes;
};

void PrintTo(const TFileFormat& f, std::ostream* os)
{
    *os << (f.Kind == TImageKind::Bmp ? "bmp" : "png") << PixelFormatBits(f.Format)
        << (f.Format == pf15bit ? "-555" : "");
}
void PrintTo(const TPassCase& c, std::ostream* os) { PrintTo(c.Image, os); }

class MakerShrinkTest : public SyncTest, public testing::WithParamInterface<std::tuple<TFileFormat, TPassCase>> {
protected:
    // The file's thumbnail made the long way: its picture drawn on white
    // through the canvas, StretchDrawn in the given passes, compressed.
    static std::vector<uint8_t> DrawnThumbnail(const String& path, TImageKind kind, const std::vector<TSize>& passes)
    {
        std::unique_ptr<TGraphic> picture;
        if (kind == TImageKind::Bmp)
            picture = std::make_unique<TBitmap>();
        else
            picture = std::make_unique<TPNGImage>();
        picture->LoadFromFile(path);
        TBitmap onWhite;
        onWhite.SetPixelFormat(pf24bit);
        onWhite.Canvas()->Brush()->SetColor(clWhite);
        onWhite.SetSize(picture->Width(), picture->Height());
        onWhite.Canvas()->Draw(0, 0, picture.get());
        return JpegFileBytes(StretchDrawn(&onWhite, passes).get());
    }
};

// Reading the file straight into the working bitmap and picking pixels in
// passes makes the very JPEG bytes that drawing through the canvas makes.
TEST_P(MakerShrinkTest, MakesWhatStretchDrawMakes)
{
    const TFileFormat& file = std::get<0>(GetParam());
    const TPassCase& c = std::get<1>(GetParam());
    const String path = PathOf(file.Kind == TImageKind::Bmp ? "picture.bmp" : "picture.png");
    SaveImage(NoiseBitmap(file.Format, c.Image.Width, c.Image.Height).get(), path, file.Kind);

    TThumbnailMaker maker(120);
    const TThumbnail made = maker.Make(path);

    EXPECT_TRUE(made.Jpeg == DrawnThumbnail(path, file.Kind, c.Passes));
    const std::unique_ptr<TJPEGImage> decoded(Decoded(made));
    const TSize size = c.Passes.empty() ? c.Image : c.Passes.back();
    EXPECT_EQ(decoded->Width(), size.Width);
    EXPECT_EQ(decoded->Height(), size.Height);
}

// Every kind of bitmap the maker reads itself: BMP files of each depth, and
// the PNG files that a bitmap of each depth writes (1 bit as grey, 4 and 8
// bits with a palette, 32 bits as RGB).
INSTANTIATE_TEST_SUITE_P(
    Files, MakerShrinkTest,
    testing::Combine(testing::Values(TFileFormat{TImageKind::Bmp, pf1bit}, TFileFormat{TImageKind::Bmp, pf4bit},
                                     TFileFormat{TImageKind::Bmp, pf8bit}, TFileFormat{TImageKind::Bmp, pf15bit},
                                     TFileFormat{TImageKind::Bmp, pf16bit}, TFileFormat{TImageKind::Bmp, pf24bit},
                                     TFileFormat{TImageKind::Bmp, pf32bit}, TFileFormat{TImageKind::Png, pf1bit},
                                     TFileFormat{TImageKind::Png, pf4bit}, TFileFormat{TImageKind::Png, pf8bit},
                                     TFileFormat{TImageKind::Png, pf24bit}, TFileFormat{TImageKind::Png, pf32bit}),
                     testing::Values(TPassCase{{1600, 1200}, {{400, 300}, {120, 90}}},
                                     TPassCase{{999, 601}, {{250, 150}, {120, 72}}}, TPassCase{{123, 457}, {{32, 120}}},
                                     TPassCase{{240, 1}, {{120, 1}}}, TPassCase{{1, 200}, {{1, 120}}},
                                     TPassCase{{37, 21}, {}})));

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
    WriteFileBytes(PathOf("damaged.jpg"), {0xFF, 0xD8, 0xFF, 0xDB, 0, 3});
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

// With a screen size the maker also makes a thumbnail for the screen, from
// the same decoding when that covers it and from a second one when the
// decoder shrank the picture for the small thumbnail; the small thumbnail
// is byte for byte what a maker without a screen size makes. The screen
// thumbnail stands upright at the size the rule gives the screen's square,
// and is the picture reduced by area.
TEST_F(ThumbnailMakerTest, ScreenThumbnailsLeaveTheCatalogueThumbnailAsItWas)
{
    const struct {
        const char* Name;
        int Width, Height;
        int ScreenWidth, ScreenHeight;  // upright
    } cases[] = {
        {"large.jpg", 2400, 1800, 240, 180},   // decoded at 1/8: 300 x 225 covers both
        {"medium.jpg", 1000, 750, 240, 180},   // decoded at 1/8 for 120, 1/4 for 240
        {"indexed.bmp", 300, 200, 240, 160},   // 8-bit, converted for the screen alone
        {"small.png", 200, 100, 200, 100},     // fits the screen's square as it is
        {"turned.jpg", 1600, 1200, 180, 240},  // EXIF orientation 6
        {"squares.png", 1600, 1200, 240, 180},
    };
    for (const auto& c : cases) {
        const String path = PathOf(c.Name);
        // Waves of brightness: smooth enough that the compression of the
        // file and of the thumbnail hardly counts.
        std::unique_ptr<TBitmap> picture = MakeBitmap(c.Width, c.Height, [&](int x, int y) {
            const int wave = static_cast<int>(100 * std::sin(x / 15.0) * std::cos(y / 15.0));
            return RGB(uint8_t(128 + wave), uint8_t(120 + wave), uint8_t(110 + wave));
        });
        if (String(c.Name) == "squares.png") {
            // Squares of 20 pixels: 3 of the screen thumbnail's pixels, which
            // picking pixels would not keep.
            picture = MakeBitmap(c.Width, c.Height, [](int x, int y) {
                return ((x / 20) * 7 + (y / 20) * 3) % 5 < 2 ? clBlack : clWhite;
            });
            SaveImage(picture.get(), path, ImageKindOfName(path));
        } else if (String(c.Name) == "turned.jpg") {
            WriteFileBytes(path, QuarterPhoto(c.Width, c.Height, 6));
            picture = QuarterBitmap(c.Width, c.Height);
        } else if (String(c.Name) == "indexed.bmp") {
            picture->SetPixelFormat(pf8bit);
            picture->SaveToFile(path);
            picture->SetPixelFormat(pf24bit);
        } else {
            SaveImage(picture.get(), path, ImageKindOfName(path));
        }
        SCOPED_TRACE(c.Name);

        TThumbnailMaker plain(120), both(120, 240);
        const TThumbnail alone = plain.Make(path);
        const TThumbnail made = both.Make(path);
        EXPECT_TRUE(alone.Jpeg == made.Jpeg);
        EXPECT_TRUE(alone.ScreenJpeg.empty());

        const std::unique_ptr<TJPEGImage> screen(NewJpeg(made.ScreenJpeg));
        ASSERT_EQ(screen->Width(), c.ScreenWidth);
        ASSERT_EQ(screen->Height(), c.ScreenHeight);
        if (String(c.Name) == "turned.jpg") {
            // Turned a quarter clockwise: the top left quarter was the
            // bottom left one.
            const TColor corner = screen->Bitmap()->PixelColor(30, 30);
            EXPECT_TRUE(GetBValue(corner) > 200 && GetRValue(corner) < 50 && GetGValue(corner) < 50);
            continue;
        }
        TBitmap decoded, reference;
        decoded.Assign(screen->Bitmap());
        decoded.SetPixelFormat(pf24bit);
        ReduceByArea(*picture, reference, c.ScreenWidth, c.ScreenHeight);
        EXPECT_LT(MeanAbsoluteDifference(decoded, reference), 4) << c.Name;
    }
}

}  // namespace
