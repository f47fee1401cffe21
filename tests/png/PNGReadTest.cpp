/*
 * Reads the PNG test suites through TPNGImage: pixels are checked against reference decodes,
 * palettes against PLTE, and saved copies and interlaced twins against the first load.
 * ExpectedFormat restates the class's format table, so it decides which cases must load and which
 * must be refused; the two format-table tests check the class's own table in both directions.
 * Damaged input follows: every truncation, bad CRCs, a wrong signature, oversized sides and
 * streams that fail. Last come two layouts built by hand, 16-bit grey and trailing bytes after
 * IEND.
 */
#include <memory>

#include <gtest/gtest.h>

#include "PngTestSupport.h"
#include "base/Exceptions.h"
#include "graphics/Graphic.h"
#include "png/PNGImage.h"

using namespace PngTestSupport;

namespace {

// What the class reads each PNG layout into, as its format table gives it;
// pfCustom for the layouts it refuses.
TPixelFormat ExpectedFormat(int depth, int colorType)
{
    // Colour type 0 is grey and 4 is grey with alpha; both share the depth rules, except that
    // depths 1 and 4 are read only for plain grey.
    switch (colorType) {
    case 0:
    case 4:
        if (depth == 1 && colorType == 0) return pf1bit;
        if (depth == 4 && colorType == 0) return pf4bit;
        if (depth == 8) return pf8bit;
        // 16-bit grey and grey with alpha go to pf32bit, which keeps the high byte in each
        // channel, as the SixteenBitGrey test below shows.
        if (depth == 16) return pf32bit;
        // For example depth 2, colour type 0 matches no branch and is refused.
        return pfCustom;
    case 2:
    // RGB (2) and RGBA (6) are read only at 8 bits a sample.
    case 6: return depth == 8 ? pf24bit : pfCustom;
    // Palette images are read at 4 and 8 bits; 1 and 2 bits are refused.
    case 3: return depth == 4 ? pf4bit : depth == 8 ? pf8bit : pfCustom;
    default: return pfCustom;
    }
}

struct FormatRow {
    int Depth;
    int ColorType;
    TPixelFormat Format;
    bool Grey;
};

TEST(PngFormatTable, GivesEachPngLayoutItsPixelFormat)
{
    // The grey flag is true only for colour type 0; grey with alpha (4) is reported as not grey.
    const FormatRow rows[] = {
        {1, 0, pf1bit, true},    {2, 0, pfCustom, true}, {4, 0, pf4bit, true},     {8, 0, pf8bit, true},
        {16, 0, pf32bit, true},  {8, 2, pf24bit, false}, {16, 2, pfCustom, false}, {1, 3, pfCustom, false},
        {2, 3, pfCustom, false}, {4, 3, pf4bit, false},  {8, 3, pf8bit, false},    {8, 4, pf8bit, false},
        {16, 4, pf32bit, false}, {8, 6, pf24bit, false}, {16, 6, pfCustom, false},
    };
    for (const FormatRow& row : rows) {
        TPixelFormat format = pf1bit;
        bool grey = false;
        TPNGImage::GetPixelFormat(format, grey, row.Depth, row.ColorType);
        EXPECT_EQ(format, row.Format) << "depth " << row.Depth << ", colour type " << row.ColorType;
        EXPECT_EQ(grey, row.Grey) << "depth " << row.Depth << ", colour type " << row.ColorType;
    }
}

struct DepthRow {
    TPixelFormat Format;
    bool Monochrome;
    int Depth;
    int ColorType;
};

TEST(PngFormatTable, GivesEachPixelFormatItsPngLayout)
{
    // Monochrome picks grey layouts for 1, 4, 8 and 32 bits, palette layouts for 4 and 8 bits
    // otherwise; pf15bit, pf16bit, pf24bit, colour pf32bit, pfDevice and pfCustom all give 8-bit
    // RGB.
    const DepthRow rows[] = {
        {pf1bit, false, 1, 0},  {pf1bit, true, 1, 0},   {pf4bit, false, 4, 3},   {pf4bit, true, 4, 0},
        {pf8bit, false, 8, 3},  {pf8bit, true, 8, 0},   {pf15bit, false, 8, 2},  {pf15bit, true, 8, 2},
        {pf16bit, false, 8, 2}, {pf16bit, true, 8, 2},  {pf24bit, false, 8, 2},  {pf24bit, true, 8, 2},
        {pf32bit, false, 8, 2}, {pf32bit, true, 16, 0}, {pfDevice, false, 8, 2}, {pfCustom, true, 8, 2},
    };
    for (const DepthRow& row : rows) {
        // -5 is no valid depth or colour type, so a call that leaves an out-parameter untouched
        // fails.
        int depth = -5;
        int colorType = -5;
        TPNGImage::GetDepthColorType(row.Format, row.Monochrome, depth, colorType);
        EXPECT_EQ(depth, row.Depth) << "format " << row.Format << ", monochrome " << row.Monochrome;
        EXPECT_EQ(colorType, row.ColorType) << "format " << row.Format << ", monochrome " << row.Monochrome;
    }
}

// ------------------------------------------------------------ the test suites

bool Readable(const TPngCase& c) { return c.Expect != "refuse" && ExpectedFormat(c.Depth, c.ColorType) != pfCustom; }

// The cases the class reads, of one colour type or of any (-1).
std::vector<TPngCase> ReadableCases(int colorType = -1)
{
    std::vector<TPngCase> cases;
    // Keeps only cases that are readable and, unless -1 is asked for, of the given colour type.
    for (const TPngCase& c : PngCases())
        if (Readable(c) && (colorType == -1 || c.ColorType == colorType)) cases.push_back(c);
    return cases;
}

class PngSuiteFile : public testing::TestWithParam<TPngCase> {
protected:
    // Turns the case's relative path into a path under the test data.
    String Path() const { return TestData(GetParam().Path); }
};

using ReadablePngFile = PngSuiteFile;
using PalettePngFile = PngSuiteFile;

TEST_P(PngSuiteFile, LoadsTheStoredColoursOrIsRefused)
{
    const TPngCase& c = GetParam();
    TPNGImage image;
    // Files the table marks "refuse" must raise EInvalidGraphic, whatever their layout.
    if (c.Expect == "refuse") {
        EXPECT_THROW(image.LoadFromFile(Path()), EInvalidGraphic);
        return;
    }
    const TPixelFormat format = ExpectedFormat(c.Depth, c.ColorType);
    // Layouts the class's table lacks are refused as well.
    if (format == pfCustom) {
        EXPECT_THROW(image.LoadFromFile(Path()), EInvalidGraphic);
        // Refused from the header: no bitmap is made.
        EXPECT_EQ(image.GetBitmap(), nullptr);
        return;
    }
    image.LoadFromFile(Path());
    TBitmap* bitmap = image.GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->PixelFormat(), format);
    ASSERT_EQ(bitmap->Width(), c.Width);
    ASSERT_EQ(bitmap->Height(), c.Height);
    // A copy, since the next call takes it by reference.
    std::vector<Rgb> expected = ReferencePixels(c);
    ExpectBlackForIndexesPastThePalette(*bitmap, expected);
    EXPECT_TRUE(SamePixels(BitmapPixels(*bitmap), expected, c.Width));
}

