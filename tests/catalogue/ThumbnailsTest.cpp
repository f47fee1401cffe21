#include <cstdlib>
#include <unistd.h>

#include "StretchDrawReference.h"
#include "SyncTestSupport.h"
#include "base/SysUtils.h"
#include "catalogue/ThumbnailMaker.h"
#include "graphics/Canvas.h"
#include "graphics/Metafile.h"
#include "tests/support/PaintedBitmap.h"

namespace {

// Pixel (x, y) of a coded picture holds x and y: x in blue and the low half
// of green, y in the high half of green and in red (12 bits each).
std::unique_ptr<TBitmap> CodedBitmap(int width, int height)
{
    return MakeBitmap(width, height, [](int x, int y) {
        return RGB(uint8_t(y >> 4), uint8_t((x >> 8) | (y & 0xF) << 4), uint8_t(x));
    });
}

// Each case is worked by hand: the columns and rows of the picture that
// the thumbnail's pixels show, the picture being shrunk to exactly that many.
struct TPickCase {
    TSize Image;
    int ThumbSize;
    std::vector<int> Columns, Rows;
};

void PrintTo(const TPickCase& c, std::ostream* os)
{
    *os << c.Image.Width << "x" << c.Image.Height << " in " << c.ThumbSize;
}

class ShrinkPickTest : public testing::TestWithParam<TPickCase> {};

TEST_P(ShrinkPickTest, PicksThePixelsUnderTheCentres)
{
    const TPickCase& c = GetParam();
    auto bitmap = CodedBitmap(c.Image.Width, c.Image.Height);
    TBitmap other;
    const int width = int(c.Columns.size()), height = int(c.Rows.size());

    TBitmap* shrunk = ShrinkInPasses(bitmap.get(), &other, c.ThumbSize, width, height);

    ASSERT_EQ(shrunk->Width(), width);
    ASSERT_EQ(shrunk->Height(), height);
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const uint8_t*>(shrunk->ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int gotX = row[3 * x] | (row[3 * x + 1] & 0xF) << 8;
            const int gotY = row[3 * x + 1] >> 4 | row[3 * x + 2] << 4;
            EXPECT_EQ(gotX, c.Columns[x]) << "at " << x << "," << y;
            EXPECT_EQ(gotY, c.Rows[y]) << "at " << x << "," << y;
        }
    }
}

// 7 -> 3: centres at 7/6, 21/6, 35/6. 10 x 10 into 1: a quarter pass to 3
// (columns 1, 5, 8), then the middle one. 17 x 1 into 2: a quarter pass to
// 4 (2, 6, 10, 14), then 4 -> 2 takes the second and fourth.
INSTANTIATE_TEST_SUITE_P(HandWorked, ShrinkPickTest,
                         testing::Values(TPickCase{{7, 7}, 3, {1, 3, 5}, {1, 3, 5}},
                                         TPickCase{{9, 4}, 4, {1, 3, 5, 7}, {1, 3}}, TPickCase{{10, 10}, 1, {5}, {5}},
                                         TPickCase{{17, 1}, 2, {6, 14}, {0}}, TPickCase{{1, 17}, 2, {0}, {6, 14}}));

// A picture, the sizes of the passes it is shrunk in to fit 120 x 120, and
// a pixel format.
struct TShrinkCase {
    TSize Image;
    std::vector<TSize> Passes;
};

void PrintTo(const TShrinkCase& c, std::ostream* os) { PrintTo(c.Image, os); }

class ShrinkTest : public testing::TestWithParam<std::tuple<TShrinkCase, TPixelFormat>> {
protected:
    void SetUp() override { ThumbSize = 120; }
};

// The shrunk picture has exactly the pixels that StretchDraw through the
// canvas gives in the same passes, whatever the picture's pixel format.
TEST_P(ShrinkTest, ShrinksInPassesAsStretchDrawDoes)
{
    const TShrinkCase& c = std::get<0>(GetParam());
    const TPixelFormat format = std::get<1>(GetParam());
    auto bitmap = NoiseBitmap(format, c.Image.Width, c.Image.Height);
    const auto picture = NoiseBitmap(format, c.Image.Width, c.Image.Height);

    ShrinkBitmap(bitmap.get());

    EXPECT_TRUE(SamePixels(*bitmap, *StretchDrawn(picture.get(), c.Passes)));
}

