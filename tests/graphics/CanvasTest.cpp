/*
 * Drives the canvas through its drawing calls and reads the results back with PixelColor, Pixels
 * or a Qt image. Each expectation fixes one pixel rule: which edge a fill, line or text box leaves
 * out, how stretching picks source pixels, when an indexed bitmap is converted, how the lock count
 * works and how an external painter behaves. The parameterised fixture repeats the shape tests on
 * each format it is instantiated with, and the other tests pick their formats themselves.
 */
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "base/Exceptions.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"

// Drawing on bitmaps of the two formats a canvas paints on in place, checked
// pixel by pixel against the desktop conventions the callers rely on.

namespace {

// The pixels of a bitmap as text, one character a pixel: '#' for `ink`, '.'
// for white, '?' for anything else.
String Picture(const TBitmap& bitmap, TColor ink = clBlack)
{
    // Rows end in a newline, so a 6 x 5 bitmap gives five lines of six characters and the expected
    // pictures below can be laid out row by row.
    String text;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TColor c = bitmap.PixelColor(x, y);
            text += c == ink ? '#' : c == clWhite ? '.' : '?';
        }
        text += '\n';
    }
    return text;
}

// Each test gets a fresh 6 x 5 bitmap in the format under test; the expectations below treat its
// pixels as white until drawn on and its pen as black.
class CanvasOnBitmap : public ::testing::TestWithParam<TPixelFormat> {
protected:
    void SetUp() override { MakeBitmap(FBitmap, GetParam(), 6, 5); }
    TCanvas* Canvas() { return FBitmap.Canvas(); }
    TBitmap FBitmap;
};

// The brush colour is set before any size is given, so the pixels that SetWidth and SetHeight
// create already take it.
TEST_P(CanvasOnBitmap, NewSizeIsFilledWithTheBrushColour)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(GetParam());
    bitmap.Canvas()->Brush()->SetColor(clRed);
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    EXPECT_EQ(Picture(bitmap, clRed), "###\n###\n");

    TBitmap white;
    white.SetPixelFormat(GetParam());
    white.SetSize(2, 1);
    EXPECT_EQ(Picture(white), "..\n") << "the brush is white unless changed";
}

// Rect(1, 1, 4, 3) covers columns 1 to 3 and rows 1 and 2, because right and bottom are exclusive.
TEST_P(CanvasOnBitmap, FillRectLeavesOutTheRightAndBottomEdges)
{
    Canvas()->Brush()->SetColor(clBlack);
    Canvas()->FillRect(Rect(1, 1, 4, 3));
    EXPECT_EQ(Picture(FBitmap), "......\n"
                                ".###..\n"
                                ".###..\n"
                                "......\n"
                                "......\n");
}

// With the black pen the outline reads '#', while the red brush inside reads '?' to Picture and is
// checked separately at (1, 1); Rectangle(0, 0, 5, 4) paints columns 0 to 4 and rows 0 to 3.
TEST_P(CanvasOnBitmap, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->Rectangle(0, 0, 5, 4);
    EXPECT_EQ(Picture(FBitmap), "#####.\n"
                                "#???#.\n"
                                "#???#.\n"
                                "#####.\n"
                                "......\n");
    EXPECT_EQ(FBitmap.PixelColor(1, 1), clRed);
}

TEST_P(CanvasOnBitmap, ThinLinesLeaveOutTheirEndPoint)
{
    Canvas()->MoveTo(0, 1);
    Canvas()->LineTo(4, 1);
    EXPECT_EQ(Picture(FBitmap), "......\n"
                                "####..\n"
                                "......\n"
                                "......\n"
                                "......\n");
    // The next line starts where the last one left out its end.
    Canvas()->LineTo(5, 1);
    // From (4, 1) to (5, 1) paints column 4 only, then from (5, 1) to (5, 4) paints rows 1 to 3 of
    // column 5; the pen still ends on the point it left out.
    Canvas()->LineTo(5, 4);
    EXPECT_EQ(Canvas()->PenPos(), Point(5, 4));
    EXPECT_EQ(Picture(FBitmap), "......\n"
                                "######\n"
                                ".....#\n"
                                ".....#\n"
                                "......\n");
}

