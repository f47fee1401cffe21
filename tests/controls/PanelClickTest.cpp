/*
 * Checks which mouse events a thumbnail panel passes to its owner. Presses, clicks and moves on
 * its picture reach the panel's handlers with the panel as sender and coordinates relative to the
 * picture. The frame, margins, gap and caption raise none. The fixture records each event with its
 * sender, button and position.
 */
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "widgets/Simulate.h"
#include "widgets/StdCtrls.h"

namespace {

// Records every event the panel raises.
class PanelEventsTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        Panel->OnClick = [this](TObject* sender) { Events.push_back({"click", sender}); };
        Panel->OnDblClick = [this](TObject* sender) { Events.push_back({"dblclick", sender}); };
        Panel->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState, int x, int y) {
            Events.push_back({"down", sender, button, x, y});
        };
        Panel->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
            // Move events carry no button, so a held left button is stored as mbLeft and anything
            // else as mbMiddle, a button no press in these tests uses.
            Events.push_back({"move", sender, shift.Contains(ssLeft) ? mbLeft : mbMiddle, x, y});
        };
    }

    struct Event {
        String Kind;
        TObject* Sender;
        TMouseButton Button = mbLeft;
        int X = 0, Y = 0;
    };

    std::vector<Event> Events;
};

TEST_F(PanelEventsTest, ThePanelsOwnAreaFiresNothing)
{
    // The frame, the gap under the picture, the right margin, the caption.
    for (const TPoint p : {Point(4, 4), Point(50, 90), Point(105, 40), Point(40, 105)}) {
        SimulateClick(Panel, p.X, p.Y);
        SimulateDblClick(Panel, p.X, p.Y);
        SimulateMouseDown(Panel, mbRight, {ssRight}, p.X, p.Y);
        SimulateMouseUp(Panel, mbRight, {}, p.X, p.Y);
    }
    Application->ProcessMessages();
    // The streamed front() is evaluated only when the expectation fails, that is, only when Events
    // is not empty.
    EXPECT_TRUE(Events.empty()) << Events.front().Kind;
}

TEST_F(PanelEventsTest, ThePicturesClicksReachTheOwnerFromThePanel)
{
    // Panel coordinates; the picture lies at (10, 10).
    SimulateClick(Panel, 30, 25);
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].Kind, "down");
    EXPECT_EQ(Events[0].Sender, Panel);
    // Panel point (30, 25) minus the picture's offset gives (20, 15).
    EXPECT_EQ(Events[0].X, 20);
    EXPECT_EQ(Events[0].Y, 15);
    EXPECT_EQ(Events[1].Kind, "click");
    EXPECT_EQ(Events[1].Sender, Panel);

    Events.clear();
    SimulateDblClick(Panel, 30, 25);
    // A double click also brings presses and clicks, so only the dblclick entries are counted.
    int doubleClicks = 0;
    for (const Event& event : Events)
        if (event.Kind == "dblclick") {
            ++doubleClicks;
            EXPECT_EQ(event.Sender, Panel);
        }
    EXPECT_EQ(doubleClicks, 1);
}

TEST_F(PanelEventsTest, ThePicturesButtonsAndMovesPassThroughUnchanged)
{
    SimulateMouseDown(Panel, mbRight, {ssRight}, 12, 70);
    SimulateMouseUp(Panel, mbRight, {}, 12, 70);
    SimulateMouseMove(Panel, {}, 60, 40);
    // No OnMouseUp handler is assigned and the right press raises no click, so the press and the
    // move are the only entries.
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].Kind, "down");
    EXPECT_EQ(Events[0].Button, mbRight);
    // (12, 70) and (60, 40) minus the picture's (10, 10) give (2, 60) and (50, 30); the right
    // button is reported unchanged.
    EXPECT_EQ(Events[0].X, 2);
    EXPECT_EQ(Events[0].Y, 60);
    EXPECT_EQ(Events[1].Kind, "move");
    EXPECT_EQ(Events[1].Sender, Panel);
    EXPECT_EQ(Events[1].X, 50);
    EXPECT_EQ(Events[1].Y, 30);
}

}  // namespace