// 1000 x 750 still needs more than 4:1, so it is quartered once more; 481
// quartered is 120 and fits at once.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ShrinkTest,
    testing::Combine(testing::Values(TShrinkCase{{4000, 3000}, {{1000, 750}, {250, 188}, {120, 90}}},
                                     TShrinkCase{{3000, 4000}, {{750, 1000}, {188, 250}, {90, 120}}},
                                     TShrinkCase{{1600, 1200}, {{400, 300}, {120, 90}}},
                                     TShrinkCase{{999, 601}, {{250, 150}, {120, 72}}},
                                     TShrinkCase{{123, 457}, {{32, 120}}}, TShrinkCase{{481, 481}, {{120, 120}}},
                                     TShrinkCase{{480, 360}, {{120, 90}}}, TShrinkCase{{121, 10}, {{120, 10}}},
                                     TShrinkCase{{240, 1}, {{120, 1}}}, TShrinkCase{{1, 200}, {{1, 120}}},
                                     TShrinkCase{{100, 50}, {}}, TShrinkCase{{120, 120}, {}}, TShrinkCase{{1, 1}, {}}),
                     testing::Values(pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfDevice)));

class ShrinkFailureTest : public testing::TestWithParam<TSize> {
protected:
    void SetUp() override { ThumbSize = 120; }
};

TEST_P(ShrinkFailureTest, SideOfZeroPixelsIsADivisionByZero)
{
    auto bitmap = CodedBitmap(GetParam().Width, GetParam().Height);
    EXPECT_THROW(ShrinkBitmap(bitmap.get()), EZeroDivide);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShrinkFailureTest,
                         testing::Values(TSize{1000, 1}, TSize{241, 1}, TSize{1, 241}, TSize{0, 0}));

class ThumbnailTest : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        SetCurrentDir(Folder);
        CacheStream = new TFileStream(CacheFileName, fmCreate);
    }

    // The colour of a thumbnail's pixel after decoding its JPEG.
    static TColor ThumbnailPixel(TInfoList* record, int x, int y) { return record->Jpeg->Bitmap()->PixelColor(x, y); }

    static bool Near(TColor a, TColor b)
    {
        return std::abs(GetRValue(a) - GetRValue(b)) < 16 && std::abs(GetGValue(a) - GetGValue(b)) < 16 &&
               std::abs(GetBValue(a) - GetBValue(b)) < 16;
    }
};

TEST_F(ThumbnailTest, RecordIsAppendedToTheListAndTheFile)
{
    WriteImage(PathOf("first.jpg"), TImageKind::Jpeg);
    WriteImage(PathOf("photo.bmp"), TImageKind::Bmp, 100, 50);
    AddThumbnail("first.jpg", 0.0);
    const TDateTime when = EncodeDateTime(2021, 6, 1, 10, 20, 30, 0);
    AddThumbnail("photo.bmp", when);

    ASSERT_EQ(ThumbList->Count(), 2);
    TInfoList* record = Record(1);
    EXPECT_EQ(record->FileName, "photo.bmp");
    EXPECT_EQ(record->NameLength, 9);
    EXPECT_EQ(record->SizeKB, FileSizeKB(PathOf("photo.bmp")));
    EXPECT_GT(record->SizeKB, 0);
    EXPECT_EQ(record->Modified.Val, when.Val);
    EXPECT_EQ(record->Jpeg->Width(), 100);
    EXPECT_EQ(record->Jpeg->Height(), 50);
    EXPECT_EQ(CacheStream->Position(), Record(0)->RecordLength + Record(1)->RecordLength);
    EXPECT_EQ(int64_t(CacheBytes().size()), CacheStream->Position());

    LoadCache();
    ASSERT_EQ(ThumbList->Count(), 2);
    EXPECT_EQ(Record(1)->FileName, "photo.bmp");
    EXPECT_EQ(Record(1)->Modified.Val, when.Val);
}

struct TFormatCase {
    const char* Name;
    TImageKind Kind;
};

class ThumbnailFormatTest : public ThumbnailTest, public testing::WithParamInterface<TFormatCase> {};

TEST_P(ThumbnailFormatTest, DecodesTheFileByItsExtension)
{
    auto red = std::make_unique<TBitmap>();
    red->SetPixelFormat(pf24bit);
    red->Canvas()->Brush()->SetColor(clRed);
    red->SetSize(60, 40);
    SaveImage(red.get(), PathOf(GetParam().Name), GetParam().Kind);

    AddThumbnail(GetParam().Name, 0.0);

    ASSERT_EQ(ThumbList->Count(), 1);
    EXPECT_EQ(Record(0)->Jpeg->Width(), 60);
    EXPECT_TRUE(Near(ThumbnailPixel(Record(0), 30, 20), clRed));
}

