// Thumbnails of the newer formats against the pictures painted into them:
// each within a mean absolute difference of 10 of an area reduction of the
// painted pixels (over white where they have alpha), at the size the rule
// gives, standing as the file says.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "FormatWriters.h"
#include "catalogue/ThumbnailMaker.h"
#include "graphics/Jpeg.h"
#include "tests/support/AreaReduction.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempFolder.h"

namespace {

struct TQualityCase {
    const char* Name;  // the file's name: its extension picks the reader
    int Width, Height, Channels;
    // Writes the file of the picture; returns the picture as the file holds
    // it upright, when that differs from the painted one.
    std::function<TRgbPicture(const std::string&, const TRgbPicture&)> Write;
};

void PrintTo(const TQualityCase& c, std::ostream* os) { *os << c.Name; }

TRgbPicture Same(const TRgbPicture& picture) { return picture; }

const TQualityCase QualityCases[] = {
    {"lossless.webp", 1600, 1200, 3, [](auto& p, auto& s) { return WriteWebp(p, s, true), Same(s); }},
    {"lossy.WEBP", 1200, 1600, 3, [](auto& p, auto& s) { return WriteWebp(p, s, false), Same(s); }},
    {"alpha.webp", 800, 600, 4, [](auto& p, auto& s) { return WriteWebp(p, s, true), Same(s); }},
    {"rgb8.tif", 900, 700, 3, [](auto& p, auto& s) { return WriteTiff(p, s), Same(s); }},
    {"rgb16.TIFF", 700, 900, 3,
     [](auto& p, auto& s) {
         return WriteTiff(p, s, {16, false, 1, {}}), Same(s);
     }},
    {"cmyk.tif", 800, 600, 3,
     [](auto& p, auto& s) {
         return WriteTiff(p, s, {8, true, 1, {}}), Same(s);
     }},
    {"alpha.tif", 640, 480, 4, [](auto& p, auto& s) { return WriteTiff(p, s), Same(s); }},
    // Tiles that the page's edges cut.
    {"tiled.tif", 1000, 700, 3,
     [](auto& p, auto& s) {
         TTiffLayout layout;
         layout.TileSide = 256;
         WriteTiff(p, s, layout);
         return Same(s);
     }},
    // Stored a quarter to the left; Orientation 6 stands it upright.
    {"turned.tif", 600, 400, 3,
     [](auto& p, auto& s) {
         TTiffLayout layout;
         layout.Orientation = 6;
         WriteTiff(p, TurnedLeft(s), layout);
         return Same(s);
     }},
    {"photo.gif", 800, 600, 3, [](auto& p, auto& s) { return WriteGif(p, s, false); }},
    {"interlaced.GIF", 500, 700, 3, [](auto& p, auto& s) { return WriteGif(p, s, true); }},
    {"transparent.gif", 400, 300, 3, [](auto& p, auto& s) { return WriteGif(p, s, false, 60); }},
    // A frame inside a larger screen, interlaced and not.
    {"inset.gif", 640, 480, 3, [](auto& p, auto& s) { return WriteGif(p, s, false, 0, 48); }},
    {"inset_interlaced.gif", 480, 640, 3, [](auto& p, auto& s) { return WriteGif(p, s, true, 0, 48); }},
    {"photo.heic", 1024, 768, 3, [](auto& p, auto& s) { return WriteHeif(p, s, heif_compression_HEVC), Same(s); }},
    {"photo.avif", 768, 1024, 3, [](auto& p, auto& s) { return WriteHeif(p, s, heif_compression_AV1), Same(s); }},
    {"alpha.avif", 640, 480, 4, [](auto& p, auto& s) { return WriteHeif(p, s, heif_compression_AV1), Same(s); }},
    // A camera's preview JPEG in a DNG, stored a quarter to the left.
    {"IMG_0001.DNG", 1200, 800, 3,
     [](auto& p, auto& s) {
         const TRgbPicture stored = TurnedLeft(s);
         WriteDng(p, JpegFileBytes(BitmapOf(stored).get()), stored.Width, stored.Height, 6);
         return Same(s);
     }},
    {"photo.jxl", 1000, 750, 3, [](auto& p, auto& s) { return WriteJxl(p, s), Same(s); }},
    {"alpha.JXL", 600, 800, 4, [](auto& p, auto& s) { return WriteJxl(p, s), Same(s); }},
};

class FormatQualityTest : public testing::TestWithParam<TQualityCase> {};

TEST_P(FormatQualityTest, ThumbnailIsAnAreaReductionOfThePaintedPicture)
{
    const TQualityCase& c = GetParam();
    TempFolder folder;
    const String path = folder / c.Name;
    const TRgbPicture painted = PhotoLike(c.Width, c.Height, c.Channels);
    const TRgbPicture held = c.Write(path, painted);

    TThumbnailMaker maker(120);
    const TThumbnail thumbnail = maker.Make(path);

    EXPECT_EQ(thumbnail.PictureWidth, held.Width);
    EXPECT_EQ(thumbnail.PictureHeight, held.Height);
    int width = 0, height = 0;
    ThumbnailSize(held.Width, held.Height, 120, width, height);
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(thumbnail.Jpeg);
    TBitmap made;
    jpeg.DecodeInto(&made);
    ASSERT_EQ(made.Width(), width);
    ASSERT_EQ(made.Height(), height);
    TBitmap expected;
    ReduceByArea(*BitmapOf(held), expected, width, height);
    EXPECT_LE(MeanAbsoluteDifference(made, expected), 10.0);
}

INSTANTIATE_TEST_SUITE_P(Files, FormatQualityTest, testing::ValuesIn(QualityCases),
                         [](const testing::TestParamInfo<TQualityCase>& info) {
                             std::string name = info.param.Name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A flat magenta picture of the size of `picture`, for a reduced page or a
// stored thumbnail that must be the one read.
TRgbPicture FlatLike(const TRgbPicture& picture)
{
    TRgbPicture flat = picture;
    for (int y = 0; y < flat.Height; ++y)
        for (int x = 0; x < flat.Width; ++x) flat.At(x, y)[0] = 255, flat.At(x, y)[1] = 0, flat.At(x, y)[2] = 255;
    return flat;
}

std::unique_ptr<TBitmap> MadeThumbnail(const String& path)
{
    TThumbnailMaker maker(120);
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(maker.Make(path).Jpeg);
    auto made = std::make_unique<TBitmap>();
    jpeg.DecodeInto(made.get());
    return made;
}

// The reduced pages of 200 and 1000 pixels cover the thumbnail, 100 does
// not: the page of 200 is read, and it is flat.
TEST(ReducedPictures, TiffReadsTheSmallestReducedPageThatCovers)
{
    TempFolder folder;
    TTiffLayout layout;
    layout.ReducedWidths = {1000, 200, 100};
    layout.ReducedPagesFlat = true;
    WriteTiff(folder / "pages.tif", PhotoLike(2000, 1500), layout);
    const std::unique_ptr<TBitmap> made = MadeThumbnail(folder / "pages.tif");
    ASSERT_EQ(made->Width(), 120);
    ASSERT_EQ(made->Height(), 90);
    TBitmap magenta;
    ReduceByArea(*BitmapOf(FlatLike(PhotoLike(120, 90))), magenta, 120, 90);
    EXPECT_LE(MeanAbsoluteDifference(*made, magenta), 10.0);
}

// A stored thumbnail of 160 pixels covers the 120 of the thumbnail and is
// read instead of the picture; one of 100 does not and is passed over.
TEST(ReducedPictures, HeifReadsItsStoredThumbnailWhenItCovers)
{
    TempFolder folder;
    const TRgbPicture picture = PhotoLike(800, 600), flat = FlatLike(picture);
    TBitmap magenta, reduced;
    ReduceByArea(*BitmapOf(flat), magenta, 120, 90);
    ReduceByArea(*BitmapOf(picture), reduced, 120, 90);
    WriteHeif(folder / "large.heic", picture, heif_compression_HEVC, &flat, 160);
    EXPECT_LE(MeanAbsoluteDifference(*MadeThumbnail(folder / "large.heic"), magenta), 10.0);
    WriteHeif(folder / "small.heic", picture, heif_compression_HEVC, &flat, 100);
    EXPECT_LE(MeanAbsoluteDifference(*MadeThumbnail(folder / "small.heic"), reduced), 10.0);
}

}  // namespace
