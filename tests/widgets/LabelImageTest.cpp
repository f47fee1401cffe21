/*
 * Tests labels and images, the two graphic controls that their parent paints. Labels are checked
 * for having no window, for showing only while parented, for autosizing, for opaque and
 * transparent backgrounds, and for using the parent's colour and font. Images are checked for the
 * bitmap their canvas creates, for where a picture is placed, and for canvas drawing showing on
 * screen. Pixels are read back through FormTest's PixelOf.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "graphics/Canvas.h"
#include "graphics/Picture.h"
#include "widgets/ExtCtrls.h"
#include "widgets/StdCtrls.h"

namespace {

using LabelTest = FormTest;

TEST_F(LabelTest, LabelWithoutParentIsNeverShownAndHasNoWindow)
{
    // Owned by Application but never parented, so it is deleted explicitly at the end instead of
    // going with the form.
    auto* label = new TLabel(Application);
    label->SetCaption("2024/01/02 03:04:05");
    label->SetVisible(true);
    Application->ProcessMessages();
    EXPECT_FALSE(label->HandleAllocated());
    EXPECT_FALSE(label->Showing());
    EXPECT_EQ(label->GetText(), "2024/01/02 03:04:05");
    delete label;
}

// A label is painted by its parent: it never gets a window of its own.
TEST_F(LabelTest, LabelShowsOnceItHasAParentAndHidesWithoutOne)
{
    auto* label = new TLabel(Form);
    label->SetCaption("Label");
    label->SetParent(Form);
    EXPECT_FALSE(label->HasWindow());
    EXPECT_FALSE(label->HandleAllocated());
    // Asking a windowless control for its handle throws instead of creating a window.
    EXPECT_THROW(label->Handle(), EInvalidOperation);
    EXPECT_TRUE(label->Showing());
    label->SetParent(nullptr);
    EXPECT_FALSE(label->Showing());
}

TEST_F(LabelTest, AutoSizeFollowsCaptionAndFontUntilSwitchedOff)
{
    auto* label = new TLabel(Form);
    label->SetParent(Form);
    label->SetCaption("ab");
    // Both sizes come from autosizing to the caption and font, and they serve as baselines for the
    // growth checks below.
    const int shortWidth = label->Width();
    const int lineHeight = label->Height();
    EXPECT_GT(shortWidth, 0);
    EXPECT_GT(lineHeight, 0);

    label->SetCaption("abcdefgh");
    EXPECT_GT(label->Width(), shortWidth);
    label->Font()->SetSize(20);
    EXPECT_GT(label->Height(), lineHeight);

    // With autosize off, the width set by hand stays at 80 whatever caption follows.
    label->SetAutoSize(false);
    label->SetWidth(80);
    label->SetCaption("a much longer caption than before");
    EXPECT_EQ(label->Width(), 80);
}

TEST_F(LabelTest, OpaqueLabelFillsWithItsColourTransparentOneDoesNot)
{
    Form->SetColor(clYellow);
    auto* label = new TLabel(Form);
    label->SetParent(Form);
    // A single space gives the label a non-empty autosized area with no visible text, so pixel 0,0
    // shows the background.
    label->SetCaption(" ");
    label->SetColor(clAqua);
    EXPECT_EQ(PixelOf(label, 0, 0), clAqua);
    label->SetTransparent(true);
    EXPECT_EQ(PixelOf(label, 0, 0), clYellow);
}

TEST_F(LabelTest, LabelTakesItsParentsColourAndFontUntilItsOwnAreSet)
{
    Form->SetColor(clWhite);
    Form->Font()->SetName(MSPGothicFontName);
    auto* label = new TLabel(Form);
    label->SetParent(Form);
    EXPECT_EQ(label->Color(), clWhite);
    EXPECT_EQ(label->Font()->Name(), MSPGothicFontName);

    // Setting the label's own font size clears ParentFont, so the later change to the form's font
    // name no longer reaches it. Its colour is still taken from the form, so the form's red shows
    // through.
    label->Font()->SetSize(9);
    Form->Font()->SetName("Tahoma");
    Form->SetColor(clRed);
    EXPECT_EQ(label->Font()->Name(), MSPGothicFontName);
    EXPECT_FALSE(label->ParentFont());
    EXPECT_EQ(label->Color(), clRed);
}

using ImageTest = FormTest;

TEST_F(ImageTest, CanvasOfAnEmptyPictureIsA24BitBitmapOfTheControlsSize)
{
    auto* image = new TImage(Form);
    image->SetBounds(0, 0, 40, 30);
    TCanvas* canvas = image->Canvas();
    // Asking for the canvas of an empty picture creates a 24-bit TBitmap sized to the control at
    // that moment, here 40x30.
    auto* bitmap = dynamic_cast<TBitmap*>(image->Picture()->Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Canvas(), canvas);
    EXPECT_EQ(bitmap->Width(), 40);
    EXPECT_EQ(bitmap->Height(), 30);
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit);

    // Later size changes leave the bitmap alone.
    image->SetBounds(0, 0, 80, 60);
    // The bitmap keeps its 40x30 size after the control grows to 80x60.
    EXPECT_EQ(image->Canvas(), canvas);
    EXPECT_EQ(bitmap->Width(), 40);
}

TEST_F(ImageTest, PicturePaintsAtTheTopLeftCorner)
{
    Form->SetColor(clWhite);
    auto* image = new TImage(Form);
    image->SetParent(Form);
    image->SetBounds(10, 10, 40, 30);
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(20, 10);
    picture.Canvas()->Brush()->SetColor(clRed);
    picture.Canvas()->FillRect(Rect(0, 0, 20, 10));
    // The 20x10 red picture is smaller than the 40x30 image. Pixels 0..19 by 0..9 are red, and
    // column 20 and row 10 show the form's white.
    image->Picture()->SetGraphic(&picture);

    EXPECT_EQ(PixelOf(image, 0, 0), clRed);
    EXPECT_EQ(PixelOf(image, 19, 9), clRed);
    EXPECT_EQ(PixelOf(image, 20, 9), clWhite);
    EXPECT_EQ(PixelOf(image, 19, 10), clWhite);
}

TEST_F(ImageTest, DrawingOnTheCanvasShowsOnScreen)
{
    auto* image = new TImage(Form);
    image->SetParent(Form);
    image->SetBounds(10, 10, 40, 30);
    image->Canvas()->Brush()->SetColor(clBlue);
    image->Canvas()->FillRect(Rect(5, 5, 10, 10));
    // FillRect(5,5,10,10) covers pixels 5..9, so 7,7 is inside the filled square and 2,2 is
    // outside it.
    EXPECT_EQ(PixelOf(image, 7, 7), clBlue);
    EXPECT_EQ(PixelOf(image, 2, 2), clWhite);
}

}  // namespace
