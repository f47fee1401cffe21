/*
 * Tests drag and drop between three panels on a form. SetUp makes Source begin a drag on its mouse
 * down and records every drag notification, plus Target's and Plain's mouse downs and moves, into
 * Entries. TearDown then checks that no capture is left, that the object-instance count is back to
 * its SetUp value, and that no error reached Application. Tests drive the form with simulated
 * presses, moves, releases and Escape. They compare Entries, the capture window, the screen cursor
 * and Dragging, and a parameterised suite covers each way a drag can end.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "WidgetTestSupport.h"
#include "widgets/Capture.h"
#include "widgets/Cursors.h"
#include "widgets/Drag.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Simulate.h"
#include "widgets/WindowProcs.h"

namespace {

using Log = std::vector<String>;

// Formats a point as "x,y", the form used in every log entry.
String At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// A drag begun by a press on Source. Target accepts as TargetAccepts says;
// Plain has no OnDragOver. Every notification is written down in order.
// Form coordinates: Source at (10, 10), Target at (150, 10), Plain at
// (10, 120), each 80 x 60.
class DragTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        Source = NewPanel(10, 10);
        Target = NewPanel(150, 10);
        Plain = NewPanel(10, 120);
        Source->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
            // Capture is cleared first, so afterwards it holds the window that took the capture
            // inside BeginDrag, or 0 if none did.
            Capture = 0;
            Source->BeginDrag(Immediate);
            Capture = GetCapture();
        };
        // Source gets no answer, so its accept stays as offered. Target reads TargetAccepts
        // through a pointer at call time, so a test can change it after SetUp.
        Source->OnDragOver = Recorder("source", nullptr);
        Target->OnDragOver = Recorder("target", &TargetAccepts);
        Target->OnDragDrop = [this](TObject* sender, TObject* source, int x, int y) {
            Entries.push_back("drop " + NameOf(sender) + " from " + NameOf(source) + " " + At(x, y));
        };
        Source->OnEndDrag = [this](TObject*, TObject* target, int x, int y) {
            Entries.push_back("end " + NameOf(target) + " " + At(x, y));
            // The capture is gone before the source hears the end.
            EXPECT_EQ(GetCapture(), 0u);
            EXPECT_FALSE(IsWindow(Capture));
            EXPECT_EQ(ScreenCursor(), crDefault);
            EXPECT_FALSE(Source->Dragging());
        };
        // Target and Plain log ordinary mouse input so tests can see whether it reaches them
        // during a drag or after one.
        for (TPanel* panel : {Target, Plain}) {
            panel->OnMouseDown = [this](TObject* sender, TMouseButton, TShiftState, int, int) {
                Entries.push_back("mouse down " + NameOf(sender));
            };
            panel->OnMouseMove = [this](TObject* sender, TShiftState, int, int) {
                Entries.push_back("mouse move " + NameOf(sender));
            };
        }
        // Taken after SetUp has created its objects, so TearDown and the interception test compare
        // against this baseline.
        Instances = ObjectInstanceCount();
    }

    void TearDown() override
    {
        EXPECT_EQ(GetCapture(), 0u);
        EXPECT_EQ(ObjectInstanceCount(), Instances);
        // gtest evaluates the message only when the expectation fails, so front() is never called
        // on an empty Errors.
        EXPECT_TRUE(Errors.empty()) << Errors.front();
        FormTest::TearDown();
    }

    TPanel* NewPanel(int left, int top)
    {
        auto* panel = new TPanel(Form);
        panel->SetParent(Form);
        panel->SetBounds(left, top, 80, 60);
        return panel;
    }

    TDragOverEvent Recorder(const String& name, const bool* answer)
    {
        return [this, name, answer](TObject*, TObject* source, int x, int y, TDragState state, bool& accept) {
            // This table is indexed by the TDragState value, so its order must match that enum.
            static const char* states[] = {"enter", "leave", "move"};
            EXPECT_TRUE(accept) << "acceptance is offered";
            EXPECT_EQ(source, Source);
            Entries.push_back(name + " " + states[state] + " " + At(x, y));
            // accept is left as offered when no answer pointer was given.
            if (answer != nullptr) accept = *answer;
        };
    }

    String NameOf(TObject* object) const
    {
        return object == nullptr  ? "null"
               : object == Source ? "source"
               : object == Target ? "target"
               : object == Plain  ? "plain"
                                  : "other";
    }

    // Presses on Source at (20, 20) of its own, which begins the drag.
    void Press() { SimulateMouseDown(Form, mbLeft, {}, 30, 30); }
    // Moves are sent with the left button held, as they would be during a drag.
    void MoveTo(int x, int y) { SimulateMouseMove(Form, {ssLeft}, x, y); }
    void Release(int x, int y) { SimulateMouseUp(Form, mbLeft, {ssLeft}, x, y); }

    TPanel* Source = nullptr;
    TPanel* Target = nullptr;
    TPanel* Plain = nullptr;
    // Passed to BeginDrag. When false, the drag waits for the mouse to pass DragThreshold.
    bool Immediate = true;
    bool TargetAccepts = true;
    HWND Capture = 0;
    int Instances = 0;
    Log Entries;
};

TEST_F(DragTest, ADropGoesThroughEnterMoveLeaveDropAndEnd)
{
    Press();
    // An immediate drag reports enter and move over Source at the press point straight away,
    // before any move.
    EXPECT_EQ(Entries, (Log{"source enter 20,20", "source move 20,20"}));
    EXPECT_TRUE(Source->Dragging());
    EXPECT_NE(Capture, 0u);
    EXPECT_EQ(GetCapture(), Capture);
    EXPECT_EQ(ScreenCursor(), crDrag);

    Entries.clear();
    MoveTo(165, 35);
    MoveTo(170, 40);
    Release(170, 40);
    // Form (165, 35) is Target (15, 25). Source is left first, and Target gets a leave before the
    // drop. The end reports the drop point in Target's coordinates.
    EXPECT_EQ(Entries, (Log{"source leave 20,20", "target enter 15,25", "target move 15,25", "target move 20,30",
                            "target leave 20,30", "drop target from source 20,30", "end target 20,30"}));
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(ScreenCursor(), crDefault);
}

// One way of ending a drag, with what Entries must hold after the last move.
struct TDragEnd {
    const char* Name;
    bool TargetAccepts;
    TPoint Over;  // form coordinates
    bool Escape;
    TCursor Cursor;  // while over that point
    Log Tail;        // what follows the last move
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TDragEnd& end, std::ostream* os) { *os << end.Name; }

class DragEndTest : public DragTest, public ::testing::WithParamInterface<TDragEnd> {};

TEST_P(DragEndTest, OnlyAnAcceptedReleaseDrops)
{
    const TDragEnd& c = GetParam();
    TargetAccepts = c.TargetAccepts;
    Press();
    MoveTo(c.Over.X, c.Over.Y);
    EXPECT_EQ(ScreenCursor(), c.Cursor);
    Entries.clear();
    // Entries is cleared after the move, so Tail holds only what the ending itself produced.
    if (c.Escape)
        SimulateEscapeKey(Form);
    else
        Release(c.Over.X, c.Over.Y);
    EXPECT_EQ(Entries, c.Tail);
    EXPECT_FALSE(Source->Dragging());
    // Releases the button still held after Escape, so the test leaves no left press behind.
    if (c.Escape) Release(c.Over.X, c.Over.Y);
}

// Refused, over Plain (no OnDragOver) and over the form's free area all give crNoDrop and "end
// null 0,0". Form (120, 100) lies outside all three panels. Escape over an accepting Target still
// shows crDrag but gives only leave, with no drop.
INSTANTIATE_TEST_SUITE_P(
    Ends, DragEndTest,
    ::testing::Values(
        TDragEnd{"AcceptedRelease",
                 true,
                 Point(165, 35),
                 false,
                 crDrag,
                 {"target leave 15,25", "drop target from source 15,25", "end target 15,25"}},
        TDragEnd{"RefusedRelease", false, Point(165, 35), false, crNoDrop, {"target leave 15,25", "end null 0,0"}},
        TDragEnd{"ReleaseOverAControlWithoutOnDragOver", true, Point(20, 130), false, crNoDrop, {"end null 0,0"}},
        TDragEnd{"ReleaseOverTheFormsFreeArea", true, Point(120, 100), false, crNoDrop, {"end null 0,0"}},
        TDragEnd{
            "EscapeOverAnAcceptingTarget", true, Point(165, 35), true, crDrag, {"target leave 15,25", "end null 0,0"}}),
    [](const ::testing::TestParamInfo<TDragEnd>& info) { return String(info.param.Name); });

TEST_F(DragTest, TheCaptureTakesAllMouseInputAndOnlyTheLeftReleaseEndsIt)
{
    Press();
    MoveTo(165, 35);
    Entries.clear();
    // While the capture holds, the right press, move and release reach none of the panels' mouse
    // handlers. Only the move shows up, as a drag move over Target.
    SimulateMouseDown(Form, mbRight, {ssLeft}, 165, 35);
    SimulateMouseMove(Form, {ssLeft, ssRight}, 166, 35);
    SimulateMouseUp(Form, mbRight, {ssLeft, ssRight}, 166, 35);
    EXPECT_TRUE(Source->Dragging());
    EXPECT_EQ(Entries, (Log{"target move 16,25"}));

    Release(166, 35);
    Entries.clear();
    // Once the drag has ended, ordinary moves and presses reach Target again. Target has no
    // OnMouseUp, so the release logs nothing.
    SimulateMouseMove(Form, {}, 170, 40);
    SimulateMouseDown(Form, mbLeft, {}, 170, 40);
    SimulateMouseUp(Form, mbLeft, {ssLeft}, 170, 40);
    EXPECT_EQ(Entries, (Log{"mouse move target", "mouse down target"}));
}

TEST_F(DragTest, BeginningAnotherDragWhileOneRunsDoesNothing)
{
    Press();
    // Target's own BeginDrag is ignored while Source's drag runs, and the capture window stays the
    // same.
    Target->BeginDrag(true);
    EXPECT_TRUE(Source->Dragging());
    EXPECT_FALSE(Target->Dragging());
    EXPECT_EQ(GetCapture(), Capture);
    Release(30, 30);
}

TEST_F(DragTest, ADragNotBegunAtOnceWaitsForTheThreshold)
{
    Immediate = false;
    Press();
    // A drag not begun at once already counts as dragging from the press, though it reports
    // nothing yet.
    EXPECT_TRUE(Source->Dragging());
    // Each axis is off by DragThreshold - 1, which is still under the threshold, so nothing is
    // reported.
    MoveTo(30 + DragThreshold - 1, 30 - DragThreshold + 1);
    EXPECT_TRUE(Entries.empty());
    MoveTo(30, 30 + DragThreshold);
    // The expected source point (20, 25) is the press at y 20 plus DragThreshold, so this line
    // expects a threshold of 5.
    EXPECT_EQ(Entries, (Log{"source enter 20,25", "source move 20,25"}));
    Release(30, 30 + DragThreshold);
}

TEST_F(DragTest, AReleaseBeforeTheThresholdEndsWithoutTarget)
{
    Immediate = false;
    Press();
    MoveTo(31, 31);
    Release(31, 31);
    // The drag never passed the threshold, so there was no enter and no drop. The end reports no
    // target at 0,0.
    EXPECT_EQ(Entries, (Log{"end null 0,0"}));
}

// What an interception of the capture window's procedure sees, and when each
// procedure goes.
TEST_F(DragTest, TheCaptureWindowsProcedureCanBeIntercepted)
{
    TFNWndProc saved = nullptr;
    std::vector<TMessage> seen;
    Source->OnDragOver = [&](TObject*, TObject*, int, int, TDragState state, bool&) {
        // The hook is installed once, on the first enter, which arrives during Press while the
        // capture window exists.
        if (state != dsDragEnter || saved != nullptr) return;
        const HWND wnd = GetCapture();
        saved = reinterpret_cast<TFNWndProc>(GetWindowLong(wnd, GWL_WNDPROC));
        TFNWndProc hook = MakeObjectInstance([&seen, &saved, wnd](TMessage& m) {
            seen.push_back(m);
            // Every message is passed on to the saved procedure, so the drag still behaves as
            // usual.
            m.Result = CallWindowProc(saved, wnd, m.Msg, m.WParam, m.LParam);
        });
        SetWindowLong(wnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(hook));
    };
    Source->OnEndDrag = [&](TObject*, TObject*, int, int) {
        // The hook went with the window; the saved procedure is ours now.
        EXPECT_FALSE(IsWindow(Capture));
        // When the end arrives the instance count is one above SetUp's. Freeing saved here brings
        // it back to the value TearDown checks.
        EXPECT_EQ(ObjectInstanceCount(), Instances + 1);
        FreeObjectInstance(saved);
    };
    Press();
    ASSERT_NE(saved, nullptr);
    MoveTo(165, 35);
    Release(165, 35);

    const TPoint screen = Form->ClientToScreen(Point(165, 35));
    // Only the move and the release come through the hook, because enter happened during the
    // press, before the hook existed.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Msg, WM_MOUSEMOVE);
    EXPECT_EQ(seen[0].WParam, MK_LBUTTON);
    // The capture window receives the position in screen coordinates, not in form coordinates.
    EXPECT_EQ(GetXLParam(seen[0].LParam), screen.X);
    EXPECT_EQ(GetYLParam(seen[0].LParam), screen.Y);
    EXPECT_EQ(seen[1].Msg, WM_LBUTTONUP);
    EXPECT_EQ(GetXLParam(seen[1].LParam), screen.X);
}

TEST_F(DragTest, ADestroyedTargetIsForgotten)
{
    Press();
    MoveTo(165, 35);
    delete Target;
    Target = nullptr;
    Entries.clear();
    Release(165, 35);
    // A deleted target gets no leave or drop, and the end names no target.
    EXPECT_EQ(Entries, (Log{"end null 0,0"}));
}

TEST_F(DragTest, ADestroyedSourceEndsTheDragWithoutNotifications)
{
    Press();
    MoveTo(165, 35);
    delete Source;
    Source = nullptr;
    // Deleting the source releases the capture and resets the cursor at once, and no end is
    // reported.
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(ScreenCursor(), crDefault);
    Entries.clear();
    Release(165, 35);
    SimulateMouseDown(Form, mbLeft, {}, 170, 40);
    SimulateMouseUp(Form, mbLeft, {ssLeft}, 170, 40);
    // The release after the deletion logs nothing, and the next press reaches Target as ordinary
    // input.
    EXPECT_EQ(Entries, (Log{"mouse down target"}));
}

}  // namespace
