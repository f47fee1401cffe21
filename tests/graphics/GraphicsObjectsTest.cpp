/*
 * Checks the colour helpers, TFont size and height conversion, change notification and Assign, the
 * mapping of face names onto installed font families, the palette functions, and the bitmap stride
 * and size limits. Text tests need the fonts named below to be installed on the machine.
 */
#include <QFontDatabase>
#include <QStringList>
#include <gtest/gtest.h>

#include "graphics/Graphic.h"
#include "graphics/GraphicsObjects.h"
#include "graphics/Limits.h"
#include "graphics/Palette.h"
#include "graphics/QtBridge.h"

namespace {

TEST(Colors, ChannelsAndSystemColours)
{
    // Red sits in the lowest byte, so RGB(1, 2, 3) packs as 0x030201.
    EXPECT_EQ(RGB(1, 2, 3), 0x030201);
    EXPECT_EQ(GetRValue(clRed), 255);
    EXPECT_EQ(GetBValue(clBlue), 255);
    EXPECT_EQ(GetGValue(clBlue), 0);
    // System colours are negative values that ColorToRGB maps to fixed RGB values; ordinary
    // colours such as clTeal pass through unchanged.
    EXPECT_LT(clBtnFace, 0);
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clTeal), clTeal);
}

TEST(Font, SizeAndHeightConvertAt96Dpi)
{
    TFont font;
    int changes = 0;
    font.SetOnChange([&](TObject*) { ++changes; });
    font.SetSize(9);
    // At 96 dpi, 9 points is 9 * 96 / 72 = 12 pixels, stored as a negative height.
    EXPECT_EQ(font.Height(), -12);
    EXPECT_EQ(font.Size(), 9);
    font.SetHeight(-16);
    // Going back, a height of -16 is 16 * 72 / 96 = 12 points.
    EXPECT_EQ(font.Size(), 12);
    font.SetHeight(-16);
    // Counts one change from SetSize(9) and one from the first SetHeight(-16); the repeated -16
    // changes nothing.
    EXPECT_EQ(changes, 2) << "storing the same value is no change";

    TFont copy;
    font.SetName(MSPGothicFontName);
    font.SetCharset(SHIFTJIS_CHARSET);
    font.SetStyle({fsBold, fsUnderline});
    // Assign must carry name, charset, style and height together.
    copy.Assign(&font);
    EXPECT_EQ(copy.Name(), "ＭＳ Ｐゴシック");
    EXPECT_EQ(copy.Charset(), SHIFTJIS_CHARSET);
    EXPECT_TRUE(copy.Style().Contains(fsBold));
    EXPECT_FALSE(copy.Style().Contains(fsItalic));
    EXPECT_EQ(copy.Height(), -16);
}

// Text must look alike on every machine: each face the viewer or a metafile
// names is drawn with a family that the set-up installs.
TEST(Font, ClassicFacesAreDrawnWithInstalledFamilies)
{
    // The lookup ignores case ("Tahoma" and "tahoma"), and unknown or empty names fall back to
    // DejaVu Sans.
    const struct {
        String Face, Family;
    } cases[] = {
        {MSPGothicFontName, "IPAPGothic"},
        {"Tahoma", "DejaVu Sans"},
        {"tahoma", "DejaVu Sans"},
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"No Such Face 123", "DejaVu Sans"},
        {"", "DejaVu Sans"},
    };
    const QStringList installed = QFontDatabase::families();
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveFontFamily(c.Face), c.Family) << c.Face;
        // Fails with a pointer to the set-up script when the expected family is absent, since a
        // fallback would silently change text rendering.
        EXPECT_TRUE(installed.contains(QString::fromStdString(c.Family)))
            << c.Family << " is not installed: run scripts/ensure-deps";
        TFont font;
        font.SetName(c.Face);
        // ToQFont must apply the same substitution as ResolveFontFamily.
        EXPECT_EQ(ToQFont(font).family().toStdString(), c.Family) << c.Face;
    }
}

TEST(Font, PointSizesBecomePixelSizes)
{
    TFont font;
    font.SetName(MSPGothicFontName);
    font.SetSize(9);
    // Same 96-dpi arithmetic: 9 points becomes 12 pixels.
    EXPECT_EQ(ToQFont(font).pixelSize(), 12);
}