TEST_P(CanvasOnBitmap, PixelsReadAndWriteSinglePixels)
{
    Canvas()->SetPixels(2, 3, clBlue);
    EXPECT_EQ(Canvas()->Pixels(2, 3), clBlue);
    EXPECT_EQ(Canvas()->Pixels(3, 3), clWhite);
    // Coordinates outside the bitmap read as clNone: x = 6 is one past the last column of a
    // 6-pixel width.
    EXPECT_EQ(Canvas()->Pixels(6, 0), clNone);
    EXPECT_EQ(Canvas()->Pixels(-1, 0), clNone);
}

TEST_P(CanvasOnBitmap, EllipseTouchesTheSidesOfItsRectangleOnly)
{
    TBitmap bitmap;
    MakeBitmap(bitmap, GetParam(), 12, 10);
    bitmap.Canvas()->Brush()->SetStyle(bsClear);
    bitmap.Canvas()->Ellipse(1, 2, 11, 9);
    int left = 12, right = -1, top = 10, bottom = -1;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            if (bitmap.PixelColor(x, y) == clBlack) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Right and bottom are turned back into exclusive edges, so the ink must fill columns 1 to 10
    // and rows 2 to 8 and go no further.
    EXPECT_EQ(Rect(left, top, right + 1, bottom + 1), Rect(1, 2, 11, 9));
    EXPECT_EQ(bitmap.PixelColor(6, 5), clWhite) << "a clear brush leaves the inside alone";
}

TEST_P(CanvasOnBitmap, PolygonFillsAndPolylineKeepsThePenPosition)
{
    Canvas()->Brush()->SetColor(clRed);
    // The square's corners belong to the black outline, its inside takes the red brush, and column
    // 5 lies outside it.
    Canvas()->Polygon({Point(0, 0), Point(4, 0), Point(4, 4), Point(0, 4)});
    EXPECT_EQ(FBitmap.PixelColor(2, 2), clRed);
    EXPECT_EQ(FBitmap.PixelColor(0, 0), clBlack);
    EXPECT_EQ(FBitmap.PixelColor(5, 2), clWhite);
    Canvas()->MoveTo(1, 1);
    // Polyline draws from (5, 0) to (5, 3) without touching the pen position set by MoveTo and,
    // like LineTo, leaves out its last point.
    Canvas()->Polyline({Point(5, 0), Point(5, 3)});
    EXPECT_EQ(Canvas()->PenPos(), Point(1, 1));
    EXPECT_EQ(FBitmap.PixelColor(5, 1), clBlack);
    EXPECT_EQ(FBitmap.PixelColor(5, 3), clWhite) << "the last point is left out";
}

INSTANTIATE_TEST_SUITE_P(Formats, CanvasOnBitmap, ::testing::Values(pf24bit, pf32bit, pfDevice));

// The frame a thumbnail panel draws: a 2-pixel pen from corner to corner of
// the full width and height shows as a 1-pixel line inside every edge.
TEST(CanvasFrame, TwoPixelPenAlongTheEdgesOfAPanelSizedBitmap)
{
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        TBitmap bitmap;
        MakeBitmap(bitmap, format, 120, 120);
        TCanvas* canvas = bitmap.Canvas();
        canvas->Pen()->SetColor(clRed);
        canvas->Pen()->SetWidth(2);
        canvas->MoveTo(0, 0);
        // The lines along y = 120 and x = 120 lie one past the last row and column, yet must still
        // colour row 119 and column 119; row 1 and column 118 must stay white.
        canvas->LineTo(120, 0);
        canvas->LineTo(120, 120);
        canvas->LineTo(0, 120);
        canvas->LineTo(0, 0);
        for (int i = 0; i < 120; ++i) {
            ASSERT_EQ(bitmap.PixelColor(i, 0), clRed) << "top, x = " << i;
            ASSERT_EQ(bitmap.PixelColor(i, 119), clRed) << "bottom, x = " << i;
            ASSERT_EQ(bitmap.PixelColor(0, i), clRed) << "left, y = " << i;
            ASSERT_EQ(bitmap.PixelColor(119, i), clRed) << "right, y = " << i;
        }
        for (int i = 1; i < 119; ++i) {
            ASSERT_EQ(bitmap.PixelColor(i, 1), clWhite) << "inside the top line, x = " << i;
            ASSERT_EQ(bitmap.PixelColor(118, i), clWhite) << "inside the right line, y = " << i;
        }
    }
}

