// Graphic controls (images, labels) have no window: their parent paints them
// and passes them the mouse input over them.
#include <gtest/gtest.h>

#include <vector>

#include "WidgetTestSupport.h"
#include "graphics/Canvas.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Simulate.h"

namespace {

class GraphicControlTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        Panel = new TPanel(Form);
        Panel->SetParent(Form);
        Panel->SetBounds(20, 20, 200, 150);
        Image = new TImage(Form);
        Image->SetParent(Panel);
        Image->SetBounds(10, 10, 40, 30);
        Record(Panel, "panel");
        Record(Image, "image");
        Application->ProcessMessages();
    }

    void Record(TControl* control, const String& name)
    {
        control->OnMouseDown = [this, name](TObject*, TMouseButton, TShiftState, int x, int y) {
            Log.push_back(name + " down " + std::to_string(x) + "," + std::to_string(y));
        };
        control->OnMouseMove = [this, name](TObject*, TShiftState, int x, int y) {
            Log.push_back(name + " move " + std::to_string(x) + "," + std::to_string(y));
        };
        control->OnMouseUp = [this, name](TObject*, TMouseButton, TShiftState, int x, int y) {
            Log.push_back(name + " up " + std::to_string(x) + "," + std::to_string(y));
        };
        control->OnClick = [this, name](TObject*) { Log.push_back(name + " click"); };
    }

    static void Fill(TImage* image, TColor color)
    {
        image->Canvas()->Brush()->SetColor(color);
        image->Canvas()->FillRect(Rect(0, 0, image->Width(), image->Height()));
    }

    TPanel* Panel = nullptr;
    TImage* Image = nullptr;
    std::vector<String> Log;
};

TEST_F(GraphicControlTest, MouseOverItReachesItInItsOwnCoordinates)
{
    EXPECT_FALSE(Image->HasWindow());
    SimulateClick(Panel, 15, 12);
    SimulateClick(Panel, 60, 12);
    SimulateClick(Image, 39, 29);
    const std::vector<String> expected = {"image down 5,2",   "image click", "image up 5,2",
                                          "panel down 60,12", "panel click", "panel up 60,12",
                                          "image down 39,29", "image click", "image up 39,29"};
    EXPECT_EQ(Log, expected);
}

// A press keeps the input with the control it began on; a release outside
// it clicks nothing.
TEST_F(GraphicControlTest, PressHoldsTheInputUntilTheRelease)
{
    SimulateMouseDown(Panel, mbLeft, TShiftState(), 15, 15);
    SimulateMouseMove(Panel, TShiftState{ssLeft}, 100, 90);
    SimulateMouseUp(Panel, mbLeft, TShiftState{ssLeft}, 100, 90);
    SimulateMouseMove(Panel, TShiftState(), 101, 90);
    const std::vector<String> expected = {"image down 5,5", "image move 90,80", "image up 90,80", "panel move 101,90"};
    EXPECT_EQ(Log, expected);
}

TEST_F(GraphicControlTest, HiddenOneLetsTheInputThrough)
{
    Image->Hide();
    SimulateClick(Panel, 15, 15);
    const std::vector<String> expected = {"panel down 15,15", "panel click", "panel up 15,15"};
    EXPECT_EQ(Log, expected);
}

// Graphic controls lie over their parent in the order they were added, and
// windowed siblings lie over them.
TEST_F(GraphicControlTest, PaintsInOrderUnderWindowedSiblings)
{
    Panel->SetColor(clWhite);
    auto* later = new TImage(Form);
    later->SetParent(Panel);
    later->SetBounds(30, 20, 40, 30);
    auto* cover = new TPanel(Form);
    cover->SetParent(Panel);
    cover->SetBounds(60, 40, 20, 20);
    cover->SetBevelOuter(bvNone);
    cover->SetColor(clLime);
    Fill(Image, clRed);
    Fill(later, clBlue);
    Application->ProcessMessages();

    EXPECT_EQ(PixelOf(Panel, 12, 12), clRed);
    EXPECT_EQ(PixelOf(Panel, 35, 25), clBlue);  // both images; the later one shows
    EXPECT_EQ(PixelOf(Panel, 65, 45), clLime);  // the windowed sibling covers it
    EXPECT_EQ(PixelOf(Panel, 100, 100), clWhite);
    EXPECT_EQ(PixelOf(later, 0, 0), clBlue);

    later->SetLeft(120);  // moved away: the place it left shows the parent again
    Application->ProcessMessages();
    EXPECT_EQ(PixelOf(Panel, 55, 45), clWhite);
    EXPECT_EQ(PixelOf(Panel, 125, 25), clBlue);
}

TEST_F(GraphicControlTest, ScreenPlacesAreItsParentsMoved)
{
    const TPoint origin = Panel->ClientToScreen(Point(10, 10));
    EXPECT_EQ(Image->ClientToScreen(Point(0, 0)), origin);
    EXPECT_EQ(Image->ScreenToClient(origin), Point(0, 0));
    auto* loose = new TImage(Form);
    EXPECT_THROW(loose->ClientToScreen(Point(0, 0)), EInvalidOperation);
}

}  // namespace
