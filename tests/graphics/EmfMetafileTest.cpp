/*
 * Loads hand-built EMF bytes into a metafile and checks the size it reports, how it paints onto a
 * bitmap at its own size or stretched, that painting stays inside the target rectangle, and that
 * loading and saving work through streams and pictures. The size cases patch fields of a valid
 * header and expect pixels worked out from the frame in 0.01 mm and the reference device's pixels
 * per millimetre.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmfTestSupport.h"
#include "graphics/Canvas.h"
#include "graphics/Graphic.h"
#include "graphics/Picture.h"

namespace {

// Writes value little-endian into the four bytes starting at offset at; the vector must already
// hold them.
void Put(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(uint32_t(value) >> (8 * i));
}

struct TSizeCase {
    const char* Name;
    int32_t FrameRight, FrameBottom;  // 0.01 mm, inclusive; left and top 0
    int32_t PixelsX, PixelsY, MmX, MmY;
    int Width, Height;
};

// In the first case the frame runs from 0 to 399 inclusive, 400 hundredths or 4 mm, and 1000
// pixels over 100 mm is 10 a millimetre, giving 40. With no device size or a negative one, 2540
// hundredths is one inch, 96 pixels. The last case needs 2,000,000,000 x 65535 worked out beyond
// 32 bits to reach 65535.
const TSizeCase SizeCases[] = {
    {"TenPixelsAMillimetre", 399, 299, 1000, 1000, 100, 100, 40, 30},
    // 4.05 mm at 10 pixels a millimetre is 40.5 pixels: rounded up.
    {"EdgesInclusiveAndRounded", 404, 299, 1000, 1000, 100, 100, 41, 30},
    {"EachAxisItsOwnResolution", 399, 399, 1000, 500, 100, 100, 40, 20},
    {"NoDeviceSizeMeans96Dpi", 2539, 1269, 0, 0, 0, 0, 96, 48},
    {"NegativeMillimetresMean96Dpi", 2539, 2539, 1000, 1000, -100, -100, 96, 96},
    {"EmptyFrameIsOnePixel", -50, -50, 1000, 1000, 100, 100, 1, 1},
    {"LargeValuesKeepTheirPrecision", 1999999999, 99, 65535, 1000, 20000000, 100, 65535, 10},
};

class EmfMetafileSize : public testing::TestWithParam<TSizeCase> {};

TEST_P(EmfMetafileSize, ComesFromTheFrameAndTheReferenceDevice)
{
    const TSizeCase& c = GetParam();
    std::vector<uint8_t> bytes = TEmfWriter(40, 40).Bytes();
    // Offsets 32 and 36 hold the frame's right and bottom, 72 and 76 the device size in pixels, 80
    // and 84 in millimetres; left and top are not patched.
    Put(bytes, 32, c.FrameRight);
    Put(bytes, 36, c.FrameBottom);
    Put(bytes, 72, c.PixelsX);
    Put(bytes, 76, c.PixelsY);
    Put(bytes, 80, c.MmX);
    Put(bytes, 84, c.MmY);
    TMetafile metafile;
    LoadMetafile(metafile, bytes);
    EXPECT_EQ(metafile.Width(), c.Width);
    EXPECT_EQ(metafile.Height(), c.Height);
}

INSTANTIATE_TEST_SUITE_P(All, EmfMetafileSize, testing::ValuesIn(SizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Fills (0, 0, 10, 10) of a 40 x 40 picture in black.
std::vector<uint8_t> CornerPicture()
{
    TEmfWriter w(40, 40);
    w.Record(EMR_SELECTOBJECT, {0x80000008});
    w.Record(EMR_SELECTOBJECT, {0x80000004});
    w.Record(EMR_RECTANGLE, {0, 0, 10, 10});
    return w.Bytes();
}

TEST(EmfMetafileDraw, LeavesTheWhiteBackgroundWhereNothingIsPainted)
{
    auto bitmap = RenderMetafile(CornerPicture());
    ASSERT_EQ(bitmap->Width(), 40);
    EXPECT_EQ(bitmap->PixelColor(5, 5), clBlack);
    for (TPoint p : {Point(15, 5), Point(5, 15), Point(39, 39), Point(20, 20)})
        EXPECT_EQ(bitmap->PixelColor(p.X, p.Y), clWhite) << p.X << "," << p.Y;
}

TEST(EmfMetafileDraw, StretchDrawScalesTheFrameOntoTheRectangle)
{
    TMetafile metafile;
    LoadMetafile(metafile, CornerPicture());
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(100, 100);
    // A 40 x 40 frame onto an 80 x 40 rectangle doubles x only, so the black corner lands at
    // columns 20 to 39 and rows 20 to 29.
    bitmap.Canvas()->StretchDraw(Rect(20, 20, 100, 60), &metafile);  // twice as wide, as high
    EXPECT_EQ(bitmap.PixelColor(21, 21), clBlack);
    EXPECT_EQ(bitmap.PixelColor(38, 28), clBlack);
    EXPECT_EQ(bitmap.PixelColor(41, 25), clWhite);
    EXPECT_EQ(bitmap.PixelColor(25, 31), clWhite);
    EXPECT_EQ(bitmap.PixelColor(19, 19), clWhite);
}

// Records that paint past the frame are cut at the target rectangle.
TEST(EmfMetafileDraw, PaintsNothingOutsideTheTargetRectangle)
{
    TEmfWriter w(40, 40);
    w.Record(EMR_SELECTOBJECT, {0x80000008});
    w.Record(EMR_SELECTOBJECT, {0x80000004});
    // The rectangle reaches 20 units past every side of the frame; drawn at (30, 30) at its 40 x
    // 40 size, the ink must stay within columns and rows 30 to 69.
    w.Record(EMR_RECTANGLE, {U(-20), U(-20), 60, 60});
    TMetafile metafile;
    LoadMetafile(metafile, w.Bytes());
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(100, 100);
    bitmap.Canvas()->Draw(30, 30, &metafile);
    EXPECT_EQ(bitmap.PixelColor(30, 30), clBlack);
    EXPECT_EQ(bitmap.PixelColor(69, 69), clBlack);
    EXPECT_EQ(bitmap.PixelColor(29, 50), clWhite);
    EXPECT_EQ(bitmap.PixelColor(70, 50), clWhite);
}

TEST(EmfMetafileLoad, ReadsFromTheStreamsPosition)
{
    std::vector<uint8_t> bytes = CornerPicture();
    TMemoryStream stream;
    stream.WriteBuffer("prefix", 6);
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    // Loading starts at position 6, after the six prefix bytes, and saving must give back exactly
    // the loaded bytes.
    stream.SetPosition(6);
    TMetafile metafile;
    metafile.LoadFromStream(&stream);
    EXPECT_EQ(metafile.Width(), 40);
    TMemoryStream saved;
    metafile.SaveToStream(&saved);
    ASSERT_EQ(saved.Size(), int64_t(bytes.size()));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), saved.Memory()));
}

TEST(EmfMetafileLoad, PictureChoosesTheMetafileForEmfInAnyCase)
{
    // The two extensions differ only in case, and each must give a TMetafile with a width.
    for (const char* name : {"/emf/poi_wrench.emf", "/emf/lo_bug3a.EMF"}) {
        TPicture picture;
        picture.LoadFromFile(std::string(THUMBVIEW_TESTDATA) + name);
        EXPECT_NE(dynamic_cast<TMetafile*>(picture.Graphic()), nullptr) << name;
        EXPECT_GT(picture.Width(), 0) << name;
    }
}

}  // namespace
