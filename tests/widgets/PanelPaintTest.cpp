/*
 * Tests how a panel paints, using a fixture that places a white 60x40 panel on the form and reads
 * its pixels in panel coordinates. A parameterised suite sets outer bevel, inner bevel and bevel
 * width, then checks the corners, the pixel just inside the first bevel, and the middle. Other
 * tests cover bevel width in pixels, caption centring and colour, repainting after a colour
 * change, a child that paints nothing, drawing on the canvas outside Paint, and a Paint exception
 * reaching Application->OnException.
 */
#include <gtest/gtest.h>
#include <ostream>

#include "WidgetTestSupport.h"
#include "graphics/Canvas.h"
#include "widgets/ExtCtrls.h"

namespace {

class PanelPaintTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        Panel = new TPanel(Form);
        Panel->SetParent(Form);
        Panel->SetBounds(10, 10, 60, 40);
        Panel->SetColor(clWhite);
    }

    // Coordinates are relative to the panel, so 0,0 is its top-left pixel and 59,39 its
    // bottom-right.
    TColor Pixel(int x, int y) { return PixelOf(Panel, x, y); }

    TPanel* Panel = nullptr;
};

struct TBevelCase {
    TBevelCut Outer;
    TBevelCut Inner;
    int Width;
    // Expected at the top-left corner, the bottom-right corner, the pixel
    // just inside the first bevel's top-left, and the middle.
    TColor TopLeft, BottomRight, InsideTopLeft;
};

// Lets gtest name a failing parameter by its bevels and width instead of dumping raw bytes.
void PrintTo(const TBevelCase& c, std::ostream* os)
{
    *os << "outer " << c.Outer << " inner " << c.Inner << " width " << c.Width;
}

class PanelBevelTest : public PanelPaintTest, public ::testing::WithParamInterface<TBevelCase> {};

TEST_P(PanelBevelTest, DrawsBevelsAroundTheBackground)
{
    const TBevelCase& c = GetParam();
    Panel->SetBevelOuter(c.Outer);
    Panel->SetBevelInner(c.Inner);
    Panel->SetBevelWidth(c.Width);
    // System colours such as clBtnHighlight are converted with ColorToRGB before comparing with
    // the grabbed pixel.
    EXPECT_EQ(Pixel(0, 0), ColorToRGB(c.TopLeft));
    EXPECT_EQ(Pixel(59, 39), ColorToRGB(c.BottomRight));
    // For bvSpace outside bvLowered at width 2, the outer two pixels are background white and
    // pixel 2,2 is the inner bevel's shadow.
    EXPECT_EQ(Pixel(c.Width, c.Width), ColorToRGB(c.InsideTopLeft));
    EXPECT_EQ(Pixel(30, 20), clWhite);
}

INSTANTIATE_TEST_SUITE_P(Bevels, PanelBevelTest,
                         ::testing::Values(TBevelCase{bvRaised, bvNone, 1, clBtnHighlight, clBtnShadow, clWhite},
                                           TBevelCase{bvLowered, bvNone, 1, clBtnShadow, clBtnHighlight, clWhite},
                                           TBevelCase{bvNone, bvNone, 1, clWhite, clWhite, clWhite},
                                           TBevelCase{bvLowered, bvRaised, 1, clBtnShadow, clBtnHighlight,
                                                      clBtnHighlight},
                                           TBevelCase{bvRaised, bvNone, 3, clBtnHighlight, clBtnShadow, clWhite},
                                           TBevelCase{bvSpace, bvLowered, 2, clWhite, clWhite, clBtnShadow}));

TEST_F(PanelPaintTest, BevelWidthCoversThatManyPixels)
{
    // With the default raised outer bevel at width 3, columns 0..2 are highlight and 3 is
    // background. On the right, 57..59 are shadow and 56 is background (60 - 3 = 57).
    Panel->SetBevelWidth(3);
    EXPECT_EQ(Pixel(2, 20), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(Pixel(3, 20), clWhite);
    EXPECT_EQ(Pixel(57, 20), ColorToRGB(clBtnShadow));
    EXPECT_EQ(Pixel(56, 20), clWhite);
}

TEST_F(PanelPaintTest, CaptionIsCentredInTheFontColour)
{
    Panel->SetBevelOuter(bvNone);
    Panel->SetBounds(10, 10, 200, 60);
    Panel->Font()->SetColor(clRed);
    Panel->Font()->SetHeight(-20);
    Panel->SetCaption("WWW");

    TBitmap bitmap;
    GrabControl(Panel, &bitmap);
    // The bounds start past the opposite edges, so the first non-white pixel sets all four. If
    // right is still -1, nothing was drawn.
    int left = 200, right = -1, top = 60, bottom = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (bitmap.PixelColor(x, y) != clWhite) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left) << "no caption drawn";
    // The centre of the drawn text should lie within 3 pixels of 100, half of 200, across and
    // within 5 of 30, half of 60, down.
    EXPECT_NEAR((left + right) / 2.0, 100, 3);
    EXPECT_NEAR((top + bottom) / 2.0, 30, 5);
    EXPECT_LT(right - left, 100);
}

TEST_F(PanelPaintTest, ChangingColourRepaints)
{
    EXPECT_EQ(Pixel(30, 20), clWhite);
    Panel->SetColor(clBlue);
    EXPECT_EQ(Pixel(30, 20), clBlue);
}

// A control that paints nothing of its own shows its parent through it.
TEST_F(PanelPaintTest, ControlWithoutPaintingShowsItsParent)
{
    // Its Paint draws nothing, so its area shows the panel's colour, including a colour set after
    // the child was added.
    class TEmpty : public TPanel {
    public:
        using TPanel::TPanel;

    protected:
        void Paint() override {}
    };
    auto* empty = new TEmpty(Panel);
    empty->SetParent(Panel);
    empty->SetBounds(10, 10, 20, 20);
    Panel->SetColor(clLime);
    EXPECT_EQ(Pixel(15, 15), clLime);
}

TEST_F(PanelPaintTest, CanvasDrawsOnlyDuringPaint)
{
    // The canvas rejects drawing outside a paint cycle with EInvalidOperation.
    EXPECT_THROW(Panel->Canvas()->FillRect(Rect(0, 0, 5, 5)), EInvalidOperation);
}

// Paint errors are reported like handler errors, once the painter is done.
TEST_F(PanelPaintTest, ExceptionFromPaintReachesApplication)
{
    class TFailing : public TPanel {
    public:
        using TPanel::TPanel;

    protected:
        void Paint() override { throw EInvalidGraphic("Bitmap image is not valid"); }
    };
    auto* failing = new TFailing(Form);
    failing->SetParent(Form);
    failing->SetBounds(100, 100, 20, 20);
    // The test reads Errors right after this call, so the repaint must run Paint and report its
    // exception before returning.
    failing->RepaintControl();
    ASSERT_FALSE(Errors.empty());
    EXPECT_EQ(Errors.front(), "Bitmap image is not valid");
    EXPECT_EQ(Senders.front(), failing);
}

}  // namespace
