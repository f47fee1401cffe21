/*
 * Checks what a thumbnail panel and a no-paint panel put on screen by grabbing controls from
 * PanelTest's shown form and reading their pixels. Panel is 120 x 120 at (8, 8), silver on a white
 * form. While Repaint is off the panel draws no background of its own, so a white pixel means the
 * form shows through and a silver one means the panel or its caption painted there. TCountingPanel
 * counts Paint calls to tell when a setter repaints; NopaintPanelTest sets a TNopaintPanel beside
 * a TPanel with the same settings so their grabs can be compared pixel by pixel.
 */
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "controls/NopaintPanel.h"
#include "graphics/Graphic.h"
#include "graphics/Picture.h"
#include "widgets/StdCtrls.h"

namespace {

TEST_F(PanelTest, AFreshPanelShowsAnEmptyPictureAreaAndTheCaptionLabel)
{
    EXPECT_EQ(Panel->label->Caption(), "Label");
    EXPECT_EQ(Panel->image->Picture()->Graphic(), nullptr);
    // Left, top, width, height: the picture area covers x 10 to 89 and y 10 to 79.
    EXPECT_EQ(ImageBounds(), Bounds(10, 10, 80, 70));
    const std::unique_ptr<TBitmap> shown = Grab(Panel);
    // Samples every seventh pixel of that area, e.g. x = 10, 17, …, 87, so an empty picture must
    // leave it all white.
    for (int y = 10; y < 80; y += 7)
        for (int x = 10; x < 90; x += 7) ASSERT_EQ(shown->PixelColor(x, y), clWhite) << x << "," << y;
}

// The frame is the outermost row and column on each side, index 0 and 119 of the 120-pixel panel.
TEST_F(PanelTest, TheFrameLineRunsAlongTheEdges)
{
    Panel->SetFrameColor(clRed);
    const std::unique_ptr<TBitmap> shown = Grab(Panel);
    for (int i = 0; i < 120; ++i) {
        ASSERT_EQ(shown->PixelColor(i, 0), clRed) << i;
        ASSERT_EQ(shown->PixelColor(i, 119), clRed) << i;
        ASSERT_EQ(shown->PixelColor(0, i), clRed) << i;
        ASSERT_EQ(shown->PixelColor(119, i), clRed) << i;
    }
    // One pixel in is white on each side, so the line is one pixel wide and the panel paints
    // nothing inside it.
    EXPECT_EQ(shown->PixelColor(60, 1), clWhite);
    EXPECT_EQ(shown->PixelColor(1, 60), clWhite);
    EXPECT_EQ(shown->PixelColor(118, 90), clWhite);
    EXPECT_EQ(shown->PixelColor(60, 118), clWhite);
}

TEST_F(PanelTest, TheDefaultFrameIsInTheButtonFaceColour)
{
    EXPECT_EQ(Panel->FrameColor(), clBtnFace);
    // clBtnFace is a system colour value, not an RGB value, so it is converted before being
    // compared with a grabbed pixel.
    EXPECT_EQ(Grab(Panel)->PixelColor(60, 0), ColorToRGB(clBtnFace));
}

TEST_F(PanelTest, PaintingLaysTheCaptionOutUnderThePictureArea)
{
    // Placed for the constructor's 100-pixel size until the next paint.
    Panel->RepaintControl();
    // The caption sits two pixels under the 100-pixel panel body and is as wide as the picture
    // area allows, 100 pixels.
    EXPECT_EQ(Panel->label->BoundsRect(), Bounds(10, 102, 100, Panel->label->Height()));
    EXPECT_GT(Panel->label->Height(), 8);
    EXPECT_LT(Panel->label->Height(), 18);

    // The caption's background, in the panel's colour, spans 10 to 109.
    const std::unique_ptr<TBitmap> shown = Grab(Panel);
    // x 9 and x 110 are just outside the caption's 100 pixels, so they still show the form's
    // white.
    EXPECT_EQ(shown->PixelColor(9, 103), clWhite);
    EXPECT_EQ(shown->PixelColor(10, 103), clSilver);
    EXPECT_EQ(shown->PixelColor(109, 103), clSilver);
    EXPECT_EQ(shown->PixelColor(110, 103), clWhite);
}

TEST_F(PanelTest, LabelVisibleTakesEffectAtTheNextPaint)
{
    Panel->RepaintControl();
    // LabelVisible is a plain field: the label itself changes only when the panel next paints.
    Panel->LabelVisible = false;
    EXPECT_TRUE(Panel->label->Visible());
    Panel->RepaintControl();
    EXPECT_FALSE(Panel->label->Visible());
    Application->ProcessMessages();
    // With the caption hidden, its former spot no longer shows the silver caption background.
    EXPECT_EQ(Grab(Panel)->PixelColor(20, 105), clWhite);

    Panel->LabelVisible = true;
    Panel->RepaintControl();
    EXPECT_TRUE(Panel->label->Visible());
}

TEST_F(PanelTest, RepaintAlsoPaintsThePanelItself)
{
    EXPECT_EQ(Grab(Panel)->PixelColor(50, 90), clWhite);
    // With Repaint on, the panel fills its background with its own colour, so the same pixel turns
    // from white to silver.
    Panel->Repaint = true;
    EXPECT_EQ(Grab(Panel)->PixelColor(50, 90), clSilver);
}

// Counts its paints.
class TCountingPanel : public TThumbPanelEx {
public:
    using TThumbPanelEx::TThumbPanelEx;
    // Public so the test can read it straight after a synchronous repaint.
    int Paints = 0;

protected:
    void Paint() override
    {
        ++Paints;
        TThumbPanelEx::Paint();
    }
};

TEST_F(PanelTest, SetFrameColorWaitsForTheNextPaint)
{
    auto* counting = new TCountingPanel(Form);
    counting->SetParent(Form);
    counting->SetBounds(200, 8, 120, 120);
    // The first paint moves the caption, which brings one more.
    Application->ProcessMessages();
    counting->RepaintControl();
    Application->ProcessMessages();
    const int painted = counting->Paints;
    ASSERT_GT(painted, 0);

    // SetFrameColor only stores the colour: processing messages after it must not add a paint.
    counting->SetFrameColor(clRed);
    Application->ProcessMessages();
    EXPECT_EQ(counting->Paints, painted);

    // RepaintControl paints at once, with no message processing, and the grab then shows the
    // stored red.
    counting->RepaintControl();
    EXPECT_GT(counting->Paints, painted);
    EXPECT_EQ(Grab(counting)->PixelColor(60, 0), clRed);
}

// Side by side on the form: a no-paint panel and a plain panel of the same
// settings, each holding a small green panel.
class NopaintPanelTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        Nopaint = new TNopaintPanel(Form);
        Plain = new TPanel(Form);
        int left = 140;
        // The cast gives the initializer list one element type, TPanel*, for the two different
        // panels.
        for (TPanel* panel : {static_cast<TPanel*>(Nopaint), Plain}) {
            panel->SetParent(Form);
            panel->SetBounds(left, 8, 110, 70);
            panel->SetColor(clRed);
            panel->SetBevelWidth(2);
            panel->SetBevelInner(bvLowered);
            panel->SetCaption("Caption");
            // Owned by the form but parented to the panel, so it draws inside the panel at (4, 4).
            auto* child = new TPanel(Form);
            child->SetParent(panel);
            child->SetBounds(4, 4, 20, 20);
            child->SetColor(clLime);
            child->SetBevelOuter(bvNone);
            // The second panel goes at x 260, 120 to the right and clear of the first.
            left += 120;
        }
        Application->ProcessMessages();
    }

    TNopaintPanel* Nopaint = nullptr;
    TPanel* Plain = nullptr;
};

