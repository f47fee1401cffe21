/*
 * Each case pairs one owner handler of the panel with the gesture that fires it, a mouse button,
 * and whether the handler deletes the panel or throws. SetUp adds a second panel, Other, gives
 * Panel a 40 x 30 bitmap file and records the object count. The test then hooks one lambda that
 * calls Act, simulates the gesture on the form and checks what is left, and finally runs a right
 * press and release on Other. Act does something only at its first call, so a handler that fires
 * again later in the same gesture does nothing.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "PanelTestSupport.h"
#include "widgets/Capture.h"
#include "widgets/Cursors.h"
#include "widgets/Simulate.h"
#include "widgets/WindowProcs.h"

namespace {

// Form coordinates: Panel lies at (8, 8) with its picture at (18, 18)-(98, 88);
// Other lies at (140, 8) with its picture at (150, 18)-(230, 88).
const TPoint OnPicture = Point(38, 38);
// Both points lie well inside the two pictures, so a drag from OnPicture to here leaves Panel and
// enters Other.
const TPoint OnOtherPicture = Point(170, 48);

enum class TEvent { MouseDown, MouseMove, DragEnter, EndDrag, Click, DblClick };
enum class TGesture { Drag, Click, DblClick };
enum class TAction { Frees, Throws };

// Name is used for both the printed parameter and the generated test name.
struct THandlerCase {
    const char* Name;
    TEvent Event;
    TGesture Gesture;
    TMouseButton Button;
    TAction Action;
};

// Prints only the case name, so gtest output names the case rather than dumping its fields.
void PrintTo(const THandlerCase& c, std::ostream* os) { *os << c.Name; }

// One of the owner's handlers destroys the panel or throws, the first time
// it is called, in the middle of a gesture on the panel's picture. The
// sanitizer sees any later touch of the destroyed panel; afterwards no drag,
// capture, interception or window procedure may be left, and a drag from
// the other panel runs as any other.
class PanelHandlerTest : public PanelTest, public ::testing::WithParamInterface<THandlerCase> {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // Form owns Other, and Other is a drop target for the drags, so a drag left unfinished on
        // Panel would show in the later checks on Other.
        Other = new TThumbPanelEx(Form);
        Other->SetParent(Form);
        Other->SetBounds(140, 8, 120, 120);
        // The file goes in the fixture's own TempFolder, so it lasts as long as the test does.
        RedBlueBitmap(40, 30)->SaveToFile(Folder / "drag.bmp");
        Panel->SetImageFileName(Folder / "drag.bmp");
        Application->ProcessMessages();
        // Counted after every setup object exists, so both the test and TearDown compare against a
        // count that already includes Other and the bitmap's objects.
        Instances = ObjectInstanceCount();
    }

    void TearDown() override
    {
        // Checked before PanelTest::TearDown deletes the form, while a capture left by the gesture
        // could still be seen.
        EXPECT_EQ(GetCapture(), 0u);
        EXPECT_EQ(ObjectInstanceCount(), Instances);
        PanelTest::TearDown();
    }

    // What the handler does at its first call.
    void Act()
    {
        // Guards against the handler firing more than once in a gesture, for example OnMouseMove
        // at each simulated move, once the panel is already deleted.
        if (Acted) return;
        Acted = true;
        // A throwing handler leaves the panel alive; the exception reaches
        // Application->OnException, which PanelTest collects into Errors.
        if (GetParam().Action == TAction::Throws) throw EInvalidOperation("the owner's handler failed");
        delete Panel;
        // Nulled so the test can tell a deleted panel apart, and so nothing later reads a dangling
        // pointer.
        Panel = nullptr;
    }

    void AssignHandler()
    {
        switch (GetParam().Event) {
        case TEvent::MouseDown:
            Panel->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Act(); };
            break;
        case TEvent::MouseMove: Panel->OnMouseMove = [this](TObject*, TShiftState, int, int) { Act(); }; break;
        case TEvent::DragEnter:
            Panel->OnDragOver = [this](TObject*, TObject*, int, int, TDragState state, bool&) {
                // OnDragOver fires at every move over the panel; only the entering call acts.
                if (state == dsDragEnter) Act();
            };
            break;
        case TEvent::EndDrag: Panel->OnEndDrag = [this](TObject*, TObject*, int, int) { Act(); }; break;
        case TEvent::Click: Panel->OnClick = [this](TObject*) { Act(); }; break;
        case TEvent::DblClick: Panel->OnDblClick = [this](TObject*) { Act(); }; break;
        }
    }

    // A press on the picture, a move with the button held (a left-button drag
    // begins there), a move onto Other's picture and the release there.
    void Drag(TMouseButton button)
    {
        // The held state must match the pressed button, or the moves would look like moves with no
        // button down.
        const TShiftState held = button == mbLeft ? TShiftState{ssLeft} : TShiftState{ssRight};
        SimulateMouseDown(Form, button, {}, OnPicture.X, OnPicture.Y);
        SimulateMouseMove(Form, held, OnPicture.X + 2, OnPicture.Y);
        // The second move crosses to Other, which brings the drag-enter and drag-over calls there.
        SimulateMouseMove(Form, held, OnOtherPicture.X, OnOtherPicture.Y);
        SimulateMouseUp(Form, button, held, OnOtherPicture.X, OnOtherPicture.Y);
    }

    TempFolder Folder;
    TThumbPanelEx* Other = nullptr;
    int Instances = 0;
    bool Acted = false;
};

TEST_P(PanelHandlerTest, LeavesNoDragInterceptionOrFreedPanelBehind)
{
    const THandlerCase& c = GetParam();
    AssignHandler();
    switch (c.Gesture) {
    case TGesture::Drag: Drag(c.Button); break;
    case TGesture::Click: SimulateClick(Form, OnPicture.X, OnPicture.Y); break;
    case TGesture::DblClick: SimulateDblClick(Form, OnPicture.X, OnPicture.Y); break;
    }
    // Delivers any messages the gesture queued, such as a deferred end of drag, before the checks
    // run.
    Application->ProcessMessages();

    // Stops the case if the gesture never reached its handler, since every later check would then
    // pass without testing anything.
    ASSERT_TRUE(Acted);
    if (c.Action == TAction::Frees) {
        EXPECT_EQ(Panel, nullptr);
    } else {
        ASSERT_NE(Panel, nullptr);
        // The one collected error is cleared here so PanelTest::TearDown, which expects Errors to
        // be empty, does not fail on it.
        EXPECT_EQ(Errors, std::vector<String>{"the owner's handler failed"});
        Errors.clear();
        EXPECT_FALSE(Panel->image->Dragging());
        EXPECT_EQ(Panel->DragState, 0);
        // A value other than null would mean a window procedure had been replaced for the gesture
        // and not put back.
        EXPECT_EQ(Panel->SavedWndProc, nullptr);
    }
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(ObjectInstanceCount(), Instances);

    // A right press on Other sets its DragState to 2, and the release returns it to 0; this shows
    // a drag on another panel still works after the failed one.
    SimulateMouseDown(Form, mbRight, {}, OnOtherPicture.X, OnOtherPicture.Y);
    EXPECT_EQ(Other->DragState, 2);
    SimulateMouseUp(Form, mbRight, {ssRight}, OnOtherPicture.X, OnOtherPicture.Y);
    EXPECT_EQ(Other->DragState, 0);
    EXPECT_EQ(Other->SavedWndProc, nullptr);
    EXPECT_EQ(GetCapture(), 0u);
}

// The fourth argument names each test after its case, e.g.
// Handlers/PanelHandlerTest.MouseDownRightFrees/….
INSTANTIATE_TEST_SUITE_P(
    Handlers, PanelHandlerTest,
    ::testing::Values(THandlerCase{"MouseDownRightFrees", TEvent::MouseDown, TGesture::Drag, mbRight, TAction::Frees},
                      THandlerCase{"MouseDownRightThrows", TEvent::MouseDown, TGesture::Drag, mbRight, TAction::Throws},
                      THandlerCase{"MouseDownLeftFrees", TEvent::MouseDown, TGesture::Drag, mbLeft, TAction::Frees},
                      THandlerCase{"MouseMoveFrees", TEvent::MouseMove, TGesture::Drag, mbLeft, TAction::Frees},
                      THandlerCase{"MouseMoveThrows", TEvent::MouseMove, TGesture::Drag, mbLeft, TAction::Throws},
                      THandlerCase{"DragEnterRightFrees", TEvent::DragEnter, TGesture::Drag, mbRight, TAction::Frees},
                      THandlerCase{"DragEnterRightThrows", TEvent::DragEnter, TGesture::Drag, mbRight, TAction::Throws},
                      THandlerCase{"DragEnterLeftFrees", TEvent::DragEnter, TGesture::Drag, mbLeft, TAction::Frees},
                      THandlerCase{"DragEnterLeftThrows", TEvent::DragEnter, TGesture::Drag, mbLeft, TAction::Throws},
                      THandlerCase{"EndDragRightFrees", TEvent::EndDrag, TGesture::Drag, mbRight, TAction::Frees},
                      THandlerCase{"EndDragRightThrows", TEvent::EndDrag, TGesture::Drag, mbRight, TAction::Throws},
                      THandlerCase{"EndDragLeftFrees", TEvent::EndDrag, TGesture::Drag, mbLeft, TAction::Frees},
                      THandlerCase{"EndDragLeftThrows", TEvent::EndDrag, TGesture::Drag, mbLeft, TAction::Throws},
                      THandlerCase{"ClickFrees", TEvent::Click, TGesture::Click, mbLeft, TAction::Frees},
                      THandlerCase{"ClickThrows", TEvent::Click, TGesture::Click, mbLeft, TAction::Throws},
                      THandlerCase{"DblClickFrees", TEvent::DblClick, TGesture::DblClick, mbLeft, TAction::Frees},
                      THandlerCase{"DblClickThrows", TEvent::DblClick, TGesture::DblClick, mbLeft, TAction::Throws}),
    [](const ::testing::TestParamInfo<THandlerCase>& info) { return String(info.param.Name); });

}  // namespace
