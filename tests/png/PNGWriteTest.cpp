/*
 * Checks how TPNGImage saves. A bitmap of each pixel format is assigned to an image and saved; the
 * test reads back the IHDR fields and the PLTE length, and compares Qt's decoding of the saved
 * bytes with the colours the bitmap shows. Further tests cover padding a short palette with black,
 * keeping the interlace of the last loaded file, an image with no bitmap writing empty output,
 * SaveToFile matching SaveToStream, and a path that cannot be created raising EFCreateError.
 */
#include <gtest/gtest.h>

#include "PngTestSupport.h"
#include "graphics/Palette.h"
#include "png/PNGImage.h"

using namespace PngTestSupport;

namespace {

struct Ihdr {
    uint32_t Width = 0;
    uint32_t Height = 0;
    int Depth = 0;
    int ColorType = 0;
    int Interlace = 0;
};

// Gives an all-zero header and records a failure unless the first chunk is a 13-byte IHDR. Width
// and height are at offsets 0 and 4, depth at 8, colour type at 9 and interlace at 12; bytes 10
// and 11 are not read.
Ihdr HeaderOf(const String& png)
{
    const std::vector<Chunk> chunks = ParseChunks(png);
    Ihdr header;
    if (chunks.empty() || chunks[0].Type != "IHDR" || chunks[0].Data.size() != 13) {
        ADD_FAILURE() << "no IHDR";
        return header;
    }
    const String& d = chunks[0].Data;
    header.Width = BigEndian(d, 0);
    header.Height = BigEndian(d, 4);
    header.Depth = uint8_t(d[8]);
    header.ColorType = uint8_t(d[9]);
    header.Interlace = uint8_t(d[12]);
    return header;
}

String Saved(TPNGImage& image)
{
    TMemoryStream stream;
    image.SaveToStream(&stream);
    return Contents(stream);
}

// sizeof(LOGPALETTE) already holds one PALETTEENTRY, so the buffer has one spare entry. The entry
// count is cut to 16 bits.
HPALETTE PaletteOf(const std::vector<Rgb>& colours)
{
    std::vector<uint8_t> memory(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
    auto* description = reinterpret_cast<LOGPALETTE*>(memory.data());
    description->palVersion = 0x300;
    description->palNumEntries = static_cast<uint16_t>(colours.size());
    PALETTEENTRY* entries = description->palPalEntry;
    for (size_t i = 0; i < colours.size(); ++i)
        entries[i] = PALETTEENTRY{uint8_t(colours[i].R), uint8_t(colours[i].G), uint8_t(colours[i].B), 0};
    return CreatePalette(description);
}

// Entry i is (16i, 255 - 7i, 53i mod 256). For example, entry 1 is (16, 248, 53) and entry 5 is
// (80, 220, 9).
std::vector<Rgb> SixteenColours()
{
    std::vector<Rgb> colours;
    for (int i = 0; i < 16; ++i) colours.push_back({i * 16, 255 - i * 7, (i * 53) % 256});
    return colours;
}

// A bitmap of 13 x 5 pixels (rows with padding) filled with varied bytes.
void FillPattern(TBitmap& bitmap, TPixelFormat format)
{
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(13, 5);
    uint32_t seed = 12345;
    // Only the bytes that hold the 13 pixels are written, so the row padding stays as SetSize left
    // it. At 4 bits a pixel this is (52 + 7) / 8 = 7 bytes, and at 24 bits it is 39.
    const int bytes = (13 * PixelFormatBits(format) + 7) / 8;
    for (int y = 0; y < 5; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
        for (int i = 0; i < bytes; ++i) {
            // A linear congruential step with a fixed seed, so every run fills the same bytes. The
            // byte stored is bits 16 to 23 of the seed.
            seed = seed * 1103515245 + 12345;
            row[i] = static_cast<uint8_t>(seed >> 16);
        }
    }
}

// Row by row from the top, the same order as the reference pixels, so SamePixels can compare them
// index by index.
std::vector<Rgb> ColoursOf(const TBitmap& bitmap)
{
    std::vector<Rgb> colours;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) colours.push_back(ToRgb(bitmap.PixelColor(x, y)));
    return colours;
}

struct TSaveCase {
    const char* Name;
    TPixelFormat Format;
    bool Palette;
    int Depth;
    int ColorType;
    size_t PlteEntries;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TSaveCase& c, std::ostream* os) { *os << c.Name; }

class SaveFormat : public testing::TestWithParam<TSaveCase> {};

// Every bitmap is written as the PNG its format gives, with the colours the
// bitmap shows; rows that are not already that PNG's rows are converted.
TEST_P(SaveFormat, WritesTheColoursTheBitmapShows)
{
    const TSaveCase& c = GetParam();
    TBitmap bitmap;
    FillPattern(bitmap, c.Format);
    // Without this the bitmap keeps whatever table it has by default, which the DefaultTable cases
    // rely on.
    if (c.Palette) bitmap.SetPalette(PaletteOf(SixteenColours()));
    TPNGImage image;
    image.Assign(&bitmap);
    const String png = Saved(image);

    const Ihdr header = HeaderOf(png);
    EXPECT_EQ(header.Width, 13u);
    EXPECT_EQ(header.Height, 5u);
    EXPECT_EQ(header.Depth, c.Depth);
    EXPECT_EQ(header.ColorType, c.ColorType);
    EXPECT_EQ(header.Interlace, 0);
    const std::optional<Chunk> plte = FindChunk(ParseChunks(png), "PLTE");
    // A file without a PLTE counts as 0 entries. A palette on a 24- or 32-bit bitmap is expected
    // to write no PLTE.
    EXPECT_EQ(plte ? plte->Data.size() / 3 : 0, c.PlteEntries);
    EXPECT_TRUE(SamePixels(ReferencePixelsOfData(png), ColoursOf(bitmap), 13));
}

// The name generator returns Name, so each Name must be unique and usable as a gtest name.
INSTANTIATE_TEST_SUITE_P(Bitmaps, SaveFormat,
                         testing::Values(TSaveCase{"OneBitGrey", pf1bit, false, 1, 0, 0},
                                         TSaveCase{"OneBitPalette", pf1bit, true, 1, 3, 2},
                                         TSaveCase{"FourBitDefaultTable", pf4bit, false, 4, 3, 16},
                                         TSaveCase{"FourBitPalette", pf4bit, true, 4, 3, 16},
                                         TSaveCase{"EightBitDefaultTable", pf8bit, false, 8, 3, 256},
                                         TSaveCase{"EightBitPalette", pf8bit, true, 8, 3, 256},
                                         TSaveCase{"FifteenBit", pf15bit, false, 8, 2, 0},
                                         TSaveCase{"SixteenBit", pf16bit, false, 8, 2, 0},
                                         TSaveCase{"TwentyFourBit", pf24bit, false, 8, 2, 0},
                                         TSaveCase{"TwentyFourBitWithPalette", pf24bit, true, 8, 2, 0},
                                         TSaveCase{"ThirtyTwoBit", pf32bit, false, 8, 2, 0},
                                         TSaveCase{"ThirtyTwoBitWithPalette", pf32bit, true, 8, 2, 0},
                                         TSaveCase{"Device", pfDevice, false, 8, 2, 0}),
                         [](const testing::TestParamInfo<TSaveCase>& info) { return String(info.param.Name); });

TEST(SavePng, ATwentyFourBitBitmapIsWrittenAsItsOwnBytes)
{
    TBitmap bitmap;
    FillPattern(bitmap, pf24bit);
    TPNGImage image;
    image.Assign(&bitmap);
    const String png = Saved(image);
    // BitmapPixels reads the raw blue-green-red bytes of each row, so this checks that the stored
    // bytes come through unchanged, not just the colours PixelColor reports.
    EXPECT_TRUE(SamePixels(ReferencePixelsOfData(png), BitmapPixels(bitmap), 13));
}

TEST(SavePng, AShortPaletteFillsTheRestOfThePlteWithBlack)
{
    TBitmap bitmap;
    FillPattern(bitmap, pf8bit);
    bitmap.SetPalette(PaletteOf(SixteenColours()));
    TPNGImage image;
    image.Assign(&bitmap);
    const std::optional<Chunk> plte = FindChunk(ParseChunks(Saved(image)), "PLTE");
    ASSERT_TRUE(plte);
    // 256 entries of 3 bytes: the 16 given colours followed by 240 black ones.
    ASSERT_EQ(plte->Data.size(), 768u);
    const std::vector<Rgb> colours = SixteenColours();
    for (size_t i = 0; i < 256; ++i) {
        const Rgb entry{uint8_t(plte->Data[3 * i]), uint8_t(plte->Data[3 * i + 1]), uint8_t(plte->Data[3 * i + 2])};
        EXPECT_EQ(entry, (i < colours.size() ? colours[i] : Rgb{0, 0, 0})) << "entry " << i;
    }
}

TEST(SavePng, KeepsTheInterlaceOfTheLastFileRead)
{
    const struct {
        const char* File;
        int Interlace;
    } cases[] = {{"pngsuite/basi0g08.png", 1}, {"pngsuite/basn0g08.png", 0}, {"pngsuite/basi3p08.png", 1}};
    // Each file is 32 pixels wide, which is the width given to SamePixels.
    for (const auto& c : cases) {
        TPNGImage image;
        image.LoadFromFile(TestData(c.File));
        const String png = Saved(image);
        EXPECT_EQ(HeaderOf(png).Interlace, c.Interlace) << c.File;
        EXPECT_TRUE(SamePixels(ReferencePixelsOfData(png), ReferencePixels(TestData(c.File)), 32)) << c.File;
    }
}

TEST(SavePng, AnImageWithoutBitmapWritesNothing)
{
    TPNGImage image;
    TMemoryStream stream;
    image.SaveToStream(&stream);
    EXPECT_EQ(stream.Size(), 0);

    // Saving an image with no bitmap to a file truncates an existing file and creates a missing
    // one, both left empty.
    TempFolder folder;
    WriteFileBytes(folder / "old.png", "earlier contents");
    image.SaveToFile(folder / "old.png");
    image.SaveToFile(folder / "new.png");
    EXPECT_EQ(ReadFileBytes(folder / "old.png"), "");
    std::ifstream created(folder / "new.png");
    EXPECT_TRUE(created.good());
    EXPECT_EQ(ReadFileBytes(folder / "new.png"), "");
}

TEST(SavePng, SaveToFileWritesWhatSaveToStreamWrites)
{
    TPNGImage image;
    image.LoadFromFile(TestData("pngsuite/basn3p04.png"));
    TempFolder folder;
    image.SaveToFile(folder / "out.png");
    EXPECT_EQ(ReadFileBytes(folder / "out.png"), Saved(image));
}

TEST(SavePng, AnUncreatableFileRaisesEFCreateError)
{
    TPNGImage image;
    image.LoadFromFile(TestData("pngsuite/basn0g08.png"));
    TempFolder folder;
    // The subfolder "missing" is never created, so the file cannot be opened for writing.
    EXPECT_THROW(image.SaveToFile(folder / "missing/out.png"), EFCreateError);
}

}  // namespace
