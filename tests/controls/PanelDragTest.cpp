/*
 * Drives drag gestures across two thumbnail panels on one form and checks the owner's events, the
 * drag state, the saved window procedure and the mouse capture at each step. A left drag begins
 * after a press and a move, while a right drag begins at the press itself. At that press the panel
 * sets DragState 2, saves a window procedure and takes the capture. Every gesture must end with
 * all three cleared and no window procedure left behind. The cases cover DragDrop off, drops on
 * the neighbour's picture or its own area, Escape, and deleting the panel in the middle of a
 * right-button drag.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "PanelTestSupport.h"
#include "widgets/Capture.h"
#include "widgets/Cursors.h"
#include "widgets/Simulate.h"
#include "widgets/WindowProcs.h"

namespace {

using Log = std::vector<String>;

// Positions are logged as text so a whole sequence of entries can be compared in one expectation.
String At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
String At(TPoint p) { return At(p.X, p.Y); }

String ButtonName(TMouseButton button) { return button == mbLeft ? "left" : "right"; }

// Form coordinates of the places the gestures use. Panel lies at (8, 8) with
// its picture at (18, 18)-(98, 88); Other lies at (140, 8) with its picture
// at (150, 18)-(230, 88).
const TPoint OnPicture = Point(38, 38);          // (20, 20) of the picture
// Picture coordinates come from subtracting each picture's corner: OnOtherPicture (170, 48) minus
// (150, 18) is (20, 30).
const TPoint OnPanelArea = Point(108, 48);       // right of the picture
const TPoint OnOtherPicture = Point(170, 48);    // (20, 30) of Other's picture
const TPoint OnOtherPanelArea = Point(240, 48);  // right of Other's picture

// Panel with an image file and a second panel, Other, beside it, as the main
// window lays them out. The owner's events of both are written down in
// order; at the end no drag may be left and every window procedure made
// since the start must have been released.
class PanelDragTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // Other sits 132 pixels to the right of Panel, which gives the positions listed above.
        Other = new TThumbPanelEx(Form);
        Other->SetParent(Form);
        Other->SetBounds(140, 8, 120, 120);
        RedBlueBitmap(40, 30)->SaveToFile(Folder / "drag.bmp");
        Panel->SetImageFileName(Folder / "drag.bmp");
        ASSERT_FALSE(Panel->ImageFileName().empty());

        // Only Panel's down and end-drag events and Other's drag-over are logged; a down entry
        // notes when the capture is already held at that moment.
        Panel->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState, int x, int y) {
            Entries.push_back("down " + NameOf(sender) + " " + ButtonName(button) + " " + At(x, y) +
                              (GetCapture() != 0 ? " in a drag" : ""));
        };
        Panel->OnEndDrag = [this](TObject* sender, TObject* target, int x, int y) {
            Entries.push_back("end " + NameOf(sender) + " on " + NameOf(target) + " " + At(x, y));
        };
        Other->OnDragOver = [this](TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept) {
            // Only the entering step is logged, so each entry marks one arrival of the drag over
            // Other's picture.
            if (state == dsDragEnter)
                Entries.push_back("over " + NameOf(sender) + " from " + NameOf(source) + " " + At(x, y));
            // Leaving accept unchanged keeps the picture's own answer; clearing it makes the drop
            // land on no target.
            if (OtherRefuses) accept = false;
        };
        Application->ProcessMessages();
        // The instance count is taken after pending messages are handled, so TearDown compares
        // only what the gestures themselves created.
        Instances = ObjectInstanceCount();
    }

    void TearDown() override
    {
        EXPECT_EQ(GetCapture(), 0u);
        EXPECT_EQ(ObjectInstanceCount(), Instances);
        PanelTest::TearDown();
    }

    // Panel is checked for null because the destroyed-panel cases delete it mid-test.
    String NameOf(TObject* object) const
    {
        if (object == nullptr) return "null";
        if (Panel != nullptr && object == Panel) return "panel";
        if (Panel != nullptr && object == Panel->image) return "picture";
        if (object == Other) return "other";
        if (object == Other->image) return "other picture";
        return "something else";
    }

    // A press, and for the left button a short move that starts the drag.
    void Start(TMouseButton button, TPoint at)
    {
        SimulateMouseDown(Form, button, {}, at.X, at.Y);
        // The move ends 2 pixels to the right, which is why a move logged after a left Start on
        // the picture reads (22, 20).
        if (button == mbLeft) SimulateMouseMove(Form, {ssLeft}, at.X + 2, at.Y);
    }
    // Returns the shift state that goes with a held button; it is passed on every move and on the
    // release of a gesture.
    static TShiftState Held(TMouseButton button)
    {
        return button == mbLeft ? TShiftState{ssLeft} : TShiftState{ssRight};
    }
    void MoveTo(TMouseButton button, TPoint at) { SimulateMouseMove(Form, Held(button), at.X, at.Y); }
    void Release(TMouseButton button, TPoint at) { SimulateMouseUp(Form, button, Held(button), at.X, at.Y); }

    // This is the state a panel must return to after each gesture: no drag state, no intercepted
    // window procedure and no capture.
    void ExpectIdle()
    {
        EXPECT_EQ(Panel->DragState, 0);
        EXPECT_EQ(Panel->SavedWndProc, nullptr);
        EXPECT_EQ(GetCapture(), 0u);
    }

    TempFolder Folder;
    TThumbPanelEx* Other = nullptr;
    bool OtherRefuses = false;
    int Instances = 0;
    Log Entries;
};

TEST_F(PanelDragTest, WithoutDragDropNoGestureStartsADragAndThePicturesEventsStillCome)
{
    // With DragDrop off, moves that begin on the picture still reach the owner after the pointer
    // leaves it, and gestures begun on the panel's own area log nothing.
    Panel->DragDrop = false;
    Panel->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
        Entries.push_back("move " + NameOf(sender) + " " + At(x, y) + (shift.Contains(ssLeft) ? " left" : "") +
                          (shift.Contains(ssRight) ? " right" : ""));
    };
    for (const TMouseButton button : {mbLeft, mbRight})
        for (const TPoint at : {OnPicture, OnPanelArea}) {
            Start(button, at);
            MoveTo(button, OnOtherPicture);
            EXPECT_EQ(GetCapture(), 0u) << ButtonName(button) << " at " << At(at);
            Release(button, OnOtherPicture);
        }
    // Moves leave the picture's bounds while its button is held.
    EXPECT_EQ(Entries, (Log{"down panel left 20,20", "move panel 22,20 left", "move panel 152,30 left",
                            "down panel right 20,20", "move panel 152,30 right"}));
    // No drag was finished, so the picture's hint stays empty.
    EXPECT_EQ(Panel->image->Hint(), "");
    ExpectIdle();
}

TEST_F(PanelDragTest, ARightPressOnThePictureReachesTheOwnerBeforeTheDragBegins)
{
    // The right press starts the drag at once, with DragState 2, a saved window procedure and the
    // capture on the panel's window. The down entry still shows no capture was held when the owner
    // heard of the press.
    SimulateMouseDown(Form, mbRight, {}, OnPicture.X, OnPicture.Y);
    EXPECT_EQ(Entries, (Log{"down panel right 20,20"}));
    EXPECT_TRUE(Panel->image->Dragging());
    EXPECT_EQ(Panel->DragState, 2);
    EXPECT_NE(Panel->SavedWndProc, nullptr);
    EXPECT_EQ(Panel->CaptureWnd, GetCapture());
    Release(mbRight, OnPicture);
    ExpectIdle();
}

struct TThumbDrag {
    const char* Name;
    TMouseButton Button;
    TPoint Start;
};

void PrintTo(const TThumbDrag& drag, std::ostream* os) { *os << drag.Name; }

class ThumbDragTest : public PanelDragTest, public ::testing::WithParamInterface<TThumbDrag> {};

TEST_P(ThumbDragTest, DropsWhereItsOwnButtonIsReleased)
{
    // Runs each button from the picture and from the panel's own area.
    const TThumbDrag& c = GetParam();
    const bool right = c.Button == mbRight;
    const bool fromPicture = c.Start == OnPicture;
    TControl* source = fromPicture ? static_cast<TControl*>(Panel->image) : Panel;
    Other->image->OnDragDrop = [this](TObject*, TObject* source, int x, int y) {
        Entries.push_back("drop from " + NameOf(source) + " " + At(x, y));
    };

    Start(c.Button, c.Start);
    EXPECT_TRUE(source->Dragging());
    // Only the right button sets DragState 2 and saves the window procedure; a left drag leaves
    // both at their idle values.
    EXPECT_EQ(Panel->DragState, right ? 2 : 0);
    EXPECT_EQ(Panel->SavedWndProc != nullptr, right);
    MoveTo(c.Button, OnOtherPicture);
    if (right) {
        // During a right drag, a left press and release over the target must not drop; only
        // releasing the button that started the drag does.
        SimulateMouseDown(Form, mbLeft, {ssRight}, OnOtherPicture.X, OnOtherPicture.Y);
        SimulateMouseUp(Form, mbLeft, {ssLeft, ssRight}, OnOtherPicture.X, OnOtherPicture.Y);
        EXPECT_TRUE(source->Dragging()) << "a left release during a right-button drag drops";
    }
    // (172, 50) is (22, 32) in Other's picture, where the drop is logged, and for picture drags
    // the end event as well.
    MoveTo(c.Button, Point(172, 50));
    Release(c.Button, Point(172, 50));

    EXPECT_FALSE(source->Dragging());
    Log expected;
    // Drags from the panel's area log neither a press nor an end event; the source named in the
    // over and drop entries is whichever control was dragged.
    if (fromPicture) expected.push_back("down panel " + ButtonName(c.Button) + " 20,20");
    expected.push_back("over other from " + NameOf(source) + " 20,30");
    expected.push_back("drop from " + NameOf(source) + " 22,32");
    if (fromPicture) expected.push_back("end panel on other picture 22,32");
    EXPECT_EQ(Entries, expected);
    // Only a finished left drag from the picture leaves the file name as the picture's hint.
    EXPECT_EQ(Panel->image->Hint(), fromPicture && !right ? Panel->ImageFileName() : "");
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Drags, ThumbDragTest,
                         ::testing::Values(TThumbDrag{"LeftFromThePicture", mbLeft, OnPicture},
                                           TThumbDrag{"LeftFromThePanel", mbLeft, OnPanelArea},
                                           TThumbDrag{"RightFromThePicture", mbRight, OnPicture},
                                           TThumbDrag{"RightFromThePanel", mbRight, OnPanelArea}),
                         [](const ::testing::TestParamInfo<TThumbDrag>& info) { return String(info.param.Name); });

// Describes one target for a left drag from the picture: whether Other's owner refuses, where the
// pointer goes, the cursor expected there, and the whole log after the press.
struct TOverOther {
    const char* Name;
    bool OtherRefuses;
    TPoint Over;
    TCursor Cursor;
    Log Entries;
};

void PrintTo(const TOverOther& over, std::ostream* os) { *os << over.Name; }

class OverOtherTest : public PanelDragTest, public ::testing::WithParamInterface<TOverOther> {};

// The main window assigns no drop handler: a drop ends the drag and that is all.
TEST_P(OverOtherTest, OnlyItsPictureAcceptsUnlessItsOwnerRefuses)
{
    const TOverOther& c = GetParam();
    OtherRefuses = c.OtherRefuses;
    Start(mbLeft, OnPicture);
    Entries.clear();
    MoveTo(mbLeft, c.Over);
    // The cursor while hovering shows whether the target accepts: crDrag over Other's picture,
    // crNoDrop where the owner refuses or over Other's own area.
    EXPECT_EQ(ScreenCursor(), c.Cursor);
    Release(mbLeft, c.Over);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(Entries, c.Entries);
    EXPECT_EQ(Other->DragState, 0);
    EXPECT_EQ(Other->SavedWndProc, nullptr);
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Targets, OverOtherTest,
    ::testing::Values(TOverOther{"ItsPicture",
                                 false,
                                 OnOtherPicture,
                                 crDrag,
                                 {"over other from picture 20,30", "end panel on other picture 20,30"}},
                      TOverOther{"ItsPictureWhenTheOwnerRefuses",
                                 true,
                                 OnOtherPicture,
                                 crNoDrop,
                                 {"over other from picture 20,30", "end panel on null 0,0"}},
                      TOverOther{"ItsOwnArea", false, OnOtherPanelArea, crNoDrop, {"end panel on null 0,0"}}),
    [](const ::testing::TestParamInfo<TOverOther>& info) { return String(info.param.Name); });

TEST_F(PanelDragTest, ClicksOnThePanelAreaFireNothingAndResetTheDragState)
{
    Panel->OnClick = [this](TObject* sender) { Entries.push_back("click " + NameOf(sender)); };
    Panel->OnDblClick = [this](TObject* sender) { Entries.push_back("dblclick " + NameOf(sender)); };
    // DragState is forced to 1 to see which clicks clear it; (100, 40) in panel coordinates lies
    // right of the picture.
    Panel->DragState = 1;
    SimulateClick(Panel, 100, 40);
    EXPECT_EQ(Panel->DragState, 0);
    Panel->DragState = 1;
    SimulateDblClick(Panel, 100, 40);
    EXPECT_EQ(Panel->DragState, 0);
    // front() is evaluated only on failure, when Entries holds something.
    EXPECT_TRUE(Entries.empty()) << Entries.front();

    // Only the panel's own area resets it.
    Panel->DragState = 1;
    // (30, 30) lands on the picture, which leaves DragState as it was.
    SimulateClick(Panel, 30, 30);
    EXPECT_EQ(Panel->DragState, 1);
    // DragState is set back to idle before teardown.
    Panel->DragState = 0;
}

class EscapeTest : public PanelDragTest, public ::testing::WithParamInterface<TMouseButton> {};

TEST_P(EscapeTest, CancelsTheDragWithNullTarget)
{
    // Escape ends either kind of drag with a null target at (0, 0), before the button is released.
    const TMouseButton button = GetParam();
    Start(button, OnPicture);
    MoveTo(button, OnOtherPicture);
    Entries.clear();
    SimulateEscapeKey(Form);
    EXPECT_EQ(Entries, (Log{"end panel on null 0,0"}));
    EXPECT_FALSE(Panel->image->Dragging());
    ExpectIdle();
    // The later release belongs to no drag and adds nothing to the log.
    Release(button, OnOtherPicture);
    EXPECT_EQ(Entries.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, EscapeTest, ::testing::Values(mbLeft, mbRight),
                         [](const ::testing::TestParamInfo<TMouseButton>& info) { return ButtonName(info.param); });

struct TDestroyedPanel {
    const char* Name;
    TPoint Start;
    // In the drop handler, when the capture window and the interception are
    // gone but the saved procedure still waits; otherwise between two moves.
    bool InTheDrop;
};

void PrintTo(const TDestroyedPanel& c, std::ostream* os) { *os << c.Name; }

class DestroyedPanelTest : public PanelDragTest, public ::testing::WithParamInterface<TDestroyedPanel> {};

// Deleting Panel during a right drag must give back the capture, the cursor and its window
// procedure, whether the delete happens between moves or inside the target's drop handler.
TEST_P(DestroyedPanelTest, LeavesNothingDanglingDuringARightButtonDrag)
{
    const TDestroyedPanel& c = GetParam();
    bool dropped = false;
    Other->image->OnDragDrop = [&](TObject*, TObject*, int, int) {
        dropped = true;
        if (c.InTheDrop) {
            delete Panel;
            Panel = nullptr;
        }
    };
    Start(mbRight, c.Start);
    ASSERT_EQ(Panel->DragState, 2);
    MoveTo(mbRight, OnOtherPicture);
    // When deleted between moves, the panel has already released the capture and restored the
    // cursor before any release arrives.
    if (!c.InTheDrop) {
        delete Panel;
        Panel = nullptr;
        EXPECT_EQ(GetCapture(), 0u);
        EXPECT_EQ(ScreenCursor(), crDefault);
    }
    Release(mbRight, OnOtherPicture);
    // The release drops only when the panel was still alive at that point; a panel deleted earlier
    // took its drag with it.
    EXPECT_EQ(dropped, c.InTheDrop);
    EXPECT_EQ(Panel, nullptr);
    // Nothing the drag created outlives it, measured against the same baseline TearDown uses.
    EXPECT_EQ(ObjectInstanceCount(), Instances);

    // The next drag runs as any other.
    Other->image->OnDragDrop = nullptr;
    // A fresh right drag on Other checks that no stale interception or capture remains from the
    // deleted panel.
    SimulateMouseDown(Form, mbRight, {}, OnOtherPicture.X, OnOtherPicture.Y);
    EXPECT_EQ(Other->DragState, 2);
    SimulateMouseUp(Form, mbRight, {ssRight}, OnOtherPicture.X, OnOtherPicture.Y);
    EXPECT_EQ(Other->DragState, 0);
    EXPECT_EQ(Other->SavedWndProc, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Moments, DestroyedPanelTest,
                         ::testing::Values(TDestroyedPanel{"PictureDragBetweenMoves", OnPicture, false},
                                           TDestroyedPanel{"PanelDragBetweenMoves", OnPanelArea, false},
                                           TDestroyedPanel{"PictureDragInTheDrop", OnPicture, true},
                                           TDestroyedPanel{"PanelDragInTheDrop", OnPanelArea, true}),
                         [](const ::testing::TestParamInfo<TDestroyedPanel>& info) { return String(info.param.Name); });

}  // namespace
