/*
 * Runs every JPEG row of the shared data table and checks decoding against reference images. It
 * then exercises the decode settings (scale, pixel format, performance, grayscale) on one sample
 * and checks that a decoded bitmap is reused until a setting changes. Further tests cover damaged,
 * endless, oversized and non-JPEG data with libjpeg's messages, registration of the extensions,
 * and the decode warning.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <map>

#include "JpegTestSupport.h"
#include "graphics/Canvas.h"
#include "graphics/Jpeg.h"
#include "graphics/Picture.h"
#include "tests/support/DataCases.h"

namespace {

// Path to the sample, its expected outcome kind, and an optional reference image path (empty when
// there is none).
struct TJpegCase {
    String Path;
    String Expect;
    String Reference;
};

// The JPEG rows of the shared test table.
std::vector<TJpegCase> JpegCases()
{
    std::vector<TJpegCase> cases;
    for (const TDataCase& row : DataCases("jpeg")) cases.push_back({row.Path, row.Expect, row.Reference});
    return cases;
}

// Loads and decodes; the picture, or null with the error's text when refused.
std::unique_ptr<TJPEGImage> TryDecode(const String& fileName, String& error)
{
    try {
        auto jpeg = LoadJpegBytes(ReadFileBytes<TBytes>(fileName));
        // Forces the decode, so errors raised only while decoding are caught here as well as
        // errors raised by the load.
        jpeg->Bitmap();
        return jpeg;
    } catch (const EInvalidGraphic& e) {
        error = e.Message();
        return nullptr;
    }
}

class JpegTestFiles : public testing::TestWithParam<TJpegCase> {};

TEST_P(JpegTestFiles, DecodeOrRefuseAsTheTableAllows)
{
    const TJpegCase& c = GetParam();
    String error;
    auto jpeg = TryDecode(TestData(c.Path), error);
    // Both refusal kinds must return null with a non-empty message.
    if (c.Expect == "refuse" || c.Expect == "not-jpeg") {
        EXPECT_EQ(jpeg, nullptr) << c.Path << " was not refused";
        EXPECT_FALSE(error.empty());
        return;
    }
    // libjpeg-turbo's warnings are not fatal, so damaged-but-readable files
    // decode too.
    if (c.Expect == "ok" || c.Expect == "ok-with-warning") {
        // Only these two kinds require a decode; any other Expect value accepts either outcome,
        // and the return below handles a refusal.
        ASSERT_NE(jpeg, nullptr) << error;
    }
    if (!jpeg) return;

    TBitmap* bitmap = jpeg->Bitmap();
    // Output is 24-bit whatever the file's colour space.
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
    EXPECT_EQ(bitmap->Width(), jpeg->Width());
    EXPECT_EQ(bitmap->Height(), jpeg->Height());
    // Rows with no reference are checked only for format and size.
    if (c.Reference.empty()) return;
    const QImage reference(QString::fromStdString(TestData(c.Reference)));
    ASSERT_FALSE(reference.isNull());
    ASSERT_EQ(reference.width(), bitmap->Width());
    ASSERT_EQ(reference.height(), bitmap->Height());
    // References come from libjpeg-turbo itself or from other decoders,
    // whose rounding differs a little.
    const TPixelDifference diff = Difference(*bitmap, reference);
    // Allows a small average drift and at most 4 levels on any single channel.
    EXPECT_LT(diff.Mean, 0.5) << c.Path;
    EXPECT_LE(diff.Max, 4) << c.Path;
}

INSTANTIATE_TEST_SUITE_P(Shared, JpegTestFiles, testing::ValuesIn(JpegCases()), TNameInSuite());

// The table lists the whole set, every kind of file in it, and each file is
// there: a missing or emptied data folder fails here instead of leaving the
// cases above with nothing to run.
TEST(JpegTestFilesTable, HasTheJpegRows)
{
    const std::vector<TJpegCase> cases = JpegCases();
    EXPECT_GE(cases.size(), 51u);
    std::map<String, int> kinds;
    std::vector<String> missing;
    for (const TJpegCase& c : cases) {
        ++kinds[c.Expect];
        // An ifstream that fails to open counts the file as missing.
        if (!std::ifstream(TestData(c.Path))) missing.push_back(c.Path);
    }
    // Every outcome kind must appear at least once, so the table cannot quietly lose a whole class
    // of cases.
    for (const char* kind : {"ok", "ok-with-warning", "refuse", "not-jpeg"}) EXPECT_GT(kinds[kind], 0) << kind;
    // googletest evaluates the streamed message only on failure, so front() is reached only when
    // missing is non-empty.
    EXPECT_TRUE(missing.empty()) << missing.size() << " files missing, the first " << missing.front();
}

// ---------------------------------------------------------------- settings

class JpegTestOrig : public testing::Test {
protected:
    // The sample is reloaded for each test, so settings changed in one test never reach another.
    void SetUp() override { jpeg = LoadJpegBytes(ReadFileBytes<TBytes>(TestData("jpeg/ljt_testorig.jpg"))); }
    std::unique_ptr<TJPEGImage> jpeg;
};

TEST_F(JpegTestOrig, ScaleDecodesReducedSizesRoundedUp)
{
    const struct {
        TJPEGScale Scale;
        int Width, Height;
    } cases[] = {{jsFullSize, 227, 149}, {jsHalf, 114, 75}, {jsQuarter, 57, 38}, {jsEighth, 29, 19}};
    for (const auto& c : cases) {
        jpeg->SetScale(c.Scale);
        EXPECT_EQ(jpeg->Bitmap()->Width(), c.Width) << c.Scale;
        EXPECT_EQ(jpeg->Bitmap()->Height(), c.Height) << c.Scale;
        // Width and Height keep reporting the full image size whatever the scale.
        EXPECT_EQ(jpeg->Width(), 227);
        EXPECT_EQ(jpeg->Height(), 149);
    }
}

// One working bitmap takes decodings of every size and format in turn, each
// exactly as the image's own decoded picture.
TEST_F(JpegTestOrig, DecodeIntoReusesOneBitmapForEverySetting)
{
    TBitmap target;
    const struct {
        TJPEGScale Scale;
        TJPEGPixelFormat Format;
    } settings[] = {{jsFullSize, jf24Bit}, {jsEighth, jf24Bit}, {jsHalf, jf8Bit},
                    {jsQuarter, jf24Bit},  {jsHalf, jf24Bit},   {jsFullSize, jf8Bit}};
    for (const auto& s : settings) {
        jpeg->SetScale(s.Scale);
        jpeg->SetPixelFormat(s.Format);
        jpeg->DecodeInto(&target);
        TBitmap* own = jpeg->Bitmap();
        ASSERT_EQ(target.Width(), own->Width()) << s.Scale << "," << s.Format;
        ASSERT_EQ(target.Height(), own->Height());
        ASSERT_EQ(target.PixelFormat(), own->PixelFormat());
        // Exact equality on every pixel; ASSERT stops at the first mismatch rather than flooding
        // the output.
        for (int y = 0; y < own->Height(); ++y)
            for (int x = 0; x < own->Width(); ++x)
                ASSERT_EQ(target.PixelColor(x, y), own->PixelColor(x, y)) << "at " << x << "," << y;
    }
}

TEST_F(JpegTestOrig, BothPerformancesMatchTheReference)
{
    const QImage reference(QString::fromStdString(TestData("jpeg/reference/ljt_testorig.png")));
    jpeg->SetPerformance(jpBestQuality);
    const TPixelDifference best = Difference(*jpeg->Bitmap(), reference);
    // jpBestQuality may differ from the reference by at most one level per channel.
    EXPECT_LE(best.Max, 1);
    jpeg->SetPerformance(jpBestSpeed);
    const TPixelDifference fast = Difference(*jpeg->Bitmap(), reference);
    // jpBestSpeed must actually decode differently, yet stay close on average.
    EXPECT_GT(fast.Max, 0) << "jpBestSpeed decoded exactly as jpBestQuality";
    EXPECT_LT(fast.Mean, 3.0);
}

TEST_F(JpegTestOrig, DecodesOnceUntilADecodingSettingChanges)
{
    TBitmap* first = jpeg->Bitmap();
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(60, 40);
    target.Canvas()->StretchDraw(Rect(0, 0, 60, 40), jpeg.get());
    // Drawing must reuse the cached bitmap, so the pointer is unchanged.
    EXPECT_EQ(jpeg->Bitmap(), first);
    jpeg->SetScale(jsQuarter);
    // Changing the scale drops the cache, and the next Bitmap() decodes again at 57 wide.
    EXPECT_EQ(jpeg->Bitmap()->Width(), 57);
}

TEST_F(JpegTestOrig, StretchDrawPicksNearestDecodedPixels)
{
    jpeg->SetScale(jsEighth);
    TBitmap* decoded = jpeg->Bitmap();
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    // Twice the decoded size, so each decoded pixel covers a 2 x 2 block of the target.
    target.SetSize(2 * decoded->Width(), 2 * decoded->Height());
    target.Canvas()->StretchDraw(Rect(0, 0, target.Width(), target.Height()), jpeg.get());
    for (const TPoint p : {Point(0, 0), Point(7, 3), Point(28, 18)})
        EXPECT_EQ(target.PixelColor(2 * p.X + 1, 2 * p.Y + 1), decoded->PixelColor(p.X, p.Y));
}

TEST_F(JpegTestOrig, GrayscaleDecodesGrey)
{
    jpeg->SetGrayscale(true);
    TBitmap* bitmap = jpeg->Bitmap();
    // The points include the last pixel, (226, 148).
    for (const TPoint p : {Point(10, 10), Point(120, 70), Point(226, 148)}) {
        const TColor c = bitmap->PixelColor(p.X, p.Y);
        EXPECT_EQ(GetRValue(c), GetGValue(c));
        EXPECT_EQ(GetGValue(c), GetBValue(c));
    }
}

TEST_F(JpegTestOrig, EightBitDecodesToAPaletteCloseToTheColours)
{
    const QImage reference(QString::fromStdString(TestData("jpeg/reference/ljt_testorig.png")));
    jpeg->SetPixelFormat(jf8Bit);
    TBitmap* bitmap = jpeg->Bitmap();
    ASSERT_EQ(bitmap->PixelFormat(), pf8bit);
    ASSERT_NE(bitmap->Palette(), nullptr);
    TBitmap expanded;
    // Converting a copy to 24-bit turns palette indices into colours that Difference can compare.
    expanded.Assign(bitmap);
    expanded.SetPixelFormat(pf24bit);
    // Dithering spreads a little noise over every pixel.
    EXPECT_LT(Difference(expanded, reference).Mean, 20.0);
}

TEST(JpegDecode, CmykFromGreyAndColourSettingsAgree)
{
    auto jpeg = LoadJpegBytes(ReadFileBytes<TBytes>(TestData("jpeg/jd_ycck.jpg")));
    const TColor colour = jpeg->Bitmap()->PixelColor(250, 160);
    jpeg->SetGrayscale(true);
    const TColor grey = jpeg->Bitmap()->PixelColor(250, 160);
    // Luma uses weights 299, 587 and 114 per thousand; the grey decode must land within 1 of that
    // value computed from the colour decode.
    const int luma = (GetRValue(colour) * 299 + GetGValue(colour) * 587 + GetBValue(colour) * 114) / 1000;
    EXPECT_NEAR(GetRValue(grey), luma, 1);
    EXPECT_EQ(GetRValue(grey), GetBValue(grey));
}

// ---------------------------------------------------------------- damage

TEST(JpegDecode, DataMissingPartWayDecodesGrey)
{
    // The sample's data stops part of the way through the image.
    auto jpeg = LoadJpegBytes(ReadFileBytes<TBytes>(TestData("jpeg/gen_testorig_truncated_half.jpg")));
    TBitmap* bitmap = jpeg->Bitmap();
    ASSERT_EQ(bitmap->Height(), 149);
    for (int x = 0; x < 227; x += 25) {
        const TColor c = bitmap->PixelColor(x, 148);
        // The bottom row comes from the missing part and is expected to be mid-grey, 128 within 2
        // on each channel.
        EXPECT_NEAR(GetRValue(c), 128, 2);
        EXPECT_NEAR(GetGValue(c), 128, 2);
        EXPECT_NEAR(GetBValue(c), 128, 2);
    }
}

TEST(JpegDecode, DataThatIsNotJpegRaisesLibjpegsMessage)
{
    const struct {
        std::vector<uint8_t> Bytes;
        const char* Message;
    } cases[] = {
        {ReadFileBytes<TBytes>(TestData("jpeg/jd_mozilla_jpg-size-6x6.jpg")), "Not a JPEG file: starts with 0x89 0x50"},
        {{'h', 'e', 'l', 'l', 'o'}, "Not a JPEG file: starts with 0x68 0x65"},
        {{}, "Empty input file"},
        {{0xFF, 0xD8, 0xFF, 0xD9}, "JPEG datastream contains no image"},
    };
    for (const auto& c : cases) {
        // Only EJPEG is caught, so an exception of any other type escapes and errors the test.
        try {
            LoadJpegBytes(c.Bytes);
            ADD_FAILURE() << "accepted: " << c.Message;
        } catch (const EJPEG& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

TEST(JpegDecode, FailedLoadKeepsThePictureItHad)
{
    auto jpeg = LoadJpegBytes(ReadFileBytes<TBytes>(TestData("jpeg/jd_mozilla_jpg-size-7x7.jpg")));
    TMemoryStream junk;
    junk.WriteBuffer("junk", 4);
    junk.SetPosition(0);
    // The load fails on the junk bytes while the picture loaded before it stays in place.
    EXPECT_THROW(jpeg->LoadFromStream(&junk), EJPEG);
    EXPECT_EQ(jpeg->Width(), 7);
    EXPECT_EQ(jpeg->Bitmap()->Width(), 7);
}

TEST(JpegDecode, EndlessScansAreRefused)
{
    // The last scan of a progressive file, repeated: each repeat is only a
    // warning to libjpeg, but hundreds of them would keep it busy.
    std::vector<uint8_t> bytes = ReadFileBytes<TBytes>(TestData("jpeg/gen_testorig_progressive.jpg"));
    size_t lastScan = 0;
    // Finds the last SOS marker (0xFF 0xDA). Entropy-coded data stuffs every 0xFF with a zero
    // byte, so this pair appears only as a marker.
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) lastScan = i;
    ASSERT_GT(lastScan, 0u);
    // The scan runs from the marker up to, but not including, the final two-byte end-of-image
    // marker.
    const std::vector<uint8_t> scan(bytes.begin() + lastScan, bytes.end() - 2);
    bytes.resize(bytes.size() - 2);
    // 600 copies, far beyond the scan count the decoder accepts.
    for (int i = 0; i < 600; ++i) bytes.insert(bytes.end(), scan.begin(), scan.end());
    // The end-of-image marker goes back after the repeats.
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    auto jpeg = LoadJpegBytes(bytes);
    try {
        jpeg->Bitmap();
        FAIL() << "600 scans decoded";
    } catch (const EJPEG& e) {
        EXPECT_EQ(e.Message(), "JPEG image has too many scans");
    }
}

// A baseline header (SOI, DQT, SOF0, DHT, SOS) of a one-component picture of
// the given size, with almost no scan data.
std::vector<uint8_t> HeaderOfSize(int width, int height)
{
    auto small = MakeBitmap(8, 8, [](int, int) { return clGray; });
    TJPEGImage jpeg;
    jpeg.Assign(small.get());
    std::vector<uint8_t> bytes = SavedBytes(jpeg);
    // Starts after the 2-byte start marker. The bound i + 8 keeps every write below inside the
    // vector.
    for (size_t i = 2; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // The frame layout is marker (2 bytes), length (2), precision (1), then height and
            // width, each big-endian.
            bytes[i + 5] = uint8_t(height >> 8), bytes[i + 6] = uint8_t(height);
            bytes[i + 7] = uint8_t(width >> 8), bytes[i + 8] = uint8_t(width);
            return bytes;
        }
    ADD_FAILURE() << "no SOF0 in the stored stream";
    return bytes;
}

TEST(JpegDecode, OversizedHeaderIsRefusedWhenLoaded)
{
    // A sanitizer build aborts on allocations this size, so a refusal that
    // came after allocating would not get here.
    const struct {
        int Width, Height;
        const char* Message;
    } cases[] = {
        {65535, 65535, "Maximum supported image dimension is 65500 pixels"},
        {40000, 30000, "Image of 40000 x 30000 pixels is too large"},
        {20000, 20000, "Image of 20000 x 20000 pixels is too large"},
    };
    for (const auto& c : cases) {
        try {
            // Loading alone must refuse these sizes, before any decode allocates pixel memory.
            LoadJpegBytes(HeaderOfSize(c.Width, c.Height));
            ADD_FAILURE() << c.Width << " x " << c.Height << " accepted";
        } catch (const EJPEG& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // 16000 x 16000 (256,000,000 pixels) is accepted, while 20000 x 20000 (400,000,000 pixels) is
    // refused, so the size bound lies between them.
    EXPECT_EQ(LoadJpegBytes(HeaderOfSize(16000, 16000))->Width(), 16000);
}

TEST(JpegDecode, PictureRegistersJpgAndJpeg)
{
    // The list has a single file; it checks that loading by file name yields a TJPEGImage.
    for (const char* name : {"jpeg/ljt_testorig.jpg"}) {
        TPicture picture;
        picture.LoadFromFile(TestData(name));
        EXPECT_NE(dynamic_cast<TJPEGImage*>(picture.Graphic()), nullptr);
        EXPECT_EQ(picture.Width(), 227);
    }
    // The lookup is expected to ignore case and a leading dot, and to register "jpeg" as well as
    // "jpg".
    EXPECT_EQ(TPicture::FileFormatDescription(".JPEG"), TPicture::FileFormatDescription("jpg"));
    EXPECT_FALSE(TPicture::FileFormatDescription("jpeg").empty());
}

}  // namespace

// Damaged data that libjpeg reads past (here a stray restart marker in the
// middle of the scan, in a file without restart intervals) decodes with a
// warning; clean data decodes without one, and a decode clears an earlier
// warning.
TEST(JpegDecodeWarning, TellsWhetherTheDataDecodedCleanly)
{
    const std::vector<uint8_t> clean = ReadFileBytes<TBytes>(TestData("jpeg/gen_testorig_444.jpg"));
    std::vector<uint8_t> damaged = clean;
    size_t scan = 0;
    // Finds the last SOS marker, so the inserted bytes land inside scan data.
    for (size_t i = 0; i + 1 < damaged.size(); ++i)
        if (damaged[i] == 0xFF && damaged[i + 1] == 0xDA) scan = i;
    ASSERT_GT(scan, 0u);
    // Halfway between that marker and the end of the file.
    const size_t middle = (scan + damaged.size()) / 2;
    // A restart marker where the file has no restart intervals.
    damaged.insert(damaged.begin() + long(middle), {0xFF, 0xD0});

    TBitmap bitmap;
    const std::unique_ptr<TJPEGImage> bad = LoadJpegBytes(damaged);
    bad->DecodeInto(&bitmap);
    EXPECT_NE(bad->DecodeWarning(), "");
    const std::unique_ptr<TJPEGImage> good = LoadJpegBytes(clean);
    good->DecodeInto(&bitmap);
    EXPECT_EQ(good->DecodeWarning(), "");
    // Assign replaces the damaged data with the clean data, and the next decode must clear the
    // earlier warning.
    bad->Assign(good.get());
    bad->DecodeInto(&bitmap);
    EXPECT_EQ(bad->DecodeWarning(), "");
}