TEST(CanvasText, TextOutDrawsInTheFontColourAndAdvancesThePen)
{
    TBitmap bitmap;
    MakeBitmap(bitmap, pf24bit, 80, 30);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(clBlack);
    canvas->Font()->SetSize(9);
    // The width is measured before drawing so the pen position after TextOut can be predicted: it
    // moves right by that width and keeps its y.
    const int width = canvas->TextWidth("Label");
    EXPECT_GT(width, 10);
    EXPECT_GT(canvas->TextHeight("Label"), 8);
    canvas->TextOut(2, 2, "Label");
    EXPECT_EQ(canvas->PenPos(), Point(2 + width, 2));
    int ink = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            if (bitmap.PixelColor(x, y) != clWhite) {
                ++ink;
                EXPECT_GE(x, 2);
                EXPECT_LT(x, 2 + width + 1);
            }
    EXPECT_GT(ink, 10);
}

TEST(CanvasText, TextRectStaysInsideItsRectangle)
{
    TBitmap bitmap;
    MakeBitmap(bitmap, pf24bit, 60, 20);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetColor(clYellow);
    // Pixels outside Rect(5, 5, 15, 15) must stay white however far the eight W's would reach, and
    // the yellow brush must show at the rectangle's last pixel (14, 14).
    canvas->TextRect(Rect(5, 5, 15, 15), 0, 0, "WWWWWWWW");
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
            if (!inside) {
                ASSERT_EQ(bitmap.PixelColor(x, y), clWhite) << x << ", " << y;
            }
        }
    EXPECT_EQ(bitmap.PixelColor(14, 14), clYellow);
}

// A 4 x 2 source whose every pixel has its own colour.
void MakeSource(TBitmap& source)
{
    // Pixel (x, y) gets red 10 + 40x and green 100y, so all eight differ; SourceColor repeats the
    // formula for the checks, e.g. (3, 1) is RGB(130, 100, 7).
    MakeBitmap(source, pf24bit, 4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) source.Canvas()->SetPixels(x, y, RGB(10 + 40 * x, 100 * y, 7));
}

TColor SourceColor(int x, int y) { return RGB(10 + 40 * x, 100 * y, 7); }

TEST(CanvasStretchDraw, EnlargingRepeatsEachSourcePixel)
{
    TBitmap source;
    MakeSource(source);
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        TBitmap target;
        MakeBitmap(target, format, 10, 6);
        // The 4 x 2 source is stretched onto 8 x 4 pixels from (1, 1), so each source pixel covers
        // a 2 x 2 block: target (6, 4) maps to ((6 - 1) / 2, (4 - 1) / 2) = (2, 1).
        target.Canvas()->StretchDraw(Rect(1, 1, 9, 5), &source);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= 1 && x < 9 && y >= 1 && y < 5;
                const TColor want = inside ? SourceColor((x - 1) / 2, (y - 1) / 2) : clWhite;
                ASSERT_EQ(target.PixelColor(x, y), want) << x << ", " << y;
            }
    }
}

TEST(CanvasStretchDraw, ShrinkingPicksPixelsWithoutAveraging)
{
    TBitmap source;
    MakeSource(source);
    TBitmap target;
    MakeBitmap(target, pf24bit, 2, 1);
    target.Canvas()->StretchDraw(Rect(0, 0, 2, 1), &source);
    // The source pixel under each target pixel's centre.
    EXPECT_EQ(target.PixelColor(0, 0), SourceColor(1, 1));
    // Each target pixel spans two source columns and both rows: the centre of target pixel 1 is at
    // x = 1.5, which scales to source x = 3, and y = 0.5 x 2 = 1.
    EXPECT_EQ(target.PixelColor(1, 0), SourceColor(3, 1));
}

TEST(CanvasStretchDraw, DrawPlacesTheGraphicAtItsOwnSize)
{
    TBitmap source;
    MakeSource(source);
    TBitmap target;
    MakeBitmap(target, pf32bit, 7, 4);
    // Draw keeps the source's 4 x 2 size, so it covers columns 2 to 5 and rows 1 and 2 of the 7 x
    // 4 target.
    target.Canvas()->Draw(2, 1, &source);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
            ASSERT_EQ(target.PixelColor(x, y), inside ? SourceColor(x - 2, y - 1) : clWhite) << x << ", " << y;
        }
}

