/*
 * Tests how TPNGImage shares one bitmap among the images that Assign joins, and what Assign does
 * with a bitmap, with null and with an unrelated class. It also tests that size, palette and
 * canvas calls are passed on to the bitmap, that drawing and Create work, that the clipboard calls
 * do nothing, and that IsFileType checks the eight-byte signature and closes the file. Pixels are
 * compared with reference decodes through the PngTestSupport helpers, so each test only loads or
 * assigns and then looks at the bitmap the image reports.
 */
#include <memory>

#include <gtest/gtest.h>

#include "PngTestSupport.h"
#include "base/DesignRegistry.h"
#include "base/Exceptions.h"
#include "graphics/Canvas.h"
#include "graphics/GraphicsObjects.h"
#include "png/PNGImage.h"

using namespace PngTestSupport;

namespace {

// The tests below rely on these sizes: Rgb32x32 and Palette32x32 load 32 pixels wide, Rgb8x32
// loads 8 wide, and Palette32x32 loads as pf8bit.
const char* const Rgb32x32 = "pngsuite/basn2c08.png";
const char* const Rgb8x32 = "pngsuite/cdfn2c08.png";
const char* const Palette32x32 = "pngsuite/basn3p08.png";

// ------------------------------------------------------------ sharing

TEST(PngSharing, TheTargetKeepsThePictureWhenTheSourceGoes)
{
    auto source = std::make_unique<TPNGImage>();
    source->LoadFromFile(TestData(Rgb32x32));
    TPNGImage target;
    target.Assign(source.get());
    // Assign shares rather than copies: both images report the same bitmap pointer.
    EXPECT_EQ(target.GetBitmap(), source->GetBitmap());
    // Destroying the source must not free the shared bitmap; the target still holds the reference
    // pixels afterwards.
    source.reset();
    ASSERT_NE(target.GetBitmap(), nullptr);
    EXPECT_EQ(target.Width(), 32);
    EXPECT_TRUE(SamePixels(BitmapPixels(*target.GetBitmap()), ReferencePixels(TestData(Rgb32x32)), 32));
}

TEST(PngSharing, LoadingIntoEitherChangesWhatTheOtherShows)
{
    TPNGImage first;
    first.LoadFromFile(TestData(Rgb32x32));
    TPNGImage second;
    second.Assign(&first);

    // Loading into one sharer does not detach it: first, which was never loaded again, now reports
    // width 8.
    second.LoadFromFile(TestData(Rgb8x32));
    EXPECT_EQ(first.Width(), 8);
    EXPECT_TRUE(SamePixels(BitmapPixels(*first.GetBitmap()), ReferencePixels(TestData(Rgb8x32)), 8));

    // The same holds the other way, and the change of pixel format to pf8bit reaches second as
    // well.
    first.LoadFromFile(TestData(Palette32x32));
    EXPECT_EQ(second.Width(), 32);
    EXPECT_EQ(second.GetBitmap()->PixelFormat(), pf8bit);
    EXPECT_TRUE(SamePixels(BitmapPixels(*second.GetBitmap()), ReferencePixels(TestData(Palette32x32)), 32));
}

TEST(PngSharing, AssigningAnImageToItselfChangesNothing)
{
    TPNGImage image;
    image.LoadFromFile(TestData(Rgb32x32));
    TBitmap* bitmap = image.GetBitmap();
    // Assigning an image to itself must keep the same bitmap pointer and pixels.
    image.Assign(&image);
    EXPECT_EQ(image.GetBitmap(), bitmap);
    EXPECT_EQ(image.Width(), 32);
    EXPECT_TRUE(SamePixels(BitmapPixels(*image.GetBitmap()), ReferencePixels(TestData(Rgb32x32)), 32));

    TPNGImage fresh;
    // An image with no bitmap that is assigned to itself stays without one.
    fresh.Assign(&fresh);
    EXPECT_EQ(fresh.GetBitmap(), nullptr);
}

TEST(PngSharing, ReassigningLetsGoOfTheFormerPicture)
{
    TPNGImage a;
    a.LoadFromFile(TestData(Rgb32x32));
    TPNGImage b;
    b.LoadFromFile(TestData(Rgb8x32));
    // b drops its own 8-wide picture and shares a's 32-wide one.
    b.Assign(&a);
    EXPECT_EQ(b.GetBitmap(), a.GetBitmap());
    EXPECT_EQ(b.Width(), 32);
}

// The interlace flag belongs to each image: a sharer that read nothing itself
// writes without interlacing.
TEST(PngSharing, TheInterlaceFlagIsNotShared)
{
    TPNGImage interlaced;
    interlaced.LoadFromFile(TestData("pngsuite/basi2c08.png"));
    TPNGImage sharer;
    sharer.Assign(&interlaced);
    TMemoryStream stream;
    sharer.SaveToStream(&stream);
    const std::vector<Chunk> chunks = ParseChunks(Contents(stream));
    ASSERT_FALSE(chunks.empty());
    // chunks[0] is IHDR, whose 13 data bytes end with the interlace method at offset 12 (after
    // width 4, height 4, depth, colour type, compression and filter); 0 means not interlaced.
    EXPECT_EQ(chunks[0].Data[12], 0);
}

// ------------------------------------------------------------ Assign

TEST(PngAssign, ABitmapCreatesTheImagesOwnBitmap)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(3, 2);
    // Offset 6 is 2 pixels times 3 bytes into row 1.
    static_cast<uint8_t*>(bitmap.ScanLine(1))[6] = 0x40;  // blue of pixel (2, 1)
    TPNGImage image;
    EXPECT_EQ(image.GetBitmap(), nullptr);
    image.Assign(&bitmap);
    ASSERT_NE(image.GetBitmap(), nullptr);
    // The image copies into a bitmap it owns and does not keep the caller's pointer.
    EXPECT_NE(image.GetBitmap(), &bitmap);
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_EQ(BitmapPixels(*image.GetBitmap()), BitmapPixels(bitmap));
}

