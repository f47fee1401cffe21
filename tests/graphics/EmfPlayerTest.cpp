/*
 * Builds EMF records with TEmfWriter, plays them through RenderMetafile and checks single pixels.
 * Each table of cases fixes how one part of the playback state changes what a record paints:
 * mapping modes and origins, world transforms, saved states, clipping, fill and arc modes, pen
 * widths, device-independent bitmaps, text, brushes, binary raster operations and stretch raster
 * operations. Record vectors hold the record type followed by its fields, and each parameterised
 * test splits off the type before calling Record. Many pictures start from BlackFill, so a
 * rectangle paints solid black without an outline.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmfTestSupport.h"

namespace {

constexpr uint32_t NullPen = 0x80000008;
constexpr uint32_t BlackBrush = 0x80000004;

bool IsBlack(TBitmap& b, int x, int y) { return b.PixelColor(x, y) == clBlack; }
bool IsWhite(TBitmap& b, int x, int y) { return b.PixelColor(x, y) == clWhite; }

// A 40 x 40 picture whose records fill with a black brush and no pen.
TEmfWriter BlackFill()
{
    // The records stay in the returned writer, so callers append their own records after these two
    // selections.
    TEmfWriter w(40, 40);
    w.Record(EMR_SELECTOBJECT, {NullPen});
    w.Record(EMR_SELECTOBJECT, {BlackBrush});
    return w;
}

struct TMappingCase {
    const char* Name;
    std::vector<std::vector<uint32_t>> Setup;  // type followed by fields
    TEmfRect Box;                              // logical
    int InsideX, InsideY;                      // device pixels that turn black
    int OutsideX, OutsideY;                    // and one that stays white
};

// The reference device has 10 pixels a millimetre; each case places a box
// that must cover device pixels (10..30, 10..30) or as stated.
// clang-format off
const TMappingCase MappingCases[] = {
    {"Text", {{EMR_SETMAPMODE, MM_TEXT}}, {10, 10, 30, 30}, 20, 20, 35, 20},
    {"TextWithOrigins", {{EMR_SETWINDOWORGEX, 100, 100}, {EMR_SETVIEWPORTORGEX, 5, 5}}, {105, 105, 125, 125}, 20, 20, 5, 5},
    // 0.1 mm: one pixel, y upwards.
    {"LoMetric", {{EMR_SETMAPMODE, MM_LOMETRIC}}, {10, -10, 30, -30}, 20, 20, 20, 35},
    {"HiMetric", {{EMR_SETMAPMODE, MM_HIMETRIC}}, {100, -100, 300, -300}, 20, 20, 20, 35},
    // 0.01 inch = 2.54 pixels.
    {"LoEnglish", {{EMR_SETMAPMODE, MM_LOENGLISH}}, {4, -4, 12, -12}, 20, 20, 34, 34},
    {"HiEnglish", {{EMR_SETMAPMODE, MM_HIENGLISH}}, {40, -40, 120, -120}, 20, 20, 34, 34},
    // 1/1440 inch: 0.176 pixels.
    {"Twips", {{EMR_SETMAPMODE, MM_TWIPS}}, {57, -57, 170, -170}, 20, 20, 34, 34},
    // Window 10 x 10 on a viewport 40 x 20: both axes take the scale 2.
    {"Isotropic",
     {{EMR_SETMAPMODE, MM_ISOTROPIC}, {EMR_SETWINDOWEXTEX, 10, 10}, {EMR_SETVIEWPORTEXTEX, 40, 20}},
     {5, 5, 15, 15}, 20, 20, 35, 20},
    // The same extents stretch x by 4 and y by 2.
    {"Anisotropic",
     {{EMR_SETMAPMODE, MM_ANISOTROPIC}, {EMR_SETWINDOWEXTEX, 10, 10}, {EMR_SETVIEWPORTEXTEX, 40, 20}},
     {3, 5, 7, 15}, 25, 20, 8, 20},
};
// clang-format on

class EmfMapModes : public testing::TestWithParam<TMappingCase> {};

// Scales at 10 device pixels a millimetre: HiMetric's 0.01 mm is 0.1 pixel, so 100 to 300 becomes
// 10 to 30; LoEnglish's 2.54 pixels turn 4 to 12 into 10.16 to 30.48; a twip is about 0.176 pixel,
// so 57 to 170 becomes about 10 to 30. With origins x' = x - 100 + 5, so 105 becomes 10;
// anisotropic x 3 to 7 times 4 gives 12 to 28.
TEST_P(EmfMapModes, PlaceTheBoxOnTheDevice)
{
    const TMappingCase& c = GetParam();
    TEmfWriter w = BlackFill();
    for (const auto& record : c.Setup) w.Record(record[0], std::vector<uint32_t>(record.begin() + 1, record.end()));
    w.Record(EMR_RECTANGLE, {U(c.Box.Left), U(c.Box.Top), U(c.Box.Right), U(c.Box.Bottom)});
    auto bitmap = RenderMetafile(w.Bytes());
    EXPECT_TRUE(IsBlack(*bitmap, c.InsideX, c.InsideY));
    EXPECT_TRUE(IsWhite(*bitmap, c.OutsideX, c.OutsideY));
}

INSTANTIATE_TEST_SUITE_P(All, EmfMapModes, testing::ValuesIn(MappingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TWorldCase {
    const char* Name;
    std::vector<std::vector<uint32_t>> Transforms;
    int Left, Right;  // where the box (0, 0, 10, 10) lands along x
};

// Transform fields are written as floats in the order eM11, eM12, eM21, eM22, eDx, eDy, so Set
// maps x to 2x + 10 and the box's 0 to 10 onto 10 to 30.
const uint32_t One = TEmfWriter::Float(1), Two = TEmfWriter::Float(2), Zero = 0;

// clang-format off
const TWorldCase WorldCases[] = {
    {"Set", {{EMR_SETWORLDTRANSFORM, Two, Zero, Zero, Two, TEmfWriter::Float(10), Zero}}, 10, 30},
    // Translation first, then the scale: (x + 5) * 2.
    {"LeftMultiply",
     {{EMR_SETWORLDTRANSFORM, Two, Zero, Zero, Two, Zero, Zero},
      {EMR_MODIFYWORLDTRANSFORM, One, Zero, Zero, One, TEmfWriter::Float(5), Zero, MWT_LEFTMULTIPLY}},
     10, 30},
    // Scale first, then the translation: x * 2 + 5.
    {"RightMultiply",
     {{EMR_SETWORLDTRANSFORM, Two, Zero, Zero, Two, Zero, Zero},
      {EMR_MODIFYWORLDTRANSFORM, One, Zero, Zero, One, TEmfWriter::Float(5), Zero, MWT_RIGHTMULTIPLY}},
     5, 25},
    {"Identity",
     {{EMR_SETWORLDTRANSFORM, Two, Zero, Zero, Two, Zero, Zero},
      {EMR_MODIFYWORLDTRANSFORM, Two, Zero, Zero, Two, Zero, Zero, MWT_IDENTITY}},
     0, 10},
};
// clang-format on

class EmfWorldTransform : public testing::TestWithParam<TWorldCase> {};

TEST_P(EmfWorldTransform, MovesAndScalesTheBox)
{
    const TWorldCase& c = GetParam();
    TEmfWriter w = BlackFill();
    for (const auto& record : c.Transforms)
        w.Record(record[0], std::vector<uint32_t>(record.begin() + 1, record.end()));
    w.Record(EMR_RECTANGLE, {0, 0, 10, 10});
    auto bitmap = RenderMetafile(w.Bytes());
    EXPECT_TRUE(IsBlack(*bitmap, c.Left, 2));
    EXPECT_TRUE(IsBlack(*bitmap, c.Right - 1, 2));
    // Skipped when the box starts at column 0, as in Identity, where MWT_IDENTITY resets the
    // transform whatever fields come with it and there is no column to the left.
    if (c.Left > 0) {
        EXPECT_TRUE(IsWhite(*bitmap, c.Left - 1, 2));
    }
    EXPECT_TRUE(IsWhite(*bitmap, c.Right, 2));
}

INSTANTIATE_TEST_SUITE_P(All, EmfWorldTransform, testing::ValuesIn(WorldCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Record colours are COLORREFs with red in the low byte, so 0x0000FF is red and 0xFF0000 blue.
constexpr uint32_t Red = 0x0000FF, Blue = 0xFF0000;

struct TSaveCase {
    const char* Name;
    std::vector<std::vector<uint32_t>> Records;
    TColor Expected;
};

// Brush 1 is red and brush 2 blue; the stock black brush is selected first.
const TSaveCase SaveCases[] = {
    {"RelativeRestore", {{EMR_SAVEDC}, {EMR_SELECTOBJECT, 1}, {EMR_RESTOREDC, U(-1)}}, clBlack},
    {"TwoLevelsBack",
     {{EMR_SAVEDC}, {EMR_SELECTOBJECT, 1}, {EMR_SAVEDC}, {EMR_SELECTOBJECT, 2}, {EMR_RESTOREDC, U(-2)}},
     clBlack},
    {"AbsoluteRestore",
     {{EMR_SAVEDC}, {EMR_SELECTOBJECT, 1}, {EMR_SAVEDC}, {EMR_SELECTOBJECT, 2}, {EMR_RESTOREDC, 2}},
     clRed},
    {"RestoreBeyondTheSavesIsIgnored", {{EMR_SAVEDC}, {EMR_SELECTOBJECT, 1}, {EMR_RESTOREDC, U(-3)}}, clRed},
};

class EmfSaveRestore : public testing::TestWithParam<TSaveCase> {};

// Both brushes are created before the saves, so each record list only selects and restores. A
// negative restore counts back from the latest save, a positive one names a save by number. In
// AbsoluteRestore the second save was taken with brush 1 selected, so restoring 2 gives red; going
// 3 back with one save leaves the red brush in place.
TEST_P(EmfSaveRestore, BringsBackTheSavedBrush)
{
    TEmfWriter w = BlackFill();
    w.Record(EMR_CREATEBRUSHINDIRECT, {1, 0, Red, 0});
    w.Record(EMR_CREATEBRUSHINDIRECT, {2, 0, Blue, 0});
    for (const auto& record : GetParam().Records)
        w.Record(record[0], std::vector<uint32_t>(record.begin() + 1, record.end()));
    w.Record(EMR_RECTANGLE, {0, 0, 40, 40});
    EXPECT_EQ(RenderMetafile(w.Bytes())->PixelColor(20, 20), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(All, EmfSaveRestore, testing::ValuesIn(SaveCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TClipCase {
    const char* Name;
    std::vector<std::vector<uint32_t>> Records;
    std::vector<TPoint> Painted, Kept;
};

// Region data: header (32 bytes) and rectangles of 16 bytes.
std::vector<uint32_t> Region(uint32_t mode, const std::vector<TEmfRect>& rects)
{
    std::vector<uint32_t> f = {uint32_t(32 + 16 * rects.size()), mode, 32, 1,  uint32_t(rects.size()),
                               uint32_t(16 * rects.size()),      0,    0,  40, 40};
    f.insert(f.begin(), EMR_EXTSELECTCLIPRGN);
    for (const TEmfRect& r : rects) f.insert(f.end(), {U(r.Left), U(r.Top), U(r.Right), U(r.Bottom)});
    return f;
}

// clang-format off
const TClipCase ClipCases[] = {
    {"Intersect", {{EMR_INTERSECTCLIPRECT, 10, 10, 20, 20}}, {{15, 15}, {10, 10}, {19, 19}}, {{5, 5}, {25, 25}, {20, 15}}},
    {"Exclude", {{EMR_EXCLUDECLIPRECT, 10, 10, 20, 20}}, {{5, 5}, {25, 25}}, {{15, 15}}},
    {"RegionCopy", {Region(RGN_COPY, {{0, 0, 10, 10}, {30, 30, 40, 40}})}, {{5, 5}, {35, 35}}, {{20, 20}, {35, 5}}},
    {"RegionAndRect",
     {{EMR_INTERSECTCLIPRECT, 0, 0, 20, 40}, Region(RGN_AND, {{10, 0, 40, 40}})},
     {{15, 20}},
     {{5, 20}, {25, 20}}},
    {"RegionDiff", {Region(RGN_DIFF, {{0, 0, 20, 40}})}, {{25, 20}}, {{5, 20}}},
    {"EmptyCopyResets", {{EMR_INTERSECTCLIPRECT, 10, 10, 20, 20}, {EMR_EXTSELECTCLIPRGN, 0, RGN_COPY}}, {{5, 5}, {25, 25}}, {}},
    {"RestoredWithTheState",
     {{EMR_SAVEDC}, {EMR_INTERSECTCLIPRECT, 10, 10, 20, 20}, {EMR_RESTOREDC, U(-1)}},
     {{5, 5}, {15, 15}},
     {}},
    {"Offset", {{EMR_INTERSECTCLIPRECT, 0, 0, 10, 10}, {EMR_OFFSETCLIPRGN, 20, 20}}, {{25, 25}}, {{5, 5}}},
};
// clang-format on

class EmfClipping : public testing::TestWithParam<TClipCase> {};

// Clip edges are exclusive on the right and bottom, so Intersect keeps (19, 19) and cuts (20, 15).
// RegionAndRect keeps columns 10 to 19, the overlap of 0 to 20 and 10 to 40; an empty copy region
// drops the earlier clip; Offset moves 0 to 10 onto 20 to 30.
TEST_P(EmfClipping, LimitsTheFill)
{
    const TClipCase& c = GetParam();
    TEmfWriter w = BlackFill();
    for (const auto& record : c.Records) w.Record(record[0], std::vector<uint32_t>(record.begin() + 1, record.end()));
    w.Record(EMR_RECTANGLE, {0, 0, 40, 40});
    auto bitmap = RenderMetafile(w.Bytes());
    for (TPoint p : c.Painted) EXPECT_TRUE(IsBlack(*bitmap, p.X, p.Y)) << p.X << "," << p.Y;
    for (TPoint p : c.Kept) EXPECT_TRUE(IsWhite(*bitmap, p.X, p.Y)) << p.X << "," << p.Y;
}

INSTANTIATE_TEST_SUITE_P(All, EmfClipping, testing::ValuesIn(ClipCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A five-pointed star drawn in one stroke overlaps itself in the middle.
TEST(EmfPolyFillMode, AlternateLeavesTheStarsCentreWindingFillsIt)
{
    // The five points are joined in star order, so the pentagon in the middle is crossed twice:
    // ALTERNATE leaves it empty and WINDING fills it. The first fields are the bounds and the
    // point count, and Points16 packs each point into one field.
    for (uint32_t mode : {ALTERNATE, WINDING}) {
        TEmfWriter w = BlackFill();
        w.Record(EMR_SETPOLYFILLMODE, {mode});
        w.Record(EMR_POLYGON16,
                 {0, 0, 40, 40, 5, TEmfWriter::Points16(20, 2), TEmfWriter::Points16(31, 37),
                  TEmfWriter::Points16(2, 15), TEmfWriter::Points16(38, 15), TEmfWriter::Points16(9, 37)});
        auto bitmap = RenderMetafile(w.Bytes());
        EXPECT_TRUE(IsBlack(*bitmap, 20, 8)) << mode;  // a point of the star
        EXPECT_EQ(IsBlack(*bitmap, 20, 22), mode == WINDING) << mode;
    }
}

// From the rightmost point to the leftmost: counter-clockwise passes the top.
TEST(EmfArcDirection, DecidesWhichHalfOfTheEllipseIsDrawn)
{
    for (uint32_t direction : {AD_COUNTERCLOCKWISE, AD_CLOCKWISE}) {
        TEmfWriter w(40, 40);
        // Pen 1 is 4 units wide in colour 0, black. The arc's box is (2, 2, 38, 38) and it runs
        // from the rightmost point (38, 20) to the leftmost (2, 20), so one direction passes y = 2
        // and the other y = 37.
        w.Record(EMR_CREATEPEN, {1, 0, 4, 0, 0});
        w.Record(EMR_SELECTOBJECT, {1});
        w.Record(EMR_SETARCDIRECTION, {direction});
        w.Record(EMR_ARC, {2, 2, 38, 38, 38, 20, 2, 20});
        auto bitmap = RenderMetafile(w.Bytes());
        bool top = direction == AD_COUNTERCLOCKWISE;
        EXPECT_EQ(IsBlack(*bitmap, 20, 2), top) << direction;
        EXPECT_EQ(IsBlack(*bitmap, 20, 37), !top) << direction;
    }
}

TEST(EmfPenWidth, CoversItsWidthAcrossTheLine)
{
    struct TCase {
        uint32_t Width;
        int FirstRow, LastRow;  // rows fully covered by a line along y = 20
    } cases[] = {{6, 17, 22}, {0, 20, 20}, {1, 20, 20}};
    for (const TCase& c : cases) {
        TEmfWriter w(40, 40);
        w.Record(EMR_CREATEPEN, {1, 0, c.Width, 0, 0});
        w.Record(EMR_SELECTOBJECT, {1});
        w.Record(EMR_MOVETOEX, {4, 20});
        w.Record(EMR_LINETO, {36, 20});
        auto bitmap = RenderMetafile(w.Bytes());
        for (int y = c.FirstRow; y <= c.LastRow; ++y) EXPECT_TRUE(IsBlack(*bitmap, 20, y)) << c.Width << " row " << y;
        EXPECT_TRUE(IsWhite(*bitmap, 20, c.FirstRow - 2)) << c.Width;
        EXPECT_TRUE(IsWhite(*bitmap, 20, c.LastRow + 2)) << c.Width;
    }
}

// A 2 x 2 bitmap of 24 bits, stored bottom row first, stretched tenfold.
TEST(EmfStretchDIBits, StretchesTheBitmapIntoItsRectangle)
{
    TEmfWriter w(40, 40);
    // Eight header bytes and 18 fields bring the bitmap header to offset 80; after its 40 bytes
    // the bits start at 120, 16 bytes for two rows of 6 pixel bytes padded to 8. The 2 x 2 source
    // goes to 20 x 20 at (10, 10), so each pixel becomes a 10 x 10 block and (30, 30) lies
    // outside.
    w.Record(EMR_STRETCHDIBITS, {0, 0, 40, 40,                     // bounds
                                 10, 10, 0, 0, 2, 2,               // destination corner, source rectangle
                                 80, 40, 120, 16,                  // header and bits: offset and size
                                 DIB_RGB_COLORS, SRCCOPY, 20, 20,  // destination size
                                 40, 2, 2, 0x00180001, BI_RGB, 16, 0, 0, 0, 0,
                                 // bottom row blue, yellow; top row red, green; rows padded to 8 bytes
                                 0x000000FF, 0x0000FFFF, 0x00FF0000, 0x000000FF});
    auto bitmap = RenderMetafile(w.Bytes());
    EXPECT_EQ(bitmap->PixelColor(11, 11), clRed);
    EXPECT_EQ(bitmap->PixelColor(28, 11), clLime);
    EXPECT_EQ(bitmap->PixelColor(11, 28), clBlue);
    EXPECT_EQ(bitmap->PixelColor(28, 28), clYellow);
    EXPECT_EQ(bitmap->PixelColor(9, 9), clWhite);
    EXPECT_EQ(bitmap->PixelColor(30, 30), clWhite);
}

}  // namespace

namespace {

// The box around the dark pixels of a drawing.
struct TInk {
    // Starts inverted so the first dark pixel sets all four bounds; Right stays -1 while nothing
    // is found.
    int Left = 1 << 30, Right = -1, Top = 1 << 30, Bottom = -1;
    bool Found() const { return Right >= 0; }
};

TInk InkOf(TBitmap& b)
{
    TInk ink;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (GetRValue(b.PixelColor(x, y)) < 128) {
                ink.Left = std::min(ink.Left, x), ink.Right = std::max(ink.Right, x);
                ink.Top = std::min(ink.Top, y), ink.Bottom = std::max(ink.Bottom, y);
            }
    return ink;
}

// "HI" in Arial 20 units high at the reference point (100, 30) of a 200 x 60
// picture; the record's rectangle is (10, 10, 190, rectBottom).
std::unique_ptr<TBitmap> TextPicture(uint32_t align, uint32_t options, std::vector<uint32_t> dx = {},
                                     uint32_t rectBottom = 50)
{
    TEmfWriter w(200, 60);
    // Field 1 is the handle, -20 asks for a character height of 20 units and 400 is the normal
    // weight; the 24 words are 8 before the name plus 16 for its 32 two-byte characters.
    std::vector<uint32_t> font = {1, U(-20), 0, 0, 0, 400, 0, 0, 0x00720041, 0x00610069, 0x0000006C};
    font.resize(24, 0);  // LOGFONTW: the face name takes 32 characters
    w.Record(EMR_EXTCREATEFONTINDIRECTW, font);
    w.Record(EMR_SELECTOBJECT, {1});
    w.Record(EMR_SETBKMODE, {TRANSPARENT});
    w.Record(EMR_SETTEXTALIGN, {align});
    // The string offset 76 counts 8 header bytes, 7 fields, then the reference point, character
    // count, offset, options, rectangle and spacing offset; the two characters take 4 bytes, so a
    // spacing array, if any, starts at 80.
    std::vector<uint32_t> text = {0,         0,  200, 60, GM_COMPATIBLE, 0,  0,  // bounds, mode, scales
                                  100,       30, 2,   76, options,       10, 10, 190, rectBottom, dx.empty() ? 0u : 80u,
                                  0x00490048};  // spacing offset, "HI"
    text.insert(text.end(), dx.begin(), dx.end());
    w.Record(EMR_EXTTEXTOUTW, text);
    return RenderMetafile(w.Bytes());
}

TEST(EmfText, AlignmentPlacesTheTextAroundTheReferencePoint)
{
    TInk topLeft = InkOf(*TextPicture(0, 0));
    ASSERT_TRUE(topLeft.Found());
    EXPECT_GE(topLeft.Left, 100);
    EXPECT_GE(topLeft.Top, 30);
    // With TA_BASELINE, y = 30 is the baseline, so the ink ends at or just above it; TA_BOTTOM
    // puts the bottom of the descent there instead, lifting the letters.
    TInk baseRight = InkOf(*TextPicture(TA_RIGHT | TA_BASELINE, 0));
    EXPECT_LE(baseRight.Right, 100);
    EXPECT_LE(baseRight.Bottom, 30);
    EXPECT_GT(baseRight.Bottom, 26);  // the letters stand on the baseline
    TInk bottomCentre = InkOf(*TextPicture(TA_CENTER | TA_BOTTOM, 0));
    ASSERT_TRUE(bottomCentre.Found());
    EXPECT_LT(bottomCentre.Left, 100);
    EXPECT_GT(bottomCentre.Right, 100);
    EXPECT_LT(bottomCentre.Bottom, baseRight.Bottom);  // above the descent
}

TEST(EmfText, SpacingArrayPlacesEachCharacter)
{
    // The first spacing value is the advance from H to I, so raising it from 10 to 60 moves the I
    // 50 units right while the H stays.
    TInk tight = InkOf(*TextPicture(0, 0, {10, 10}));
    TInk wide = InkOf(*TextPicture(0, 0, {60, 10}));
    EXPECT_EQ(tight.Left, wide.Left);
    EXPECT_GE(wide.Right - tight.Right, 45);  // the I moved 50 units on
}

TEST(EmfText, ClippedOptionCutsTheTextAtTheRectangle)
{
    // A rectangle bottom of 25 lies above the baseline at 30, so clipping cuts the letters at row
    // 24, while without ETO_CLIPPED they reach past row 26.
    TInk clipped = InkOf(*TextPicture(TA_BASELINE, ETO_CLIPPED, {}, 25));
    ASSERT_TRUE(clipped.Found());
    EXPECT_LE(clipped.Bottom, 24);
    EXPECT_GT(InkOf(*TextPicture(TA_BASELINE, 0, {}, 25)).Bottom, 26);
}

TEST(EmfText, OpaqueOptionFillsTheRectangleWithTheBackground)
{
    TEmfWriter w(200, 60);
    w.Record(EMR_SETBKCOLOR, {0x000000});
    // No characters are drawn: ETO_OPAQUE alone paints (10, 10, 190, 50) in the black background
    // colour, right and bottom exclusive, as the checks at (189, 49) and (190, 50) show.
    w.Record(EMR_EXTTEXTOUTW, {0, 0, 200, 60, GM_COMPATIBLE, 0, 0, 100, 30, 0, 76, ETO_OPAQUE, 10, 10, 190, 50, 0});
    auto bitmap = RenderMetafile(w.Bytes());
    EXPECT_EQ(bitmap->PixelColor(15, 15), clBlack);
    EXPECT_EQ(bitmap->PixelColor(189, 49), clBlack);
    EXPECT_EQ(bitmap->PixelColor(5, 5), clWhite);
    EXPECT_EQ(bitmap->PixelColor(190, 50), clWhite);
}

TEST(EmfText, WindowsFacesBecomeTheirMetricCompatibleFaces)
{
    // Matching ignores case, and a face with no replacement keeps its own name.
    EXPECT_EQ(EmfFontFamily(u"Arial"), "Liberation Sans");
    EXPECT_EQ(EmfFontFamily(u"times new roman"), "Liberation Serif");
    EXPECT_EQ(EmfFontFamily(u"Courier New"), "Liberation Mono");
    EXPECT_EQ(EmfFontFamily(u"DejaVu Sans"), "DejaVu Sans");
}

}  // namespace

namespace {

constexpr uint32_t RedRef = 0x0000FF, BlueRef = 0xFF0000;

// A 2 x 2 checkerboard, top row red, blue, of 24 bits.
const std::vector<uint32_t> ColourPattern = {1,          DIB_RGB_COLORS, 32,         40, 72, 16, 40, 2,
                                             2,          0x00180001,     BI_RGB,     16, 0,  0,  0,  0,
                                             0x000000FF, 0x0000FF00,     0xFFFF0000, 0};
// The same layout in 1 bit: top row 1, 0; bottom row 0, 1.
const std::vector<uint32_t> MonoPattern = {
    1, DIB_RGB_COLORS, 32, 48, 80, 8, 40, 2, 2, 0x00010001, BI_RGB, 8, 0, 0, 0, 0, 0x000000, 0xFFFFFF, 0x40, 0x80};

struct TBrushCase {
    const char* Name;
    std::vector<std::vector<uint32_t>> Records;  // brush 1 is selected after them
    TColor TopLeft, NextRight, NextDown;         // pixels (10, 10), (11, 10), (10, 11)
};

// clang-format off
const TBrushCase BrushCases[] = {
    {"Solid", {{EMR_CREATEBRUSHINDIRECT, 1, 0, RedRef, 0}}, clRed, clRed, clRed},
    {"DibPattern", {[] { auto r = ColourPattern; r.insert(r.begin(), EMR_CREATEDIBPATTERNBRUSHPT); return r; }()},
     clRed, clBlue, clBlue},
    // Bits of 0 take the text colour (red), bits of 1 the background (blue).
    {"MonoPattern",
     {[] { auto r = MonoPattern; r.insert(r.begin(), EMR_CREATEMONOBRUSH); return r; }(),
      {EMR_SETTEXTCOLOR, RedRef}, {EMR_SETBKCOLOR, BlueRef}},
     clBlue, clRed, clRed},
};
// clang-format on

class EmfBrushes : public testing::TestWithParam<TBrushCase> {};

// Brush records put the bitmap header at 32, after 8 header bytes and 6 fields. The colour
// pattern's 40-byte header puts 16 bytes of bits at 72; the mono one adds two 4-byte table
// entries, putting 8 bytes at 80. The expectations take the tile from (0, 0): (10, 10) is its top
// left, (11, 10) the next pixel in that row, (10, 11) the one below.
TEST_P(EmfBrushes, FillWithTheirColoursAndPatterns)
{
    const TBrushCase& c = GetParam();
    TEmfWriter w(40, 40);
    w.Record(EMR_SELECTOBJECT, {NullPen});
    for (const auto& record : c.Records) w.Record(record[0], std::vector<uint32_t>(record.begin() + 1, record.end()));
    w.Record(EMR_SELECTOBJECT, {1});
    w.Record(EMR_RECTANGLE, {0, 0, 40, 40});
    auto bitmap = RenderMetafile(w.Bytes());
    EXPECT_EQ(bitmap->PixelColor(10, 10), c.TopLeft);
    EXPECT_EQ(bitmap->PixelColor(11, 10), c.NextRight);
    EXPECT_EQ(bitmap->PixelColor(10, 11), c.NextDown);
}

INSTANTIATE_TEST_SUITE_P(All, EmfBrushes, testing::ValuesIn(BrushCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Horizontal hatch lines in black: the gaps keep the background in the
// transparent mode and take the background colour in the opaque one.
TEST(EmfBrushes, HatchGapsFollowTheBackgroundMode)
{
    for (uint32_t mode : {TRANSPARENT, OPAQUE}) {
        TEmfWriter w(40, 40);
        w.Record(EMR_SELECTOBJECT, {NullPen});
        // The hatched brush has colour 0, so its lines are black; every pixel in column 20 must be
        // a line or a gap, with at least four lines in the 40 rows.
        w.Record(EMR_CREATEBRUSHINDIRECT, {1, BS_HATCHED, 0, HS_HORIZONTAL});
        w.Record(EMR_SELECTOBJECT, {1});
        w.Record(EMR_SETBKMODE, {mode});
        w.Record(EMR_SETBKCOLOR, {RedRef});
        w.Record(EMR_RECTANGLE, {0, 0, 40, 40});
        auto bitmap = RenderMetafile(w.Bytes());
        int lines = 0, gaps = 0;
        for (int y = 0; y < 40; ++y) {
            TColor c = bitmap->PixelColor(20, y);
            lines += c == clBlack;
            gaps += c == (mode == OPAQUE ? clRed : clWhite);
        }
        EXPECT_GE(lines, 4) << mode;
        EXPECT_EQ(lines + gaps, 40) << mode;
    }
}

}  // namespace

namespace {

struct TRop2Case {
    const char* Name;
    uint32_t Rop2;
    TColor Expected;  // a red box drawn over white
};

// Worked on COLORREFs: red 0x0000FF XOR white 0xFFFFFF is 0xFFFF00, aqua, and NOT red gives the
// same; red AND white is red; R2_NOT ignores the pen and turns white to black; R2_NOP leaves
// white.
const TRop2Case Rop2Cases[] = {
    {"CopyPen", R2_COPYPEN, clRed},
    {"Black", R2_BLACK, clBlack},
    {"White", R2_WHITE, clWhite},
    {"Nop", R2_NOP, clWhite},
    {"Not", R2_NOT, clBlack},
    {"XorPen", R2_XORPEN, clAqua},
    {"NotCopyPen", R2_NOTCOPYPEN, clAqua},
    {"MaskPen", R2_MASKPEN, clRed},
};

class EmfRop2 : public testing::TestWithParam<TRop2Case> {};

TEST_P(EmfRop2, CombinesTheBrushWithTheBackground)
{
    TEmfWriter w = BlackFill();
    // Brush 1 is solid red, and BlackFill's pen keeps any outline out of the checked pixel.
    w.Record(EMR_CREATEBRUSHINDIRECT, {1, 0, 0x0000FF, 0});
    w.Record(EMR_SELECTOBJECT, {1});
    w.Record(EMR_SETROP2, {GetParam().Rop2});
    w.Record(EMR_RECTANGLE, {0, 0, 40, 40});
    EXPECT_EQ(RenderMetafile(w.Bytes())->PixelColor(20, 20), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(All, EmfRop2, testing::ValuesIn(Rop2Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

struct TBlitCase {
    const char* Name;
    uint32_t Rop;
    TColor Expected;  // a red source over blue, with a green brush selected
};

// With red 0x0000FF as source and blue 0xFF0000 beneath, OR and XOR both give 0xFF00FF, fuchsia,
// and AND gives black; PatCopy takes the green brush, and Destination keeps blue.
const TBlitCase BlitCases[] = {
    {"SrcCopy", 0x00CC0020, clRed},       {"SrcPaint", 0x00EE0086, clFuchsia}, {"SrcAnd", 0x008800C6, clBlack},
    {"SrcInvert", 0x00660046, clFuchsia}, {"PatCopy", 0x00F00021, clLime},     {"Blackness", 0x00000042, clBlack},
    {"Whiteness", 0x00FF0062, clWhite},   {"Destination", 0x00AA0029, clBlue},
};

class EmfStretchBlt : public testing::TestWithParam<TBlitCase> {};

TEST_P(EmfStretchBlt, AppliesItsRasterOperation)
{
    // The picture is filled blue first and the green brush selected after, so source, destination
    // and pattern all differ. Eight header bytes and 25 fields put the source header at 108, and
    // the 1 x 1 pixel takes 4 bytes at 148, 3 padded to 4. It is stretched over (10, 10, 30, 30),
    // while (5, 5) stays blue.
    TEmfWriter w(40, 40);
    w.Record(EMR_SELECTOBJECT, {NullPen});
    w.Record(EMR_CREATEBRUSHINDIRECT, {1, 0, 0xFF0000, 0});
    w.Record(EMR_SELECTOBJECT, {1});
    w.Record(EMR_RECTANGLE, {0, 0, 40, 40});
    w.Record(EMR_CREATEBRUSHINDIRECT, {2, 0, 0x00FF00, 0});
    w.Record(EMR_SELECTOBJECT, {2});
    // clang-format off
    w.Record(EMR_STRETCHBLT,
             {0, 0, 40, 40, 10, 10, 20, 20, GetParam().Rop, 0, 0,  // bounds, destination, operation, source
              One, 0, 0, One, 0, 0, 0xFFFFFF, DIB_RGB_COLORS,       // source transform, colour, usage
              108, 40, 148, 4, 1, 1,                                 // header and bits, source size
              40, 1, 1, 0x00180001, BI_RGB, 4, 0, 0, 0, 0, 0x00FF0000});  // one red pixel
    // clang-format on
    auto bitmap = RenderMetafile(w.Bytes());
    EXPECT_EQ(bitmap->PixelColor(20, 20), GetParam().Expected);
    EXPECT_EQ(bitmap->PixelColor(5, 5), clBlue);
}

INSTANTIATE_TEST_SUITE_P(All, EmfStretchBlt, testing::ValuesIn(BlitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
