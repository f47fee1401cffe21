/*
 * Checks how simulated mouse input reaches controls. TRecordingPanel overrides each mouse
 * notification and writes it as a line of text. The fixture puts the panel on the form at (30,
 * 40), sized 100 x 80, and each test compares the panel's Log with the expected sequence. The
 * tests cover translation into control coordinates, buttons that give no click, the order of a
 * double click, shift state on moves, releases outside the control, input going to a child, event
 * handlers fired by the base class, and exceptions handed to Application.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "WidgetTestSupport.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Simulate.h"

namespace {

// Any button other than mbLeft and mbRight is logged as "middle".
String ButtonName(TMouseButton button) { return button == mbLeft ? "left" : button == mbRight ? "right" : "middle"; }

String ShiftText(TShiftState shift)
{
    // names[i] is indexed by the enum value itself, so this table must follow TShiftStateItem's
    // order from ssShift through ssDouble.
    static const char* names[] = {"Shift", "Alt", "Ctrl", "Left", "Right", "Middle", "Double"};
    String text;
    for (int i = ssShift; i <= ssDouble; ++i)
        if (shift.Contains(static_cast<TShiftStateItem>(i))) text += String(" ") + names[i];
    return text;
}

// Writes down every mouse notification it gets, in order.
class TRecordingPanel : public TPanel {
public:
    using TPanel::TPanel;
    std::vector<String> Log;

protected:
    void Click() override
    {
        Log.push_back("Click");
        // The base Click is still called so that an OnClick handler set by a test runs, as the
        // exception test needs.
        TPanel::Click();
    }
    void DblClick() override { Log.push_back("DblClick"); }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override
    {
        Log.push_back("Down " + ButtonName(button) + " " + std::to_string(x) + "," + std::to_string(y) +
                      ShiftText(shift));
    }
    void MouseMove(TShiftState shift, int x, int y) override
    {
        Log.push_back("Move " + std::to_string(x) + "," + std::to_string(y) + ShiftText(shift));
    }
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override
    {
        Log.push_back("Up " + ButtonName(button) + " " + std::to_string(x) + "," + std::to_string(y) +
                      ShiftText(shift));
    }
};

class ControlInputTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        Panel = new TRecordingPanel(Form);
        Panel->SetParent(Form);
        // With the panel at form (30, 40), the form point (40, 60) is (10, 20) in panel
        // coordinates, as the first test expects.
        Panel->SetBounds(30, 40, 100, 80);
        // Lets the form lay the panel out before any test sends input.
        Application->ProcessMessages();
    }

    TRecordingPanel* Panel = nullptr;
};

using Log = std::vector<String>;

TEST_F(ControlInputTest, ClickReachesTheControlInItsOwnCoordinates)
{
    SimulateClick(Form, 40, 60);
    // The press carries its own button as "Left" in the shift state, the release carries none, and
    // Click falls between them.
    EXPECT_EQ(Panel->Log, (Log{"Down left 10,20 Left", "Click", "Up left 10,20"}));
}

TEST_F(ControlInputTest, RightAndMiddleButtonsGiveNoClick)
{
    // The shift state passed here is {ssShift}, yet the log shows " Shift Right": the pressed
    // button is added. The release passes {ssShift, ssRight} and logs only " Shift": the released
    // button is dropped.
    SimulateMouseDown(Panel, mbRight, TShiftState{ssShift}, 5, 6);
    SimulateMouseUp(Panel, mbRight, TShiftState{ssShift, ssRight}, 5, 6);
    SimulateMouseDown(Panel, mbMiddle, TShiftState(), 7, 8);
    SimulateMouseUp(Panel, mbMiddle, TShiftState{ssMiddle}, 7, 8);
    EXPECT_EQ(Panel->Log,
              (Log{"Down right 5,6 Shift Right", "Up right 5,6 Shift", "Down middle 7,8 Middle", "Up middle 7,8"}));
}

TEST_F(ControlInputTest, DoubleClickGivesOneClickThenDblClickAndADoublePress)
{
    SimulateDblClick(Panel, 3, 4);
    // The first press gives a full click. The second press comes after DblClick, carries Double,
    // and gives no second Click.
    EXPECT_EQ(Panel->Log, (Log{"Down left 3,4 Left", "Click", "Up left 3,4", "DblClick", "Down left 3,4 Left Double",
                               "Up left 3,4"}));
}

TEST_F(ControlInputTest, MovesCarryTheHeldButtonsAndKeys)
{
    SimulateMouseMove(Panel, TShiftState(), 1, 2);
    SimulateMouseMove(Panel, TShiftState{ssCtrl, ssLeft}, 9, 8);
    EXPECT_EQ(Panel->Log, (Log{"Move 1,2", "Move 9,8 Ctrl Left"}));
}

TEST_F(ControlInputTest, ReleaseOutsideStaysWithTheControlButIsNoClick)
{
    SimulateMouseDown(Panel, mbLeft, TShiftState(), 10, 10);
    // At x = 150 the mouse is past the panel's width of 100, yet the move and release still go to
    // the panel that took the press. The release gives no Click.
    SimulateMouseMove(Panel, TShiftState{ssLeft}, 150, 10);
    SimulateMouseUp(Panel, mbLeft, TShiftState{ssLeft}, 150, 10);
    EXPECT_EQ(Panel->Log, (Log{"Down left 10,10 Left", "Move 150,10 Left", "Up left 150,10"}));
}

TEST_F(ControlInputTest, ChildUnderTheMouseTakesTheInputInsteadOfItsParent)
{
    auto* image = new TImage(Panel);
    image->SetParent(Panel);
    // With the image at panel (20, 10), sized 50 x 50, panel (25, 15) is image (5, 5). Panel (69,
    // 59) is image (49, 49), its last pixel.
    image->SetBounds(20, 10, 50, 50);
    Application->ProcessMessages();
    Log imageLog;
    image->OnMouseDown = [&](TObject* sender, TMouseButton button, TShiftState, int x, int y) {
        EXPECT_EQ(sender, image);
        imageLog.push_back("Down " + ButtonName(button) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    image->OnClick = [&](TObject*) { imageLog.push_back("Click"); };

    SimulateClick(Panel, 25, 15);
    SimulateMouseDown(Panel, mbRight, TShiftState(), 69, 59);
    SimulateMouseUp(Panel, mbRight, TShiftState{ssRight}, 69, 59);

    EXPECT_EQ(imageLog, (Log{"Down left 5,5", "Click", "Down right 49,49"}));
    // The panel's own notifications never ran, because the child under the mouse took all of them.
    EXPECT_TRUE(Panel->Log.empty());
}

TEST_F(ControlInputTest, EventsFireFromTheBaseNotifications)
{
    auto* plain = new TPanel(Form);
    plain->SetParent(Form);
    // Form (151, 12) is (1, 2) in this panel and form (152, 13) is (2, 3). The panel is not
    // subclassed, so these entries can only come from the On* events.
    plain->SetBounds(150, 10, 50, 50);
    Application->ProcessMessages();
    Log log;
    plain->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        log.push_back("Down " + std::to_string(x) + "," + std::to_string(y));
    };
    plain->OnMouseMove = [&](TObject*, TShiftState, int x, int y) {
        log.push_back("Move " + std::to_string(x) + "," + std::to_string(y));
    };
    plain->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        log.push_back("Up " + std::to_string(x) + "," + std::to_string(y));
    };
    plain->OnClick = [&](TObject*) { log.push_back("Click"); };
    plain->OnDblClick = [&](TObject*) { log.push_back("DblClick"); };

    SimulateMouseMove(Form, TShiftState(), 151, 12);
    SimulateDblClick(Form, 152, 13);

    EXPECT_EQ(log, (Log{"Move 1,2", "Down 2,3", "Click", "Up 2,3", "DblClick", "Down 2,3", "Up 2,3"}));
}

// An exception that leaves a handler goes to Application, with the control
// as sender; the next action is handled as usual.
TEST_F(ControlInputTest, ExceptionsFromHandlersReachApplicationAndInputGoesOn)
{
    int clicks = 0;
    // The first two clicks throw exceptions of different types and the third returns normally.
    // Errors and Senders are collected by the fixture.
    Panel->OnClick = [&](TObject*) {
        ++clicks;
        if (clicks == 1) throw EConvertError("'x' is not a valid date");
        if (clicks == 2) throw std::runtime_error("out of range");
    };
    for (int i = 0; i < 3; ++i) SimulateClick(Panel, 5, 5);

    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(Errors, (std::vector<String>{"'x' is not a valid date", "out of range"}));
    EXPECT_EQ(Senders, (std::vector<TObject*>{Panel, Panel}));
    // The release that follows each throwing Click is still delivered to the panel.
    EXPECT_EQ(Panel->Log.back(), "Up left 5,5");
}

}  // namespace