INSTANTIATE_TEST_SUITE_P(Files, ThumbnailFormatTest,
                         testing::Values(TFormatCase{"photo.PNG", TImageKind::Png},
                                         TFormatCase{"photo.png", TImageKind::Png},
                                         TFormatCase{"photo.JPEG", TImageKind::Jpeg},
                                         TFormatCase{"photo.jpg", TImageKind::Jpeg},
                                         TFormatCase{"photo.Bmp", TImageKind::Bmp}));

// Files whose thumbnail cannot be made: the error reaches the caller, and
// neither ThumbList nor cache.dat changes.
TEST_F(ThumbnailTest, FailureLeavesListAndFileAsTheyWere)
{
    WriteImage(PathOf("good.bmp"), TImageKind::Bmp);
    AddThumbnail("good.bmp", 0.0);
    const TBytes before = CacheBytes();

    WriteImage(PathOf("jpeg.png"), TImageKind::Jpeg);
    EXPECT_THROW(AddThumbnail("jpeg.png", 0.0), EZeroDivide);
    WriteImage(PathOf("png.jpg"), TImageKind::Png);
    EXPECT_THROW(AddThumbnail("png.jpg", 0.0), EInvalidGraphic);
    WriteFileBytes(PathOf("damaged.bmp"), {'B', 'M', 1, 2, 3});
    EXPECT_THROW(AddThumbnail("damaged.bmp", 0.0), EInvalidGraphic);
    WriteImage(PathOf("pcx.pcx"), TImageKind::Bmp);
    EXPECT_THROW(AddThumbnail("pcx.pcx", 0.0), EInvalidGraphic);
    WriteImage(PathOf("bmp.gif"), TImageKind::Bmp);
    EXPECT_THROW(AddThumbnail("bmp.gif", 0.0), EInvalidGraphic);
    EXPECT_THROW(AddThumbnail("missing.bmp", 0.0), EFOpenError);
    WriteImage(PathOf("line.bmp"), TImageKind::Bmp, 1000, 1);
    EXPECT_THROW(AddThumbnail("line.bmp", 0.0), EZeroDivide);
    WriteImage(PathOf("narrow.bmp"), TImageKind::Bmp, 241, 1);
    EXPECT_THROW(AddThumbnail("narrow.bmp", 0.0), EZeroDivide);

    EXPECT_EQ(RecordNames(), std::vector<String>{"good.bmp"});
    EXPECT_EQ(CacheBytes(), before);
}

TEST_F(ThumbnailTest, RecordThatCannotBeWrittenLeavesTheList)
{
    WriteImage(PathOf("photo.bmp"), TImageKind::Bmp);
    CloseCacheStream(CacheStream);
    CacheStream = new TFileStream(CacheFileName, fmOpenRead);
    const int retired = RetiredRecordCount();

    EXPECT_THROW(AddThumbnail("photo.bmp", 0.0), EWriteError);

    EXPECT_EQ(ThumbList->Count(), 0);
    EXPECT_EQ(RetiredRecordCount(), retired + 1);
    EXPECT_TRUE(CacheBytes().empty());
}

TEST_F(ThumbnailTest, MetafileIsDrawnOnWhite)
{
    // The metafile class registers itself for .emf from its own unit, which a
    // static link takes in only when something refers to it: the program
    // gets it through the thumbnail panels, this test program through here.
    const TMetafile linked;
    WriteFileBytes(PathOf("half.emf"), HalfPaintedMetafile(40, 20));

    AddThumbnail("half.emf", 0.0);

    ASSERT_EQ(ThumbList->Count(), 1);
    EXPECT_EQ(Record(0)->Jpeg->Width(), 40);
    EXPECT_TRUE(Near(ThumbnailPixel(Record(0), 6, 10), clBlack));
    EXPECT_TRUE(Near(ThumbnailPixel(Record(0), 33, 10), clWhite));
}

struct TSizeCase {
    int64_t Bytes;
    int32_t KB;
};

TEST_F(ThumbnailTest, SizeInKilobytesIsRoundedUp)
{
    const TSizeCase cases[] = {{0, 0},    {1, 1},          {1024, 1},
                               {1025, 2}, {1048576, 1024}, {(int64_t(3) << 30) + 1, 3145729}};
    for (const TSizeCase& c : cases) {
        const String path = PathOf("size" + IntToStr(c.Bytes));
        WriteFileBytes(path, {});
        ASSERT_EQ(truncate(path.c_str(), c.Bytes), 0);  // sparse
        EXPECT_EQ(FileSizeKB(path), c.KB) << c.Bytes << " bytes";
    }
    EXPECT_EQ(FileSizeKB(PathOf("missing")), 0);
}

}  // namespace
