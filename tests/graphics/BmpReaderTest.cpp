/*
 * Feeds hand-made, truncated and damaged BMP bytes to TBitmap::LoadFromStream. SmallBmp and
 * FileBytes give the bytes to start from, and Put32 overwrites header fields in them. Load first
 * gives the bitmap a 2 x 2 red picture, so that after a refusal it can check the picture is
 * unchanged. Load catches only EInvalidGraphic, so any other exception fails the test.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "tests/support/FileBytes.h"

// Hand-made and damaged BMP bytes beside the public suite: every one either
// loads or is refused with EInvalidGraphic, and the sanitizers watch the rest.

namespace {

String Bytes(TMemoryStream& stream)
{
    // Copies the stream's whole contents, from its start, into a String.
    return String(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// A small 8-bit BMP as SaveToStream writes it.
String SmallBmp()
{
    TBitmap bitmap;
    MakeBitmap(bitmap, pf8bit, 5, 3, RGB(60, 60, 60));
    TMemoryStream stream;
    bitmap.SaveToStream(&stream);
    return Bytes(stream);
}

String FileBytes(const String& path) { return ReadFileBytes(String(THUMBVIEW_TESTDATA) + "/" + path); }

// Loads the bytes into a bitmap that held a 2 x 2 red picture: true when they
// loaded, false when they were refused - and then the picture is unchanged.
bool Load(const String& bytes, TBitmap& bitmap)
{
    MakeBitmap(bitmap, pf24bit, 2, 2, clRed);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    try {
        bitmap.LoadFromStream(&stream);
        return true;
    } catch (const EInvalidGraphic& e) {
        EXPECT_FALSE(e.Message().empty());
        EXPECT_EQ(bitmap.Width(), 2);
        EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
        EXPECT_EQ(bitmap.PixelColor(1, 1), clRed);
        return false;
    }
}

void Put32(String& bytes, size_t at, uint32_t value)
{
    // Writes the low byte first, which is how BMP headers store their fields.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

TEST(BmpReader, EveryTruncationLoadsOrIsRefused)
{
    for (const String& whole :
         {SmallBmp(), FileBytes("bmpsuite/g/pal4rle.bmp"), FileBytes("bmpsuite/g/rgb16-565.bmp")}) {
        // Tries every prefix, from one byte up to one byte short of the whole file.
        for (size_t length = 1; length < whole.size(); ++length) {
            TBitmap bitmap;
            const bool loaded = Load(whole.substr(0, length), bitmap);
            // Uncompressed rows must all be there; RLE data may stop early.
            if (length < 54) {
                // 54 bytes are the 14-byte file header plus the 40-byte info header, so anything
                // shorter must be refused.
                EXPECT_FALSE(loaded) << "a header of " << length << " bytes";
            }
        }
    }
}

TEST(BmpReader, DamagedHeaderBytesLoadOrAreRefused)
{
    const String whole = FileBytes("bmpsuite/g/rgb32bf.bmp");
    // Sets each of the first 70 bytes to four values in turn, 280 loads in all; only a load or an
    // EInvalidGraphic may come of each.
    for (size_t at = 0; at < 70; ++at) {
        for (int value : {0x00, 0x7F, 0x80, 0xFF}) {
            String damaged = whole;
            damaged[at] = static_cast<char>(value);
            TBitmap bitmap;
            Load(damaged, bitmap);
        }
    }
}

TEST(BmpReader, RefusesHeadersThatDoNotAddUp)
{
    const String good = SmallBmp();
    struct TCase {
        const char* What;
        size_t At;
        uint32_t Value;
    };
    for (const TCase& c :
         {TCase{"data offset inside the header", 10, 20}, TCase{"data offset past the end", 10, 100000},
          TCase{"width beyond the limit", 18, 70000}, TCase{"a zero height", 22, 0},
          TCase{"rows the file does not hold", 22, 4000}, TCase{"16000 x 16000 without the data", 18, 16000},
          TCase{"unknown compression", 30, 9}, TCase{"RLE8 on 24 bits", 28, 24 | (1u << 16)}}) {
        String bytes = good;
        // At offset 28, Put32 writes bytes 28 to 31: bit count 24 goes in bytes 28 and 29, and 1
        // goes into the low half of the compression field, which makes it RLE8.
        Put32(bytes, c.At, c.Value);
        // The 16000 case sets the height too, so at 8 bits the header claims 256,000,000 bytes
        // that the 5 x 3 file does not hold.
        if (c.At == 18 && c.Value == 16000) Put32(bytes, 22, 16000);
        TBitmap bitmap;
        EXPECT_FALSE(Load(bytes, bitmap)) << c.What;
    }
}

TEST(BmpReader, RefusesMasksWithGaps)
{
    String bytes = FileBytes("bmpsuite/g/rgb16-565.bmp");
    // 0xF00F sets bits 0 to 3 and 12 to 15, with a gap between them.
    Put32(bytes, 54, 0xF00F);  // red mask with a hole
    TBitmap bitmap;
    EXPECT_FALSE(Load(bytes, bitmap));
}

TEST(BmpReader, AnEmptyStreamGivesAnEmptyBitmap)
{
    TBitmap bitmap;
    // An empty stream counts as a load, not a refusal, and it replaces the red picture with
    // nothing.
    EXPECT_TRUE(Load(String(), bitmap));
    EXPECT_TRUE(bitmap.Empty());
}

TEST(BmpReader, ReadsFromTheStreamPositionAndStopsAfterTheBitmap)
{
    const String bmp = SmallBmp();
    TMemoryStream stream;
    stream.WriteBuffer("prefix", 6);
    stream.WriteBuffer(bmp.data(), static_cast<int64_t>(bmp.size()));
    stream.WriteBuffer("suffix", 6);
    // Reading starts after the six prefix bytes, and after the load the position must sit where
    // the suffix begins.
    stream.SetPosition(6);
    TBitmap bitmap;
    bitmap.LoadFromStream(&stream);
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.PixelColor(4, 2), RGB(60, 60, 60));
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(6 + bmp.size()));
}

TEST(BmpReader, LoadedFormats)
{
    struct TCase {
        const char* Path;
        TPixelFormat Format;
        bool Palette;
    };
    // rgb16.bmp loads as 15 bits and rgb16-565.bmp as 16 bits. rgb16-231.bmp, which has neither
    // layout, comes in as 24 bits, and rgb24pal.bmp comes in as 24 bits with no palette.
    for (const TCase& c : {TCase{"g/pal1.bmp", pf1bit, true}, TCase{"q/pal2.bmp", pf4bit, true},
                           TCase{"g/pal4rle.bmp", pf4bit, true}, TCase{"g/pal8os2.bmp", pf8bit, true},
                           TCase{"g/rgb16.bmp", pf15bit, false}, TCase{"g/rgb16-565.bmp", pf16bit, false},
                           TCase{"q/rgb16-231.bmp", pf24bit, false}, TCase{"g/rgb24pal.bmp", pf24bit, false},
                           TCase{"g/rgb32.bmp", pf32bit, false}, TCase{"g/rgb32bf.bmp", pf32bit, false}}) {
        TBitmap bitmap;
        // ASSERT stops the test at the first file that does not load.
        ASSERT_TRUE(Load(FileBytes(String("bmpsuite/") + c.Path), bitmap)) << c.Path;
        EXPECT_EQ(bitmap.PixelFormat(), c.Format) << c.Path;
        EXPECT_EQ(bitmap.Palette() != nullptr, c.Palette) << c.Path;
    }
}

}  // namespace