TEST_P(PalettePngFile, KeepsThePaletteEntryForEntry)
{
    // PLTE holds 3 bytes per entry, red, green, blue, so the bitmap's palette must have size / 3
    // entries.
    const std::vector<Chunk> chunks = ParseChunks(ReadFileBytes(Path()));
    const std::optional<Chunk> plte = FindChunk(chunks, "PLTE");
    ASSERT_TRUE(plte);
    TPNGImage image;
    image.LoadFromFile(Path());
    // With a null buffer GetPaletteEntries gives the number of entries instead of copying any.
    const unsigned count = GetPaletteEntries(image.GetBitmap()->Palette(), 0, 0, nullptr);
    ASSERT_EQ(count, plte->Data.size() / 3);
    std::vector<PALETTEENTRY> entries(count);
    GetPaletteEntries(image.GetBitmap()->Palette(), 0, count, entries.data());
    for (unsigned i = 0; i < count; ++i) {
        const Rgb expected{uint8_t(plte->Data[3 * i]), uint8_t(plte->Data[3 * i + 1]), uint8_t(plte->Data[3 * i + 2])};
        EXPECT_EQ((Rgb{entries[i].peRed, entries[i].peGreen, entries[i].peBlue}), expected) << "entry " << i;
    }
}

TEST_P(ReadablePngFile, SavesAPngThatLoadsToTheSamePixels)
{
    TPNGImage image;
    image.LoadFromFile(Path());
    TMemoryStream saved;
    image.SaveToStream(&saved);
    // SaveToStream leaves the position at the end; the stream is rewound before loading again.
    saved.SetPosition(0);
    TPNGImage again;
    again.LoadFromStream(&saved);
    EXPECT_TRUE(SamePixels(BitmapPixels(*again.GetBitmap()), BitmapPixels(*image.GetBitmap()), image.Width()));
}

