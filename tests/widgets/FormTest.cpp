#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>

#include "WidgetTestSupport.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Menus.h"
#include "widgets/Simulate.h"

namespace {

class FormScrollTest : public FormTest {
protected:
    TPanel* AddPanel(int left, int top)
    {
        auto* panel = new TPanel(Form);
        panel->SetBounds(left, top, 50, 50);
        panel->SetParent(Form);
        return panel;
    }
};

TEST_F(FormScrollTest, ControlBelowTheClientAreaBringsUpTheVerticalScrollBar)
{
    auto* filler = new TPanel(Form);
    filler->SetParent(Form);
    filler->SetAlign(alClient);
    TPanel* panel = AddPanel(8, 8);
    EXPECT_FALSE(Form->VertScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(Form->ClientWidth(), 300);
    EXPECT_EQ(filler->Width(), 300);

    panel->SetTop(400);
    EXPECT_TRUE(Form->VertScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(Form->HorzScrollBar()->IsScrollBarVisible());
    EXPECT_LT(Form->ClientWidth(), 300);
    EXPECT_EQ(filler->Width(), Form->ClientWidth());
    EXPECT_EQ(filler->Height(), 200);

    panel->Hide();
    EXPECT_FALSE(Form->VertScrollBar()->IsScrollBarVisible());
}

TEST_F(FormScrollTest, WheelScrollsTheClientArea)
{
    AddPanel(8, 8);
    AddPanel(8, 600);
    Application->ProcessMessages();
    EXPECT_EQ(Form->VertScrollBar()->Position(), 0);
    SimulateWheel(Form, 20, 20, -120);
    EXPECT_GT(Form->VertScrollBar()->Position(), 0);
}

// The range reaches the lowest control: it grows with each control added
// and shrinks when the lowest goes, and the position stays within it.
TEST_F(FormScrollTest, RangeFollowsTheLowestControlAndBoundsThePosition)
{
    AddPanel(8, 8);
    TPanel* lowest = nullptr;
    for (int top = 100; top <= 1000; top += 100) lowest = AddPanel(8, top);
    Application->ProcessMessages();
    Form->VertScrollBar()->SetPosition(100000);
    EXPECT_EQ(Form->VertScrollBar()->Position(), 1050 - Form->ClientHeight());

    delete lowest;
    Application->ProcessMessages();
    EXPECT_EQ(Form->VertScrollBar()->Position(), 950 - Form->ClientHeight());
    Form->VertScrollBar()->SetPosition(-5);
    EXPECT_EQ(Form->VertScrollBar()->Position(), 0);
}

// A set range reaches past the controls, so that a place the controls do
// not reach yet can be scrolled to; the controls count when they reach
// further.
TEST_F(FormScrollTest, SetRangeScrollsPastTheControls)
{
    AddPanel(8, 8);
    Form->VertScrollBar()->SetRange(5000);
    EXPECT_TRUE(Form->VertScrollBar()->IsScrollBarVisible());
    Form->VertScrollBar()->SetPosition(100000);
    EXPECT_EQ(Form->VertScrollBar()->Position(), 5000 - Form->ClientHeight());
    AddPanel(8, 6000);
    Form->VertScrollBar()->SetPosition(100000);
    EXPECT_EQ(Form->VertScrollBar()->Position(), 6050 - Form->ClientHeight());

    Form->VertScrollBar()->SetRange(0);
    delete Form->Controls(Form->ControlCount() - 1);
    EXPECT_EQ(Form->VertScrollBar()->Position(), 0);
    EXPECT_FALSE(Form->VertScrollBar()->IsScrollBarVisible());
}

// Moves and removals between DisableAlign and EnableAlign are taken in once,
// at the end: the range follows the controls as they then stand.
TEST_F(FormScrollTest, ChangesWithAlignmentDisabledAreTakenInAtTheEnd)
{
    std::vector<TPanel*> panels;
    for (int top = 0; top <= 2000; top += 100) panels.push_back(AddPanel(8, top));
    Form->DisableAlign();
    for (size_t i = 0; i < panels.size(); ++i) panels[i]->SetTop(int(i) * 5);
    delete panels.back();
    Form->VertScrollBar()->SetPosition(100000);
    EXPECT_EQ(Form->VertScrollBar()->Position(), 2050 - Form->ClientHeight()) << "taken in before the end";
    Form->EnableAlign();
    EXPECT_FALSE(Form->VertScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(Form->VertScrollBar()->Position(), 0);
}

// A status line takes its height from the bottom of the window: the client
// area ends above it, so that its last row can be scrolled into view; the
// line spans the window and stays put while the client area scrolls; hidden,
// it gives its height back.
TEST_F(FormScrollTest, StatusLineStandsBelowTheClientAreaAndDoesNotScroll)
{
    auto* filler = new TPanel(Form);
    filler->SetParent(Form);
    filler->SetAlign(alClient);
    TPanel* last = AddPanel(8, 600);
    auto* status = new TPanel(Form);
    status->SetHeight(20);
    status->SetAlign(alBottom);
    status->SetParent(Form);
    for (TPanel* panel : {filler, last, status}) panel->SetBevelOuter(bvNone);
    filler->SetColor(clBlue);
    last->SetColor(clLime);
    status->SetColor(clRed);
    Application->ProcessMessages();

    EXPECT_EQ(Form->ClientHeight(), 180);
    EXPECT_EQ(filler->Height(), 180);
    EXPECT_EQ(status->Width(), Form->Width());
    EXPECT_EQ(status->Height(), 20);
    TBitmap window;
    GrabControl(Form, &window);
    EXPECT_EQ(window.PixelColor(10, 179), clBlue);
    EXPECT_EQ(window.PixelColor(10, 180), clRed);
    EXPECT_EQ(window.PixelColor(Form->Width() - 2, 199), clRed) << "not under the scroll bar";
    const TPoint shown = status->ClientToScreen(TPoint{0, 0});
    EXPECT_EQ(shown, Form->ClientToScreen(TPoint{0, Form->ClientHeight()}));

    Form->VertScrollBar()->SetPosition(100000);
    Application->ProcessMessages();
    EXPECT_EQ(status->ClientToScreen(TPoint{0, 0}), shown);
    GrabControl(Form, &window);
    // The last panel's 50 rows end right above the line.
    EXPECT_NE(window.PixelColor(20, 129), clLime);
    EXPECT_EQ(window.PixelColor(20, 130), clLime) << "the end of the client area is hidden";
    EXPECT_EQ(window.PixelColor(20, 179), clLime);
    EXPECT_EQ(window.PixelColor(20, 180), clRed);

    Form->VertScrollBar()->SetPosition(0);
    status->Hide();
    Application->ProcessMessages();
    EXPECT_EQ(Form->ClientHeight(), 200);
    GrabControl(Form, &window);
    EXPECT_EQ(window.PixelColor(10, 190), clBlue);
}

struct THorzCase {
    bool HorzVisible;
    bool ExpectBar;
};

void PrintTo(const THorzCase& c, std::ostream* os)
{
    *os << (c.HorzVisible ? "horizontal bar allowed" : "horizontal bar hidden");
}

class FormHorzScrollTest : public FormScrollTest, public ::testing::WithParamInterface<THorzCase> {};

TEST_P(FormHorzScrollTest, ControlRightOfTheClientAreaScrollsOnlyWithAVisibleHorizontalBar)
{
    Form->HorzScrollBar()->SetVisible(GetParam().HorzVisible);
    AddPanel(500, 8);
    EXPECT_EQ(Form->HorzScrollBar()->IsScrollBarVisible(), GetParam().ExpectBar);
    EXPECT_FALSE(Form->VertScrollBar()->IsScrollBarVisible());
}

INSTANTIATE_TEST_SUITE_P(HorzScrollBar, FormHorzScrollTest,
                         ::testing::Values(THorzCase{true, true}, THorzCase{false, false}));

TEST_F(FormTest, ClientSizeIsTheAreaUnderTheMenuBar)
{
    auto* menu = new TMainMenu(Form);
    auto* file = new TMenuItem(Form);
    file->SetCaption("File");
    menu->Items()->Add(file);
    Form->SetMenu(menu);
    Form->SetClientWidth(407);
    Form->SetClientHeight(252);
    auto* filler = new TPanel(Form);
    filler->SetParent(Form);
    filler->SetAlign(alClient);
    Application->ProcessMessages();

    EXPECT_EQ(Form->ClientWidth(), 407);
    EXPECT_EQ(Form->ClientHeight(), 252);
    EXPECT_GT(Form->Height(), 252);
    TBitmap shown;
    GrabControl(filler, &shown);
    EXPECT_EQ(shown.Width(), 407);
    EXPECT_EQ(shown.Height(), 252);
}

TEST_F(FormTest, CloseAsksCloseQueryAndHidesOnlyWhenAllowed)
{
    bool allow = false;
    int asked = 0;
    Form->OnCloseQuery = [&](TObject* sender, bool& canClose) {
        EXPECT_EQ(sender, Form);
        EXPECT_TRUE(canClose);
        ++asked;
        canClose = allow;
    };
    SimulateWindowClose(Form);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Form->Showing());

    allow = true;
    SimulateWindowClose(Form);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(Form->Showing());
    EXPECT_FALSE(Form->Visible());
}

TEST_F(FormTest, ExceptionInCloseQueryKeepsTheWindowOpen)
{
    Form->OnCloseQuery = [](TObject*, bool&) { throw EFOpenError("Cannot open file \"x\""); };
    SimulateWindowClose(Form);
    EXPECT_TRUE(Form->Showing());
    EXPECT_EQ(Errors, (std::vector<String>{"Cannot open file \"x\""}));
}

TEST_F(FormTest, DestroyingAParentDestroysItsControlsWhoeverOwnsThem)
{
    auto* parent = new TPanel(nullptr);
    auto* child = new TPanel(Form);
    child->SetParent(parent);
    const int owned = Form->ComponentCount();
    delete parent;
    EXPECT_EQ(Form->ComponentCount(), owned - 1);

    auto* other = new TPanel(Form);
    auto* second = new TPanel(Form);
    second->SetParent(other);
    delete second;
    EXPECT_EQ(other->ControlCount(), 0);
}

// The main form closes from inside the loop that Run runs.
TEST(ApplicationRunTest, RunEndsWhenTheMainFormCloses)
{
    TForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    EXPECT_EQ(main->Owner(), Application);
    bool shownInLoop = false;
    QTimer::singleShot(0, [&] {
        shownInLoop = main->Showing();
        SimulateWindowClose(main);
    });
    Application->Run();
    EXPECT_TRUE(shownInLoop);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(main->Showing());
    delete main;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// Handlers run inside ProcessMessages, also when it is called from a handler.
TEST(ApplicationRunTest, ProcessMessagesRunsHandlersReentrantly)
{
    std::vector<String> order;
    QTimer::singleShot(0, [&] {
        order.push_back("outer");
        QTimer::singleShot(0, [&] { order.push_back("inner"); });
        Application->ProcessMessages();
        order.push_back("outer done");
    });
    Application->ProcessMessages();
    EXPECT_EQ(order, (std::vector<String>{"outer", "inner", "outer done"}));
}

// HandleMessage waits for a message instead of spinning; a wake from another
// thread is one, also when it comes before the wait.
TEST(ApplicationRunTest, HandleMessageWaitsUntilWoken)
{
    Application->ProcessMessages();
    std::atomic<bool> woken{false};
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        woken = true;
        Application->WakeMainThread();
    });
    int turns = 0;
    while (!woken) {
        Application->HandleMessage();
        ++turns;
    }
    waker.join();
    EXPECT_LT(turns, 20) << "the pump did not wait";

    Application->WakeMainThread();
    Application->HandleMessage();  // returns at once: the wake waits in the queue
}

}  // namespace