TEST(Palette, EntriesAreCopiedInAndOut)
{
    // LOGPALETTE already holds one entry inline, so two more make room for three.
    std::vector<uint8_t> memory(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* logPalette = reinterpret_cast<LOGPALETTE*>(memory.data());
    logPalette->palVersion = 0x300;
    logPalette->palNumEntries = 3;
    logPalette->palPalEntry[0] = {1, 2, 3, 0};
    logPalette->palPalEntry[1] = {4, 5, 6, 0};
    logPalette->palPalEntry[2] = {7, 8, 9, 0};
    HPALETTE palette = CreatePalette(logPalette);
    ASSERT_NE(palette, nullptr);
    logPalette->palPalEntry[0].peRed = 99;  // the palette keeps its own copy

    PALETTEENTRY entries[256] = {};
    // Asking for 256 entries returns only the 3 the palette has.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 256, entries), 3u);
    EXPECT_EQ(entries[0].peRed, 1);
    EXPECT_EQ(entries[2].peBlue, 9);
    EXPECT_EQ(entries[3].peRed, 0) << "nothing past the palette's end is written";
    // Start index 1 with count 1 writes that single entry into entries[0].
    EXPECT_EQ(GetPaletteEntries(palette, 1, 1, entries), 1u);
    EXPECT_EQ(entries[0].peGreen, 5);
    // A start index past the end copies nothing and returns 0.
    EXPECT_EQ(GetPaletteEntries(palette, 5, 2, entries), 0u);
    // A null buffer returns the palette's entry count.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);

    HPALETTE copy = CopyPalette(palette);
    // The copy must outlive the deletion of the original.
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(GetPaletteEntries(copy, 2, 1, entries), 1u);
    EXPECT_EQ(entries[0].peRed, 7);
    EXPECT_TRUE(DeleteObject(copy));
    EXPECT_FALSE(DeleteObject(static_cast<HPALETTE>(nullptr)));
    logPalette->palNumEntries = 0;
    // A palette with no entries is refused with a null handle.
    EXPECT_EQ(CreatePalette(logPalette), nullptr);
}

TEST(Limits, StrideAndSizeAreCheckedBeforeAnyAllocation)
{
    // Rows are padded to whole 4-byte words: 1 bit becomes 4 bytes, 33 bits (5 bytes) becomes 8, 3
    // x 24 = 72 bits (9 bytes) becomes 12, and 5 x 24 = 120 bits (15 bytes) becomes 16.
    EXPECT_EQ(CheckedRowStride(1, 1), 4);
    EXPECT_EQ(CheckedRowStride(33, 1), 8);
    EXPECT_EQ(CheckedRowStride(3, 24), 12);
    EXPECT_EQ(CheckedRowStride(5, 24), 16);
    EXPECT_EQ(CheckedRowStride(65535, 32), 262140);
    EXPECT_EQ(CheckedImageSize(0, 100, 24), 0);
    EXPECT_EQ(CheckedImageSize(100, 0, 24), 0);
    // 16384 * 16384 * 4 bytes = 2^30.
    EXPECT_EQ(CheckedImageSize(16384, 16384, 32), int64_t(1) << 30) << "exactly 1 GiB is allowed";

    struct TCase {
        int64_t Width, Height;
        int Bits;
    };
    // Refused are: a side of 65536 or a negative side; anything past 2^30 bytes, such as 16385 x
    // 16384 at 32 bits; products that would overflow 64 bits; and 0 or 65 bits per pixel.
    for (const TCase& c : {TCase{65536, 1, 8}, TCase{1, 65536, 8}, TCase{-1, 1, 8}, TCase{1, -1, 8},
                           TCase{16385, 16384, 32}, TCase{65535, 65535, 24}, TCase{INT64_MAX, 2, 32},
                           TCase{2, INT64_MAX, 32}, TCase{INT64_MIN, 1, 1}, TCase{10, 10, 0}, TCase{10, 10, 65}}) {
        EXPECT_THROW(CheckedImageSize(c.Width, c.Height, c.Bits), EInvalidGraphic)
            << c.Width << " x " << c.Height << " at " << c.Bits;
    }
    try {
        CheckedImageSize(30000, 30000, 24);
        FAIL();
    } catch (const EInvalidGraphic& e) {
        // The message must name the refused dimensions.
        EXPECT_NE(e.Message().find("30000 x 30000"), String::npos) << e.Message();
    }
}

}  // namespace
