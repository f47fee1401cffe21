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

}  // namespace
