/*
 * Loads a picture file into a thumbnail panel for each format the loader handles, then checks its
 * reported size, fitted bounds, on-screen colours and caption, and that the file is closed
 * afterwards. Every format case writes the same 200 x 100 picture, red on the left and blue on the
 * right. Some cases store it turned and stand it upright with an orientation tag, so one set of
 * expectations fits all of them. Separate cases check that a file held exclusively cannot be
 * loaded and that damaged files raise EInvalidGraphic and leave the file closed. A last pair
 * checks that a JPEG failing only while drawing hands back the canvas lock and leaves Repaint as
 * it was.
 */
#include <gtest/gtest.h>

#include <functional>

#include "PanelTestSupport.h"
#include "base/Streams.h"
#include "graphics/EmfRecords.h"
#include "graphics/Graphic.h"
#include "png/PNGImage.h"
#include "tests/formats/FormatWriters.h"
#include "tests/support/ImageFiles.h"
#include "widgets/StdCtrls.h"

namespace {

// Appends the value little-endian, lowest byte first: 0x10000 becomes 00 00 01 00.
void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutRecord(std::vector<uint8_t>& bytes, uint32_t type, std::initializer_list<uint32_t> fields)
{
    Put32(bytes, type);
    // The record size counts the type and size words plus four bytes for each field, so a
    // SELECTOBJECT record with one field is 12 bytes.
    Put32(bytes, static_cast<uint32_t>(8 + 4 * fields.size()));
    for (uint32_t field : fields) Put32(bytes, field);
}

// An enhanced metafile of width x height pixels (a reference device of 10
// pixels a millimetre) filled red in its left half and blue in its right.
std::vector<uint8_t> RedBlueMetafile(int width, int height)
{
    std::vector<uint8_t> bytes;
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    // clang-format off
    PutRecord(bytes, EMR_HEADER,
              {0, 0, w - 1, h - 1,                    // bounds
               0, 0, w * 10 - 1, h * 10 - 1,          // frame, 0.01 mm
               ENHMETA_SIGNATURE, 0x10000, 0, 6,      // version, bytes (below), records
               3, 0, 0, 0,                            // handles, description, palette
               1000, 1000, 100, 100,                  // device pixels, millimetres
               0, 0, 0, 100000, 100000});             // pixel format, OpenGL, micrometres
    // clang-format on
    const uint32_t nullPen = ENHMETA_STOCK_OBJECT | 8;
    PutRecord(bytes, EMR_SELECTOBJECT, {nullPen});
    // A COLORREF keeps blue in its high byte and red in its low byte, so 0x0000FF is red and
    // 0xFF0000 is blue.
    PutRecord(bytes, EMR_CREATEBRUSHINDIRECT, {1, 0, 0x0000FF, 0});
    PutRecord(bytes, EMR_SELECTOBJECT, {1});
    // Both rectangles reach one past the right and bottom edges and overlap at the middle: for 200
    // x 100 the red one spans x 0 to 101 and the blue one spans x 100 to 201.
    PutRecord(bytes, EMR_RECTANGLE, {0, 0, w / 2 + 1, h + 1});
    PutRecord(bytes, EMR_CREATEBRUSHINDIRECT, {2, 0, 0xFF0000, 0});
    PutRecord(bytes, EMR_SELECTOBJECT, {2});
    PutRecord(bytes, EMR_RECTANGLE, {w / 2, 0, w + 1, h + 1});
    PutRecord(bytes, EMR_EOF, {0, 16, 20});
    const auto size = static_cast<uint32_t>(bytes.size());
    // Patches the header's total-size field. PutRecord puts the type and size at offsets 0 and 4,
    // and the four bounds and four frame fields fill offsets 8 to 39. The signature then sits at
    // 40 and the version at 44, which puts the byte count at 48 and the record count at 52.
    for (int i = 0; i < 4; ++i) bytes[48 + i] = static_cast<uint8_t>(size >> (8 * i));
    // There are nine records: the header, three SELECTOBJECTs, two CREATEBRUSHINDIRECTs, two
    // RECTANGLEs and the EOF.
    const uint32_t records = 9;
    for (int i = 0; i < 4; ++i) bytes[52 + i] = static_cast<uint8_t>(records >> (8 * i));
    return bytes;
}

// Gives the reference picture as pixels, for the writers that take a TRgbPicture instead of a
// bitmap.
TRgbPicture RedBlue() { return PictureOf(*RedBlueBitmap(200, 100)); }

// Name is both the file name written into the temporary folder and the caption the panel is
// expected to show; Write stores the picture in that format at the given path.
struct TFormatCase {
    const char* Name;
    std::function<void(const String& fileName)> Write;
};

// Lets GoogleTest print a parameter by its name instead of by its bytes.
void PrintTo(const TFormatCase& c, std::ostream* os) { *os << c.Name; }

const TFormatCase Formats[] = {
    {"picture.jpg", [](const String& name) { RedBlueJpeg(200, 100)->SaveToFile(name); }},
    {"picture.bmp", [](const String& name) { RedBlueBitmap(200, 100)->SaveToFile(name); }},
    {"picture.png",
     [](const String& name) {
         TPNGImage png;
         png.Assign(RedBlueBitmap(200, 100).get());
         png.SaveToFile(name);
     }},
    {"picture.emf", [](const String& name) { WriteFileBytes(name, RedBlueMetafile(200, 100)); }},
    {"picture.webp", [](const String& name) { WriteWebp(name, RedBlue(), false); }},
    // Stored a quarter to the left, stood upright by the Orientation tag.
    {"picture.TIF",
     [](const String& name) {
         // Orientation 6 tells the reader to turn the stored picture a quarter to the right. The
         // 100 x 200 stored pixels therefore come back as the upright 200 x 100 the test expects.
         TTiffLayout layout;
         layout.Orientation = 6;
         WriteTiff(name, TurnedLeft(RedBlue()), layout);
     }},
    {"picture.gif", [](const String& name) { WriteGif(name, RedBlue(), true); }},
    {"picture.heic", [](const String& name) { WriteHeif(name, RedBlue(), heif_compression_HEVC); }},
    {"picture.avif", [](const String& name) { WriteHeif(name, RedBlue(), heif_compression_AV1); }},
    {"picture.jxl", [](const String& name) { WriteJxl(name, RedBlue()); }},
    {"picture.nef",
     [](const String& name) {
         // Wraps the JPEG bytes of the turned picture together with its stored size and
         // orientation 6, under a .nef name.
         const TRgbPicture stored = TurnedLeft(RedBlue());
         WriteDng(name, JpegFileBytes(BitmapOf(stored).get()), stored.Width, stored.Height, 6);
     }},
};

// Each test gets its own temporary folder, so the format cases write their files independently.
class LoadFormatTest : public PanelTest, public ::testing::WithParamInterface<TFormatCase> {
protected:
    TempFolder Folder;
};

// 200 x 100 fits the 100 x 90 area as 100 x 45, centred at (10, 33).
TEST_P(LoadFormatTest, ShowsTheFittedPictureInItsColours)
{
    const String name = Folder / GetParam().Name;
    GetParam().Write(name);
    Panel->SetImageFileName(name);
    Panel->LoadGraphic();

    // The reported size is the upright size of the picture, whatever turning the file stored.
    EXPECT_EQ(Panel->ImageWidth(), 200);
    EXPECT_EQ(Panel->ImageHeight(), 100);
    EXPECT_EQ(ImageBounds(), Bounds(10, 33, 100, 45));
    EXPECT_EQ(Panel->label->Caption(), GetParam().Name);
    // After a successful load Repaint is off and the canvas is unlocked again, with its LockCount
    // back at zero.
    EXPECT_FALSE(Panel->Repaint);
    ASSERT_NE(Surface(), nullptr);
    EXPECT_EQ(Surface()->Width(), 100);
    EXPECT_EQ(Surface()->Height(), 45);
    EXPECT_EQ(Surface()->Canvas()->LockCount(), 0);

    const std::unique_ptr<TBitmap> shown = Grab(Panel);
    // The picture covers x 10 to 109 and rows 33 to 77, split at x 60. Columns 20 and 50 fall in
    // the red half and columns 70 and 100 in the blue half, sampled at three rows inside.
    for (int y : {35, 55, 75}) {
        EXPECT_TRUE(Near(shown->PixelColor(20, y), clRed)) << "y " << y;
        EXPECT_TRUE(Near(shown->PixelColor(50, y), clRed)) << "y " << y;
        EXPECT_TRUE(Near(shown->PixelColor(70, y), clBlue)) << "y " << y;
        EXPECT_TRUE(Near(shown->PixelColor(100, y), clBlue)) << "y " << y;
    }
    // Above and below the picture the form shows through.
    EXPECT_EQ(shown->PixelColor(50, 31), clWhite);
    // Rows 31 and 79 each lie two rows outside the picture's rows 33 to 77.
    EXPECT_EQ(shown->PixelColor(50, 79), clWhite);
}

// The file is closed again, so an exclusive open succeeds.
TEST_P(LoadFormatTest, LeavesTheFileClosed)
{
    const String name = Folder / GetParam().Name;
    GetParam().Write(name);
    Panel->SetImageFileName(name);
    Panel->LoadGraphic();
    // A temporary stream opened with fmShareExclusive throws if any other handle to the file is
    // still open.
    EXPECT_NO_THROW(TFileStream(name, fmOpenRead | fmShareExclusive));
}

INSTANTIATE_TEST_SUITE_P(Formats, LoadFormatTest, ::testing::ValuesIn(Formats));

TEST_F(PanelTest, AFileOpenElsewhereWithoutSharingCannotBeLoaded)
{
    TempFolder folder;
    const String name = folder / "busy.bmp";
    RedBlueBitmap(20, 10)->SaveToFile(name);
    Panel->SetImageFileName(name);
    // holder keeps the file open without sharing until the test ends, so the panel's own open
    // fails.
    TFileStream holder(name, fmOpenRead | fmShareExclusive);
    EXPECT_THROW(Panel->LoadGraphic(), EFOpenError);
}

class DamagedFileTest : public PanelTest, public ::testing::WithParamInterface<const char*> {};

// The error reaches the caller; the file is closed again.
TEST_P(DamagedFileTest, RaisesAndClosesTheFile)
{
    // The files come from public test suites under THUMBVIEW_TESTDATA; each one is accepted by
    // CanLoad yet fails to load.
    const String name = String(THUMBVIEW_TESTDATA) + "/" + GetParam();
    Panel->SetImageFileName(name);
    // Requiring CanLoad first ensures the case tests a file the panel takes on, rather than one it
    // turns away.
    ASSERT_TRUE(Panel->CanLoad);
    EXPECT_THROW(Panel->LoadGraphic(), EInvalidGraphic);
    EXPECT_FALSE(Panel->Repaint);
    EXPECT_NO_THROW(TFileStream(name, fmOpenRead | fmShareExclusive));
}

INSTANTIATE_TEST_SUITE_P(TestData, DamagedFileTest,
                         ::testing::Values("jpeg/jd_derive-huffman-codes-overflow.jpg",
                                           "jpeg/gen_testorig_truncated_400bytes.jpg", "jpeg/jd_empty.jpg",
                                           "bmpsuite/b/badbitcount.bmp", "png-libpng/crashers/badcrc.png",
                                           "emf/corrupt/l2s_bad_corrupted_2014-12-02-215338.emf"));

// A JPEG whose header reads, but whose scan asks for a Huffman table that
// does not exist: the error comes only when the picture is decoded for
// drawing, with the canvas locked and Repaint on.
class UndecodableJpegTest : public PanelTest {
protected:
    String Undecodable()
    {
        TMemoryStream stream;
        RedBlueJpeg(200, 100)->SaveToStream(&stream);
        // The stream's own buffer is changed in place before it is saved.
        uint8_t* bytes = stream.Memory();
        const auto size = static_cast<size_t>(stream.Size());
        // Searches for the first start-of-scan marker, FF DA; the loop bound keeps bytes[i + 6]
        // inside the stream.
        for (size_t i = 0; i + 6 < size; ++i)
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
                bytes[i + 6] = 0x33;  // the first component's DC and AC tables
                break;
            }
        const String name = Folder / "undecodable.jpg";
        stream.SaveToFile(name);
        return name;
    }

    TempFolder Folder;
};

// Together with the next test, this shows that Repaint goes back to the value it had before the
// load: off in this test, on in the next.
TEST_F(UndecodableJpegTest, GivesBackTheCanvasLockAndTheRepaintSwitch)
{
    const String name = Undecodable();
    Panel->SetImageFileName(name);
    EXPECT_THROW(Panel->LoadGraphic(), EJPEG);
    // It failed after the picture control was placed and locked.
    EXPECT_EQ(ImageBounds(), Bounds(10, 33, 100, 45));
    ASSERT_NE(Surface(), nullptr);
    EXPECT_EQ(Surface()->Canvas()->LockCount(), 0);
    EXPECT_FALSE(Panel->Repaint);
    EXPECT_NO_THROW(TFileStream(name, fmOpenRead | fmShareExclusive));
}

TEST_F(UndecodableJpegTest, ARepaintSwitchedOnStaysOn)
{
    Panel->Repaint = true;
    Panel->SetImageFileName(Undecodable());
    EXPECT_THROW(Panel->LoadGraphic(), EJPEG);
    EXPECT_TRUE(Panel->Repaint);
}

}  // namespace