// Every case; then only the readable ones, saved and loaded again; then only the readable palette
// ones (colour type 3).
INSTANTIATE_TEST_SUITE_P(TestData, PngSuiteFile, testing::ValuesIn(PngCases()), TNameByPath());
INSTANTIATE_TEST_SUITE_P(TestData, ReadablePngFile, testing::ValuesIn(ReadableCases()), TNameByPath());
INSTANTIATE_TEST_SUITE_P(TestData, PalettePngFile, testing::ValuesIn(ReadableCases(3)), TNameByPath());

// The table lists both suites whole, files the class reads and files it
// refuses, and each file is there: a missing or emptied data folder fails
// here instead of leaving the cases above with nothing to run.
TEST(PngSuite, TableListsEveryFile)
{
    const std::vector<TPngCase> cases = PngCases();
    int suite = 0, libpng = 0, readable = 0;
    std::vector<String> missing;
    for (const TPngCase& c : cases) {
        // rfind with position 0 tests only whether the path starts with the prefix.
        suite += c.Path.rfind("pngsuite/", 0) == 0;
        libpng += c.Path.rfind("png-libpng/", 0) == 0;
        readable += Readable(c);
        // An empty read counts as a missing or emptied file.
        if (ReadFileBytes(TestData(c.Path)).empty()) missing.push_back(c.Path);
    }
    EXPECT_GE(suite, 175);
    EXPECT_GE(libpng, 32);
    EXPECT_GT(readable, 0);
    EXPECT_LT(readable, int(cases.size()));
    EXPECT_GT(ReadableCases(3).size(), 0u);
    // The streamed message, with missing.front(), is built only when the check fails, when missing
    // is not empty.
    EXPECT_TRUE(missing.empty()) << missing.size() << " files missing or empty, the first " << missing.front();
}

TEST(PngSuite, InterlacedFilesLoadAsTheirNonInterlacedTwins)
{
    int twins = 0;
    for (const TPngCase& c : ReadableCases()) {
        // The file name after the last slash.
        const String name = c.Path.substr(c.Path.rfind('/') + 1);
        if (c.Interlace != 1 || c.Path.find("pngsuite/") != 0) continue;
        // ttpicbb: the fourth letter tells interlaced (i) from not (n).
        String twinName = name;
        // For example basi2c08.png becomes basn2c08.png.
        twinName[3] = 'n';
        const String twin = TestData("pngsuite/" + twinName);
        // An interlaced file with no twin is skipped.
        if (ReadFileBytes(twin).empty()) continue;
        TPNGImage interlaced;
        TPNGImage plain;
        interlaced.LoadFromFile(TestData(c.Path));
        plain.LoadFromFile(twin);
        EXPECT_TRUE(SamePixels(BitmapPixels(*interlaced.GetBitmap()), BitmapPixels(*plain.GetBitmap()), plain.Width()))
            << c.Path;
        ++twins;
    }
    // At least 19 pairs must have been compared, or the loop found too few files to mean anything.
    EXPECT_GE(twins, 19);
}

