/*
 * Tests TBitmap across its pixel formats: row layout, where a fill colour lands in the bits, the
 * BMP round trip through a memory stream, size and format limits, palettes and the OnChange event.
 * The parameterised cases pair each format with its bits per pixel. MakeBitmap builds each bitmap
 * at a given format and size, with an optional colour. Raw bytes are read and written through
 * ScanLine, and colours are read through PixelColor.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Limits.h"

namespace {

struct TFormatCase {
    TPixelFormat Format;
    int Bits;
};

class BitmapFormat : public ::testing::TestWithParam<TFormatCase> {};

// Rows are 4-byte aligned and follow each other top row first.
TEST_P(BitmapFormat, RowsAreAlignedTopRowFirst)
{
    const TFormatCase c = GetParam();
    EXPECT_EQ(PixelFormatBits(c.Format), c.Bits);
    TBitmap bitmap;
    MakeBitmap(bitmap, c.Format, 13, 3);
    EXPECT_EQ(bitmap.PixelFormat(), c.Format);
    const auto* first = static_cast<const uint8_t*>(bitmap.ScanLine(0));
    const auto* second = static_cast<const uint8_t*>(bitmap.ScanLine(1));
    const auto* third = static_cast<const uint8_t*>(bitmap.ScanLine(2));
    // Each row is padded to whole 32-bit words: 13 pixels at 4 bits are 52 bits, and (52 + 31) /
    // 32 * 4 = 8 bytes; at 24 bits the row is (312 + 31) / 32 * 4 = 40 bytes.
    const ptrdiff_t stride = (13 * c.Bits + 31) / 32 * 4;
    EXPECT_EQ(second - first, stride);
    EXPECT_EQ(third - second, stride);
    // Row indexes outside 0 to Height - 1 throw instead of pointing outside the pixels.
    EXPECT_THROW(bitmap.ScanLine(3), EInvalidGraphic);
    EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphic);
}

// A bitmap filled with a colour holds the bits the format gives that colour.
TEST_P(BitmapFormat, PixelBitsFollowTheFormat)
{
    const TFormatCase c = GetParam();
    TBitmap bitmap;
    // The palette formats get white, which each default table holds. The other formats get red 255
    // and blue 8, so the order and position of the channels show in the bytes.
    MakeBitmap(bitmap, c.Format, 2, 1, c.Bits <= 8 ? clWhite : RGB(255, 0, 8));
    const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(0));
    switch (c.Format) {
    case pf1bit: EXPECT_EQ(row[0] & 0xC0, 0xC0); break;  // white is index 1
    case pf4bit: EXPECT_EQ(row[0], 0xFF); break;         // white is index 15
    case pf8bit: EXPECT_EQ(row[0], 0xFF); break;         // the grey ramp's white
    // Red 255 keeps 5 bits, 31, which shifted to bit 10 gives 0x7C00; blue 8 keeps 8 >> 3 = 1, so
    // the little-endian word is 0x7C01.
    case pf15bit: EXPECT_EQ(row[0] | row[1] << 8, 0x7C01); break;
    // In 5-6-5, red shifts to bit 11 for 0xF800, and blue adds the same 1.
    case pf16bit: EXPECT_EQ(row[0] | row[1] << 8, 0xF801); break;
    // Each pixel's bytes run blue, green, red; at 32 bits a fourth byte of 0 follows.
    case pf24bit: EXPECT_EQ(std::memcmp(row, "\x08\x00\xFF\x08\x00\xFF", 6), 0); break;
    default: EXPECT_EQ(std::memcmp(row, "\x08\x00\xFF\x00\x08\x00\xFF\x00", 8), 0); break;
    }
}

// What SaveToStream writes, LoadFromStream reads back pixel for pixel.
TEST_P(BitmapFormat, BmpRoundTripKeepsFormatAndPixels)
{
    const TFormatCase c = GetParam();
    TBitmap bitmap;
    MakeBitmap(bitmap, c.Format, 7, 3);
    for (int y = 0; y < 3; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
        // Only the bytes that hold pixels are filled and compared, leaving the row padding out: 7
        // pixels at 4 bits need (28 + 7) / 8 = 4 bytes.
        const int bytes = (7 * c.Bits + 7) / 8;
        // The value changes with every byte and every row, so a swapped or shifted row shows up.
        for (int i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(31 * y + 7 * i + 1);
        if (c.Bits == 16)
            for (int i = 1; i < bytes; i += 2) row[i] &= 0x7F;  // 5-5-5 words leave the top bit 0
    }
    TMemoryStream stream;
    bitmap.SaveToStream(&stream);
    stream.SetPosition(0);
    TBitmap loaded;
    loaded.LoadFromStream(&stream);
    // The reader must stop just after the bitmap's bytes.
    EXPECT_EQ(stream.Position(), stream.Size());
    ASSERT_EQ(loaded.Width(), 7);
    ASSERT_EQ(loaded.Height(), 3);
    // A device-dependent bitmap goes out as 32 bits and comes back as pf32bit.
    EXPECT_EQ(loaded.PixelFormat(), c.Format == pfDevice ? pf32bit : c.Format);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(std::memcmp(loaded.ScanLine(y), bitmap.ScanLine(y), (7 * c.Bits + 7) / 8), 0) << "row " << y;
        for (int x = 0; x < 7; ++x) EXPECT_EQ(loaded.PixelColor(x, y), bitmap.PixelColor(x, y));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, BitmapFormat,
                         ::testing::Values(TFormatCase{pf1bit, 1}, TFormatCase{pf4bit, 4}, TFormatCase{pf8bit, 8},
                                           TFormatCase{pf15bit, 16}, TFormatCase{pf16bit, 16}, TFormatCase{pf24bit, 24},
                                           TFormatCase{pf32bit, 32}, TFormatCase{pfDevice, 32}));

TEST(Bitmap, StartsEmptyAndDeviceDependent)
{
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.PixelFormat(), pfDevice);
    EXPECT_EQ(bitmap.Palette(), nullptr);
    bitmap.SetWidth(5);
    EXPECT_TRUE(bitmap.Empty()) << "a height of 0 is still empty";
    // An empty bitmap has no rows to hand out.
    EXPECT_THROW(bitmap.ScanLine(0), EInvalidGraphic);
}

TEST(Bitmap, RefusesTheCustomFormat)
{
    TBitmap bitmap;
    MakeBitmap(bitmap, pf24bit, 2, 2);
    EXPECT_THROW(bitmap.SetPixelFormat(pfCustom), EInvalidGraphic);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
}

TEST(Bitmap, RefusesSizesBeyondTheLimitsAndKeepsItsPicture)
{
    TBitmap bitmap;
    MakeBitmap(bitmap, pf32bit, 3, 2, clRed);
    // A width of 65536 is over the limit, and -1 is refused as well; after each refusal the 3x2
    // red picture must still be there.
    EXPECT_THROW(bitmap.SetWidth(65536), EInvalidGraphic);
    EXPECT_THROW(bitmap.SetSize(20000, 20000), EInvalidGraphic);  // 1.6 GB at 32 bits
    EXPECT_THROW(bitmap.SetWidth(-1), EInvalidGraphic);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.PixelColor(2, 1), clRed);
}

TEST(Bitmap, ReusesItsMemoryWhenTheNewSizeFits)
{
    TBitmap bitmap;
    MakeBitmap(bitmap, pf24bit, 40, 30);
    // Shrinking a 40x30 24-bit picture to 30x20 needs 92-byte rows for 20 rows, 1840 of the 3600
    // bytes held. Widening back to 40 needs 2400 bytes, so both steps keep the first row at the
    // same address.
    const void* memory = bitmap.ScanLine(0);
    bitmap.SetSize(30, 20);
    EXPECT_EQ(bitmap.ScanLine(0), memory);
    bitmap.SetWidth(40);
    EXPECT_EQ(bitmap.ScanLine(0), memory);
}

TEST(Bitmap, ChangingTheFormatConvertsThePixels)
{
    TBitmap bitmap;
    MakeBitmap(bitmap, pf24bit, 3, 1, clRed);
    // Converting to 4 bits turns each pixel into a palette index; the first byte holds pixels 0
    // and 1, one in each nibble.
    bitmap.SetPixelFormat(pf4bit);
    EXPECT_EQ(static_cast<const uint8_t*>(bitmap.ScanLine(0))[0], 0x99);  // VGA red is index 9
    EXPECT_EQ(bitmap.PixelColor(2, 0), clRed);
    // Red must come through both conversions unchanged.
    bitmap.SetPixelFormat(pf16bit);
    EXPECT_EQ(bitmap.PixelColor(1, 0), clRed);
}

TEST(Bitmap, MonochromeMeansOneBitBlackAndWhite)
{
    TBitmap bitmap;
    MakeBitmap(bitmap, pf24bit, 2, 1, RGB(200, 200, 200));
    // Turning monochrome on converts to one bit, and the light grey of 200 lands on white.
    bitmap.SetMonochrome(true);
    EXPECT_EQ(bitmap.PixelFormat(), pf1bit);
    EXPECT_TRUE(bitmap.Monochrome());
    EXPECT_EQ(bitmap.PixelColor(0, 0), clWhite);
    static_cast<uint8_t*>(bitmap.ScanLine(0))[0] = 0x40;  // 0 then 1
    EXPECT_EQ(bitmap.PixelColor(0, 0), clBlack);
    EXPECT_EQ(bitmap.PixelColor(1, 0), clWhite);
    bitmap.SetMonochrome(false);
    // Turning it off goes to the device format and keeps the colours.
    EXPECT_EQ(bitmap.PixelFormat(), pfDevice);
    EXPECT_EQ(bitmap.PixelColor(1, 0), clWhite);
}

// Builds a GDI palette from the colours in order, in a buffer sized for the LOGPALETTE header plus
// one entry per colour. CreatePalette reads the entries while it makes the handle, so the buffer
// can go when the function returns.
HPALETTE MakePalette(std::initializer_list<TColor> colors)
{
    std::vector<uint8_t> memory(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * colors.size());
    auto* logPalette = reinterpret_cast<LOGPALETTE*>(memory.data());
    logPalette->palVersion = 0x300;
    logPalette->palNumEntries = static_cast<uint16_t>(colors.size());
    int i = 0;
    for (TColor c : colors) logPalette->palPalEntry[i++] = PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0};
    return CreatePalette(logPalette);
}

TEST(BitmapPalette, GivesTheIndexesTheirColoursAndBlackPastItsEnd)
{
    TBitmap bitmap;
    MakeBitmap(bitmap, pf8bit, 3, 1);
    // The palette has two entries, so index 2 in the third pixel is past its end.
    bitmap.SetPalette(MakePalette({clRed, clLime}));
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(0));
    row[0] = 0;
    row[1] = 1;
    row[2] = 2;
    EXPECT_EQ(bitmap.PixelColor(0, 0), clRed);
    EXPECT_EQ(bitmap.PixelColor(1, 0), clLime);
    EXPECT_EQ(bitmap.PixelColor(2, 0), clBlack);
}

TEST(BitmapPalette, AssignCopiesSizeFormatPixelsAndPalette)
{
    TBitmap source;
    MakeBitmap(source, pf4bit, 5, 2);
    source.SetPalette(MakePalette({clBlue, clYellow}));
    // Pixel 4 of row 1 sits in the high nibble of byte 2, and 0x10 gives it index 1, yellow.
    static_cast<uint8_t*>(source.ScanLine(1))[2] = 0x10;
    TBitmap copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.Width(), 5);
    EXPECT_EQ(copy.Height(), 2);
    EXPECT_EQ(copy.PixelFormat(), pf4bit);
    ASSERT_NE(copy.Palette(), nullptr);
    EXPECT_NE(copy.Palette(), source.Palette()) << "a copy, not the same handle";
    EXPECT_EQ(copy.PixelColor(4, 1), clYellow);
    EXPECT_NE(copy.ScanLine(0), source.ScanLine(0));
    source.SetPalette(nullptr);  // frees the source's palette
    EXPECT_EQ(copy.PixelColor(4, 1), clYellow);
    // Called with no buffer, GetPaletteEntries returns the entry count, so the copy still holds
    // its own two entries.
    EXPECT_EQ(GetPaletteEntries(copy.Palette(), 0, 0, nullptr), 2u);

    // Assigning nothing empties the copy.
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
}

TEST(BitmapPalette, DefaultTables)
{
    struct TCase {
        TPixelFormat Format;
        uint8_t Index;
        TColor Color;
    };
    // The 8-bit default table is a grey ramp, so index 77 is RGB(77, 77, 77).
    for (const TCase& c : {TCase{pf1bit, 0, clBlack}, TCase{pf1bit, 1, clWhite}, TCase{pf4bit, 1, clMaroon},
                           TCase{pf4bit, 7, clSilver}, TCase{pf4bit, 8, clGray}, TCase{pf4bit, 14, clAqua},
                           TCase{pf8bit, 0, clBlack}, TCase{pf8bit, 77, RGB(77, 77, 77)}}) {
        TBitmap bitmap;
        MakeBitmap(bitmap, c.Format, 1, 1);
        auto* row = static_cast<uint8_t*>(bitmap.ScanLine(0));
        // The index goes into the first pixel's bits: the top bit at 1 bit, the high nibble at 4
        // bits and the whole byte at 8 bits.
        row[0] = c.Format == pf1bit   ? static_cast<uint8_t>(c.Index << 7)
                 : c.Format == pf4bit ? static_cast<uint8_t>(c.Index << 4)
                                      : c.Index;
        EXPECT_EQ(bitmap.PixelColor(0, 0), c.Color) << "format " << c.Format << ", index " << int(c.Index);
    }
}

TEST(BitmapChange, RaisesOnChangeForEveryChange)
{
    TBitmap bitmap;
    int changes = 0;
    // The handler checks that the sender is the bitmap itself, and counts each call.
    bitmap.SetOnChange([&](TObject* sender) {
        EXPECT_EQ(sender, &bitmap);
        ++changes;
    });
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(4, 4);
    bitmap.Canvas()->FillRect(Rect(0, 0, 2, 2));
    // Setting the format, setting the size and filling on the canvas each raise OnChange once.
    EXPECT_EQ(changes, 3);
    bitmap.SetSize(4, 4);
    EXPECT_EQ(changes, 3) << "the same size is no change";
}

}  // namespace