TEST(PngAssign, ABitmapReplacesTheSharedPictureForEverySharer)
{
    TPNGImage first;
    first.LoadFromFile(TestData(Rgb32x32));
    TPNGImage second;
    second.Assign(&first);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(5, 4);
    // Assigning a bitmap to one sharer changes what every sharer shows: first now reports 5 x 4.
    second.Assign(&bitmap);
    EXPECT_EQ(first.Width(), 5);
    EXPECT_EQ(first.Height(), 4);
}

TEST(PngAssign, NullMakesTheBitmapOnePixel)
{
    TPNGImage image;
    image.LoadFromFile(TestData(Rgb32x32));
    // Null does not empty the image: a 1 x 1 bitmap is left.
    image.Assign(nullptr);
    EXPECT_EQ(image.Width(), 1);
    EXPECT_EQ(image.Height(), 1);
}

TEST(PngAssign, AnUnrelatedClassRaisesEConvertError)
{
    TPNGImage image;
    TFont font;
    // A TFont cannot be converted into a PNG image, so Assign raises.
    EXPECT_THROW(image.Assign(&font), EConvertError);
}

// ------------------------------------------------------------ the rest

TEST(PngImage, ReportsNothingBeforeItHoldsABitmap)
{
    TPNGImage image;
    // With no bitmap, Width and Height report 0 and Palette reports null.
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
    EXPECT_EQ(image.Palette(), nullptr);
}

TEST(PngImage, ForwardsSizeAndPaletteToTheBitmap)
{
    TPNGImage image;
    image.LoadFromFile(TestData(Palette32x32));
    EXPECT_FALSE(image.Empty());
    EXPECT_EQ(image.Palette(), image.GetBitmap()->Palette());
    // The setters go to the bitmap, as its Width and Height then show.
    image.SetWidth(7);
    image.SetHeight(9);
    EXPECT_EQ(image.GetBitmap()->Width(), 7);
    EXPECT_EQ(image.GetBitmap()->Height(), 9);
    // CopyPalette makes a new handle; after SetPalette the bitmap reports exactly that handle.
    HPALETTE palette = CopyPalette(image.Palette());
    image.SetPalette(palette);
    EXPECT_EQ(image.GetBitmap()->Palette(), palette);
    EXPECT_EQ(image.GetCanvas(), image.GetBitmap()->Canvas());
}

TEST(PngImage, DrawsItsBitmapOnACanvas)
{
    TPNGImage image;
    image.LoadFromFile(TestData(Palette32x32));
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(32, 32);
    // The image is drawn as a TGraphic; the 24-bit target ends up with the palette file's
    // reference colours.
    target.Canvas()->Draw(0, 0, &image);
    EXPECT_TRUE(SamePixels(BitmapPixels(target), ReferencePixels(TestData(Palette32x32)), 32));
}

TEST(PngImage, CreateMakesAnotherEmptyPngImage)
{
    TPNGImage image;
    image.LoadFromFile(TestData(Rgb32x32));
    // Create gives a new, empty TPNGImage, not a copy: its bitmap is null even though image held
    // one.
    std::unique_ptr<TGraphic> made(image.Create());
    auto* png = dynamic_cast<TPNGImage*>(made.get());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->GetBitmap(), nullptr);
}