// Loading one file after another into the same image, refused ones among
// them, must not carry anything of the earlier picture (format, palette,
// size) into the next.
TEST(PngSuite, OneImageLoadsEveryFileInTurn)
{
    TPNGImage image;
    int loaded = 0, refused = 0;
    for (const TPngCase& c : PngCases()) {
        if (!Readable(c)) {
            // A refusal here must leave the image able to load the next file.
            EXPECT_THROW(image.LoadFromFile(TestData(c.Path)), EInvalidGraphic) << c.Path;
            ++refused;
            continue;
        }
        image.LoadFromFile(TestData(c.Path));
        ++loaded;
        const TPixelFormat format = ExpectedFormat(c.Depth, c.ColorType);
        // The size must follow the new file and not stay at the earlier one.
        ASSERT_EQ(image.Width(), c.Width) << c.Path;
        EXPECT_EQ(image.GetBitmap()->PixelFormat(), format) << c.Path;
        // A palette is held only for pf4bit and pf8bit; one kept from an earlier palette file
        // would fail here.
        EXPECT_EQ(image.Palette() != nullptr, format == pf4bit || format == pf8bit) << c.Path;
        std::vector<Rgb> expected = ReferencePixels(c);
        ExpectBlackForIndexesPastThePalette(*image.GetBitmap(), expected);
        EXPECT_TRUE(SamePixels(BitmapPixels(*image.GetBitmap()), expected, c.Width)) << c.Path;
    }
    // Turns between pictures and refusals happen only with both kinds.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

// ------------------------------------------------------------ damaged data

class DamagedPng : public testing::Test {
protected:
    // Each test starts from a fresh copy of a good file and changes only its own copy.
    void SetUp() override { FGood = ReadFileBytes(TestData("pngsuite/basn2c08.png")); }

    // Loads bytes from a memory stream and gives the error's message.
    static String RefusalOf(const String& bytes, TPNGImage& image)
    {
        TMemoryStream stream;
        Fill(stream, bytes);
        try {
            image.LoadFromStream(&stream);
        } catch (const EInvalidGraphic& e) {
            return e.Message();
        }
        // "(loaded)" marks a load that raised nothing; any other exception passes on to the test.
        return "(loaded)";
    }

    String FGood;
};

TEST_F(DamagedPng, EveryTruncationIsRefused)
{
    ASSERT_FALSE(FGood.empty());
    // Every prefix from the empty one up to one byte short of the whole file.
    for (size_t length = 0; length < FGood.size(); ++length) {
        TPNGImage image;
        EXPECT_NE(RefusalOf(FGood.substr(0, length), image), "(loaded)") << "cut at " << length;
    }
}

TEST_F(DamagedPng, ABadCrcIsRefusedWithLibpngsMessage)
{
    const struct {
        const char* Chunk;
        const char* Message;
    } cases[] = {{"IHDR", "IHDR: CRC error"}, {"IDAT", "IDAT: CRC error"}};
    for (const auto& c : cases) {
        String damaged = FGood;
        const size_t type = damaged.find(c.Chunk);
        ASSERT_NE(type, String::npos);
        // A chunk is its 4-byte length, 4-byte type, data, then a 4-byte CRC, so the length sits 4
        // bytes before the type. For IHDR: type at 12, length 13, CRC at 12 + 4 + 13 = 29.
        const size_t crc = type + 4 + BigEndian(damaged, type - 4);
        // Flipping a single bit in the CRC's first byte is enough for libpng to refuse the chunk.
        damaged[crc] ^= 0x01;
        TPNGImage image;
        EXPECT_EQ(RefusalOf(damaged, image), c.Message);
    }
}

TEST_F(DamagedPng, AWrongSignatureIsRefused)
{
    String damaged = FGood;
    damaged[1] = 'Q';
    TPNGImage image;
    EXPECT_NE(RefusalOf(damaged, image), "(loaded)");
    // A refused signature leaves no bitmap made.
    EXPECT_EQ(image.GetBitmap(), nullptr);
}

TEST_F(DamagedPng, HugeSidesAreRefusedBeforeAnyBitmapIsMade)
{
    TPNGImage image;
    // Sides of 100000 are beyond what the loader accepts, so it must refuse before it makes any
    // bitmap.
    EXPECT_NE(RefusalOf(MakePng(100000, 100000, 8, 2, String(4, '\0')), image), "(loaded)");
    EXPECT_EQ(image.GetBitmap(), nullptr);
}

// Sides within the limit whose pixels would pass the memory bound: the
// picture held before stays as it was.
TEST_F(DamagedPng, TooManyPixelsLeaveTheEarlierPictureAlone)
{
    TPNGImage image;
    image.LoadFromFile(TestData("pngsuite/basn2c08.png"));
    // 60000 x 60000 at 3 bytes a pixel is about 10.8 GB, refused after the header, with the 32 x
    // 32 picture kept.
    EXPECT_NE(RefusalOf(MakePng(60000, 60000, 8, 2, String(4, '\0')), image), "(loaded)");
    EXPECT_EQ(image.Width(), 32);
    EXPECT_EQ(image.Height(), 32);
    EXPECT_EQ(image.GetBitmap()->PixelFormat(), pf24bit);
}

// A stream that fails once a budget of bytes is used up, by moving less than
// asked or by raising.
class FailingStream : public TMemoryStream {
public:
    // One budget of bytes that every Read and Write on this stream draws from.
    FailingStream(int64_t budget, bool raise) : FBudget(budget), FRaise(raise) {}
    // A refused read moves nothing and returns 0, a short count.
    int64_t Read(void* buffer, int64_t count) override { return Take(count) ? TMemoryStream::Read(buffer, count) : 0; }
    int64_t Write(const void* buffer, int64_t count) override
    {
        return Take(count) ? TMemoryStream::Write(buffer, count) : 0;
    }

private:
    bool Take(int64_t count)
    {
        if (count <= FBudget) {
            FBudget -= count;
            return true;
        }
        // Once the budget is spent, a call either raises EReadError or returns 0, as chosen at
        // construction.
        if (FRaise) throw EReadError("Stream read error");
        return false;
    }
    int64_t FBudget;
    bool FRaise;
};

TEST_F(DamagedPng, AFailingStreamIsRefused)
{
    // Both ways of failing, a short read and an EReadError, must reach the caller as
    // EInvalidGraphic.
    for (bool raise : {false, true}) {
        FailingStream stream(static_cast<int64_t>(FGood.size()) + 40, raise);
        Fill(stream, FGood);
        TPNGImage image;
        EXPECT_THROW(image.LoadFromStream(&stream), EInvalidGraphic) << "raise " << raise;
    }
}

TEST_F(DamagedPng, AFailedWriteIsRefused)
{
    TPNGImage image;
    image.LoadFromFile(TestData("pngsuite/basn2c08.png"));
    for (bool raise : {false, true}) {
        // 20 bytes cannot hold the 8-byte signature and the 25-byte IHDR chunk, so the write fails
        // early, whether by a short count or by raising.
        FailingStream stream(20, raise);
        EXPECT_THROW(image.SaveToStream(&stream), EInvalidGraphic) << "raise " << raise;
    }
}

// ------------------------------------------------------------ layouts by hand

TEST(PngLayout, SixteenBitGreyKeepsTheHighByteInEveryChannel)
{
    // Two rows of two pixels: 0x12AB 0xFE01 / 0x0000 0xFFFF.
    const String rows = String("\0\x12\xAB\xFE\x01", 5) + String("\0\x00\x00\xFF\xFF", 5);
    TMemoryStream stream;
    // Each row begins with filter byte 0 (none), then two big-endian 16-bit samples.
    Fill(stream, MakePng(2, 2, 16, 0, rows));
    TPNGImage image;
    image.LoadFromStream(&stream);
    TBitmap* bitmap = image.GetBitmap();
    // pf32bit pixels take 4 bytes: the high byte fills the three colour bytes, the low byte is
    // dropped and the fourth byte is 0, so 0xFE01 becomes FE FE FE 00.
    ASSERT_EQ(bitmap->PixelFormat(), pf32bit);
    EXPECT_EQ(String(static_cast<const char*>(bitmap->ScanLine(0)), 8), String("\x12\x12\x12\x00\xFE\xFE\xFE\x00", 8));
    EXPECT_EQ(String(static_cast<const char*>(bitmap->ScanLine(1)), 8), String("\x00\x00\x00\x00\xFF\xFF\xFF\x00", 8));
}

TEST(PngLayout, TheStreamIsLeftAfterIend)
{
    const String png = ReadFileBytes(TestData("pngsuite/basn0g08.png"));
    TMemoryStream stream;
    Fill(stream, png + "trailing bytes");
    TPNGImage image;
    image.LoadFromStream(&stream);
    // Reading stops at the end of IEND: the trailing bytes stay unread in the stream for the
    // caller.
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(png.size()));
}

}  // namespace
