#include <cstdlib>
#include <unistd.h>

#include "SyncTestSupport.h"
#include "base/SysUtils.h"
#include "graphics/Metafile.h"

namespace {

// Pixel (x, y) of a coded picture holds x and y: x in blue and the low half
// of green, y in the high half of green and in red (12 bits each).
std::unique_ptr<TBitmap> CodedBitmap(int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(x);
            row[3 * x + 1] = uint8_t((x >> 8) | (y & 0xF) << 4);
            row[3 * x + 2] = uint8_t(y >> 4);
        }
    }
    return bitmap;
}

struct TSize {
    int Width, Height;
};

// Where a pass of nearest-pixel scaling from `source` to `target` positions
// picks position i: under the target pixel's centre.
int Picked(int i, int source, int target) { return int((2 * int64_t(i) + 1) * source / (2 * int64_t(target))); }

struct TShrinkCase {
    TSize Image;
    std::vector<TSize> Passes;
};

void PrintTo(const TSize& size, std::ostream* os) { *os << size.Width << "x" << size.Height; }
void PrintTo(const TShrinkCase& c, std::ostream* os) { PrintTo(c.Image, os); }

class ShrinkTest : public testing::TestWithParam<TShrinkCase> {
protected:
    void SetUp() override { ThumbSize = 120; }
};

TEST_P(ShrinkTest, ShrinksInPassesOfAtMostFourToOne)
{
    const TShrinkCase& c = GetParam();
    auto bitmap = CodedBitmap(c.Image.Width, c.Image.Height);

    ShrinkBitmap(bitmap.get());

    const TSize result = c.Passes.empty() ? c.Image : c.Passes.back();
    ASSERT_EQ(bitmap->Width(), result.Width);
    ASSERT_EQ(bitmap->Height(), result.Height);
    // Each pixel comes from the source pixel that exactly these passes pick.
    for (int y = 0; y < result.Height; ++y) {
        const auto* row = static_cast<const uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < result.Width; ++x) {
            int sx = x, sy = y;
            for (size_t p = c.Passes.size(); p-- > 0;) {
                const TSize from = p == 0 ? c.Image : c.Passes[p - 1];
                sx = Picked(sx, from.Width, c.Passes[p].Width);
                sy = Picked(sy, from.Height, c.Passes[p].Height);
            }
            const int gotX = row[3 * x] | (row[3 * x + 1] & 0xF) << 8;
            const int gotY = row[3 * x + 1] >> 4 | row[3 * x + 2] << 4;
            ASSERT_EQ(gotX, sx) << "at " << x << "," << y;
            ASSERT_EQ(gotY, sy) << "at " << x << "," << y;
        }
    }
}

// 1000 x 750 still needs more than 4:1, so it is quartered once more.
INSTANTIATE_TEST_SUITE_P(Sizes, ShrinkTest,
                         testing::Values(TShrinkCase{{4000, 3000}, {{1000, 750}, {250, 188}, {120, 90}}},
                                         TShrinkCase{{1600, 1200}, {{400, 300}, {120, 90}}},
                                         TShrinkCase{{3000, 4000}, {{750, 1000}, {188, 250}, {90, 120}}},
                                         TShrinkCase{{480, 360}, {{120, 90}}},
                                         TShrinkCase{{121, 10}, {{120, 10}}},
                                         TShrinkCase{{240, 1}, {{120, 1}}},
                                         TShrinkCase{{100, 50}, {}},
                                         TShrinkCase{{120, 120}, {}}));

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

class ThumbnailFormatTest : public ThumbnailTest, public testing::WithParamInterface<TFormatCase> {
};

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
    SetFileContents(PathOf("damaged.bmp"), {'B', 'M', 1, 2, 3});
    EXPECT_THROW(AddThumbnail("damaged.bmp", 0.0), EInvalidGraphic);
    WriteImage(PathOf("gif.gif"), TImageKind::Bmp);
    EXPECT_THROW(AddThumbnail("gif.gif", 0.0), EInvalidGraphic);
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
    SetFileContents(PathOf("half.emf"), HalfPaintedMetafile(40, 20));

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
    const TSizeCase cases[] = {{0, 0},       {1, 1},          {1024, 1}, {1025, 2}, {1048576, 1024},
                               {(int64_t(3) << 30) + 1, 3145729}};
    for (const TSizeCase& c : cases) {
        const String path = PathOf("size" + IntToStr(c.Bytes));
        SetFileContents(path, {});
        ASSERT_EQ(truncate(path.c_str(), c.Bytes), 0);  // sparse
        EXPECT_EQ(FileSizeKB(path), c.KB) << c.Bytes << " bytes";
    }
    EXPECT_EQ(FileSizeKB(PathOf("missing")), 0);
}

}  // namespace