TEST(CanvasStretchDraw, AnIndexedSourceIsDrawnInItsTableColours)
{
    TBitmap source;
    MakeBitmap(source, pf4bit, 3, 1);
    // Indexes 9 (red), 0 (black), 12 (blue) of the VGA colours.
    static_cast<uint8_t*>(source.ScanLine(0))[0] = 0x90;
    static_cast<uint8_t*>(source.ScanLine(0))[1] = 0xC0;
    TBitmap target;
    MakeBitmap(target, pf24bit, 3, 1);
    target.Canvas()->Draw(0, 0, &source);
    EXPECT_EQ(target.PixelColor(0, 0), clRed);
    EXPECT_EQ(target.PixelColor(1, 0), clBlack);
    EXPECT_EQ(target.PixelColor(2, 0), clBlue);
}

TEST(CanvasOnIndexedBitmap, DrawingConvertsTheBitmapTo24Bits)
{
    TBitmap bitmap;
    MakeBitmap(bitmap, pf8bit, 4, 2, RGB(128, 128, 128));
    EXPECT_EQ(bitmap.Canvas()->Pixels(0, 0), RGB(128, 128, 128));
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit) << "reading pixels converts nothing";
    bitmap.Canvas()->Brush()->SetColor(clRed);
    // Painting is what switches the format to 24 bits, and the unpainted pixel (3, 1) must keep
    // its grey through the conversion.
    bitmap.Canvas()->FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_EQ(bitmap.PixelColor(0, 0), clRed);
    EXPECT_EQ(bitmap.PixelColor(3, 1), RGB(128, 128, 128));
}

TEST(CanvasOnBitmap, ResizingKeepsTheDrawnPixels)
{
    TBitmap bitmap;
    MakeBitmap(bitmap, pf24bit, 4, 3);
    bitmap.Canvas()->Brush()->SetColor(clBlack);
    bitmap.Canvas()->FillRect(Rect(1, 1, 4, 3));
    bitmap.Canvas()->Brush()->SetColor(clRed);
    // The brush is red while the size changes, so the two new columns are filled red and show as
    // '?'; shrinking to two rows drops row 2 and keeps rows 0 and 1 as drawn.
    bitmap.SetWidth(6);
    bitmap.SetHeight(2);
    bitmap.Canvas()->Brush()->SetColor(clBlack);
    bitmap.Canvas()->FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(Picture(bitmap), "#...??\n.###??\n");
}

TEST(CanvasLock, IsReentrantOnTheOwningThread)
{
    TCanvas canvas;
    canvas.Lock();
    canvas.Lock();
    EXPECT_EQ(canvas.LockCount(), 2);
    // TryLock succeeds on the thread already holding the lock and adds a third lock, which is why
    // three Unlock calls bring the count back to 0.
    EXPECT_TRUE(canvas.TryLock());
    canvas.Unlock();
    canvas.Unlock();
    canvas.Unlock();
    EXPECT_EQ(canvas.LockCount(), 0);
}

TEST(CanvasHandle, APlainCanvasRefusesToDraw)
{
    TCanvas canvas;
    EXPECT_THROW(canvas.FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
}

TEST(CanvasHandle, DrawsThroughAnAttachedPainter)
{
    QImage image(5, 5, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas;
    int changes = 0;
    // Counts OnChange calls; the whole sequence below, FillRect included, must fire it exactly
    // once.
    canvas.SetOnChange([&](TObject*) { ++changes; });
    {
        QPainter painter(&image);
        canvas.SetHandle(&painter);
        canvas.Brush()->SetColor(clGreen);
        canvas.FillRect(Rect(1, 1, 3, 3));
        // With a handle from outside, the clip rectangle is the painter's whole 5 x 5 device, and
        // Pixels reads back through the same painter.
        EXPECT_EQ(canvas.ClipRect(), Rect(0, 0, 5, 5));
        EXPECT_EQ(canvas.Pixels(2, 2), clGreen);
        // The handle is cleared while the painter still exists, before it goes out of scope at the
        // end of the block.
        canvas.SetHandle(nullptr);
    }
    EXPECT_FALSE(canvas.HandleAllocated());
    EXPECT_EQ(changes, 1);
    // QImage::pixel returns ARGB, so the mask drops alpha; clGreen is 0x008000, and FillRect's
    // exclusive edges leave (3, 3) white.
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0x008000u);
    EXPECT_EQ(image.pixel(3, 3) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