TEST_F(NopaintPanelTest, SwitchedOffOnlyItsChildrenPaint)
{
    // A TNopaintPanel starts with Repaint off, unlike what SetUp sets for the comparison panel.
    EXPECT_FALSE(Nopaint->Repaint);
    const std::unique_ptr<TBitmap> shown = Grab(Nopaint);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 110; ++x) {
            const bool inChild = x >= 4 && x < 24 && y >= 4 && y < 24;
            // Only the lime child paints; bevel, caption and red colour are all missing, so the
            // form's white shows everywhere else.
            ASSERT_EQ(shown->PixelColor(x, y), inChild ? clLime : clWhite) << x << "," << y;
        }
}

TEST_F(NopaintPanelTest, SwitchedOnItLooksLikeAPanel)
{
    Nopaint->Repaint = true;
    const std::unique_ptr<TBitmap> nopaint = Grab(Nopaint);
    const std::unique_ptr<TBitmap> plain = Grab(Plain);
    ASSERT_EQ(nopaint->Width(), plain->Width());
    ASSERT_EQ(nopaint->Height(), plain->Height());
    for (int y = 0; y < plain->Height(); ++y)
        for (int x = 0; x < plain->Width(); ++x)
            ASSERT_EQ(nopaint->PixelColor(x, y), plain->PixelColor(x, y)) << x << "," << y;
    // (55, 60) lies inside the bevel and below the centred caption, so red here shows both grabs
    // really painted a panel.
    EXPECT_EQ(nopaint->PixelColor(55, 60), clRed);
}

}  // namespace