TEST(PngImage, TheClipboardIsLeftAlone)
{
    TPNGImage image;
    image.LoadFromFile(TestData(Rgb32x32));
    // Arbitrary values that SaveToClipboardFormat must leave untouched in all three
    // out-parameters; LoadFromClipboardFormat must leave the picture at width 32.
    uint16_t format = 7;
    THandle data = 1234;
    HPALETTE palette = reinterpret_cast<HPALETTE>(uintptr_t(0x5678));
    image.SaveToClipboardFormat(format, data, palette);
    EXPECT_EQ(format, 7);
    EXPECT_EQ(data, 1234u);
    EXPECT_EQ(palette, reinterpret_cast<HPALETTE>(uintptr_t(0x5678)));
    image.LoadFromClipboardFormat(2, 99, nullptr);
    EXPECT_EQ(image.Width(), 32);
}

TEST(PngImage, LoadingAMissingFileRaisesEFOpenError)
{
    TPNGImage image;
    EXPECT_THROW(image.LoadFromFile(TestData("pngsuite/no-such-file.png")), EFOpenError);
    // A failed open leaves no bitmap behind.
    EXPECT_EQ(image.GetBitmap(), nullptr);
}

// ------------------------------------------------------------ IsFileType

struct TFileTypeCase {
    // Names the test case and is what PrintTo shows.
    const char* Name;
    // The whole content of the file that is written.
    String Bytes;
    // Whether IsFileType must answer true.
    bool Png;
};

// Failure messages print the case's name instead of its bytes.
void PrintTo(const TFileTypeCase& c, std::ostream* os) { *os << c.Name; }

class PngFileType : public testing::TestWithParam<TFileTypeCase> {};

TEST_P(PngFileType, AcceptsOnlyTheEightSignatureBytesAndLeavesTheFileClosed)
{
    TempFolder folder;
    const String file = folder / "file";
    WriteFileBytes(file, GetParam().Bytes);
    TPNGImage image;
    EXPECT_EQ(image.IsFileType(file), GetParam().Png);
    // An exclusive open succeeds only if IsFileType has closed its own handle.
    EXPECT_NO_THROW(TFileStream(file, fmOpenRead | fmShareExclusive));
}

// A file is accepted when it starts with the full signature, with or without more bytes after it;
// seven signature bytes, an empty file, a wrong eighth byte, a JPEG or a BMP is refused.
INSTANTIATE_TEST_SUITE_P(Files, PngFileType,
                         testing::Values(TFileTypeCase{"SignatureAlone", Signature, true},
                                         TFileTypeCase{"SignatureAndMore", Signature + "IHDR and the rest", true},
                                         TFileTypeCase{"SevenSignatureBytes", Signature.substr(0, 7), false},
                                         TFileTypeCase{"Empty", "", false},
                                         TFileTypeCase{"LastByteWrong", Signature.substr(0, 7) + "\x0b", false},
                                         TFileTypeCase{"Jpeg", ReadFileBytes(TestData("jpeg/gen_testorig_444.jpg")),
                                                       false},
                                         TFileTypeCase{"Bmp", ReadFileBytes(TestData("bmpsuite/g/rgb24.bmp")), false},
                                         TFileTypeCase{"RealPng", ReadFileBytes(TestData(Rgb32x32)), true}),
                         [](const testing::TestParamInfo<TFileTypeCase>& info) { return String(info.param.Name); });

TEST(PngFileTypeErrors, AMissingFileRaisesEFOpenError)
{
    TPNGImage image;
    TempFolder folder;
    // A missing file raises rather than giving false.
    EXPECT_THROW(image.IsFileType(folder / "missing.png"), EFOpenError);
}

TEST(PngFileTypeErrors, AFileHeldExclusivelyRaisesEFOpenError)
{
    TempFolder folder;
    const String file = folder / "held.png";
    WriteFileBytes(file, Signature);
    // holder keeps the file open exclusively for the rest of the test, so the open inside
    // IsFileType fails.
    TFileStream holder(file, fmOpenRead | fmShareExclusive);
    TPNGImage image;
    EXPECT_THROW(image.IsFileType(file), EFOpenError);
}

TEST(PngRegister, PutsTheClassOnThePalettePageMyComp)
{
    // Registering puts exactly one component class, named TPNGImage, on the page "MyComp".
    PNGImage::Register();
    const std::vector<TComponentClass> page = RegisteredComponents("MyComp");
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].ClassName, "TPNGImage");
}

}  // namespace
