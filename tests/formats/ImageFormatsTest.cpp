// The table of image formats: which rows the extensions find, and the
// signature tests that keep a file of one format under another's name from
// its reader.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "FormatWriters.h"
#include "base/SysUtils.h"
#include "catalogue/ThumbnailMaker.h"
#include "catalogue/ViewerFormats.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(ImageFormatTable, EachExtensionHasOneRowFoundInAnyCase)
{
    ViewerFormat("x.png");  // registers the rows read above the class library
    std::set<String> seen;
    for (const TImageFormat& row : ImageFormats()) {
        for (const String& extension : row.Extensions) {
            EXPECT_TRUE(seen.insert(extension).second) << extension << " is in two rows";
            EXPECT_EQ(extension, LowerCase(extension));
            EXPECT_EQ(ViewerFormat("name" + UpperCase(extension)), &row) << extension;
        }
    }
    EXPECT_EQ(ViewerFormat("name.pcx"), nullptr);
    EXPECT_EQ(ViewerFormat("heic"), nullptr);
}

// One file of each format the tests can write, by the name a folder would
// give it.
std::map<String, String> WriteOneOfEach(const TempFolder& folder)
{
    const TRgbPicture picture = PhotoLike(64, 48);
    std::map<String, String> files = {
        {"webp", folder / "a.webp"}, {"tiff", folder / "a.tif"}, {"gif", folder / "a.gif"}, {"heic", folder / "a.heic"},
        {"jxl", folder / "a.jxl"},   {"jpeg", folder / "a.jpg"}, {"bmp", folder / "a.bmp"}};
    WriteWebp(files["webp"], picture, true);
    WriteTiff(files["tiff"], picture);
    WriteGif(files["gif"], picture, false);
    WriteHeif(files["heic"], picture, heif_compression_HEVC);
    WriteJxl(files["jxl"], picture);
    SaveImage(BitmapOf(picture).get(), files["jpeg"], TImageKind::Jpeg);
    SaveImage(BitmapOf(picture).get(), files["bmp"], TImageKind::Bmp);
    return files;
}

// Each newer format's row takes its own files and refuses every other
// format's, naming the file; the first formats' rows keep their readers'
// own errors.
TEST(ImageFormatTable, SignaturesTellTheFormatsApart)
{
    TempFolder folder;
    const std::map<String, String> files = WriteOneOfEach(folder);
    for (const auto& [kind, file] : files) {
        const TImageFormat* own = ViewerFormat(file);
        ASSERT_NE(own, nullptr) << file;
        EXPECT_TRUE(HasFormatSignature(*own, file)) << file;
        for (const char* name : {"x.webp", "x.tif", "x.gif", "x.heic", "x.avif", "x.jxl", "x.dng"}) {
            const TImageFormat* other = ViewerFormat(name);
            // HEIF and AVIF share their reader; a raw file is a TIFF file.
            if (other->NewReader == own->NewReader || (kind == "tiff" && String(name) == "x.dng")) continue;
            EXPECT_FALSE(HasFormatSignature(*other, file)) << kind << " under " << name;
        }
    }
    TThumbnailMaker maker(120);
    const String misnamed = folder / "photo.webp";
    std::rename(files.at("jpeg").c_str(), misnamed.c_str());
    try {
        maker.Make(misnamed);
        ADD_FAILURE() << "a JPEG file named .webp made a thumbnail";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "photo.webp is not a WebP file");
    }
}

}  // namespace
