/*
 * Checks that key presses reach the form's OnKeyDown with their Shift, Ctrl and Alt flags, and
 * that a key the handler leaves non-zero goes on to scroll the form. The fixture puts a
 * 2000-pixel-high panel on the 200-pixel-high client area so that the form has room to scroll. It
 * then checks that an exception thrown by the handler ends up in FormTest's Errors and Senders
 * lists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "WidgetTestSupport.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Keys.h"
#include "widgets/Simulate.h"

namespace {

// Reduces a key and its modifier set to plain fields so that whole sequences of presses can be
// compared with EXPECT_EQ. The vector comparison needs the operator==.
struct TKeyPress {
    WORD Key;
    bool Shift;
    bool Ctrl;
    bool Alt;
    bool operator==(const TKeyPress& o) const
    {
        return Key == o.Key && Shift == o.Shift && Ctrl == o.Ctrl && Alt == o.Alt;
    }
};

// A form whose client area reaches well below the window, so that the keys
// it leaves alone scroll it.
class KeyInputTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        auto* tall = new TPanel(Form);
        tall->SetBounds(0, 0, 100, 2000);
        tall->SetParent(Form);
        Application->ProcessMessages();
    }

    std::vector<TKeyPress> Keys;
};

TEST_F(KeyInputTest, KeysReachOnKeyDownWithTheirModifiers)
{
    Form->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
        EXPECT_EQ(sender, Form);
        Keys.push_back({key, shift.Contains(ssShift), shift.Contains(ssCtrl), shift.Contains(ssAlt)});
        // Zeroing the key marks it as taken, so the form does no default handling of it, such as
        // scrolling.
        key = 0;
    };
    const TKeyPress presses[] = {
        {VK_LEFT, false, false, false},   {VK_RIGHT, true, false, false},   {VK_UP, false, false, false},
        {VK_DOWN, true, false, false},    {VK_HOME, false, false, false},   {VK_END, true, false, false},
        {VK_PRIOR, false, false, false},  {VK_NEXT, false, false, false},   {VK_RETURN, false, false, false},
        {VK_ESCAPE, false, false, false}, {VK_DELETE, false, false, false}, {'A', false, true, false},
        {'C', false, true, true},
    };
    // Rebuilds the shift set from the flags, so the handler should record exactly the same
    // TKeyPress that was sent.
    for (const TKeyPress& press : presses) {
        TShiftState shift;
        if (press.Shift) shift << ssShift;
        if (press.Ctrl) shift << ssCtrl;
        if (press.Alt) shift << ssAlt;
        SimulateKey(Form, press.Key, shift);
    }
    EXPECT_EQ(Keys, std::vector<TKeyPress>(std::begin(presses), std::end(presses)));
    // Every key was taken: nothing scrolled.
    EXPECT_EQ(Form->VertScrollBar()->Position(), 0);
}

TEST_F(KeyInputTest, KeyLeftAloneScrollsTheClientArea)
{
    // The key is left unchanged here, so VK_NEXT goes on to the form's own handling and moves the
    // vertical scroll bar off 0.
    Form->OnKeyDown = [this](TObject*, WORD& key, TShiftState) { Keys.push_back({key, false, false, false}); };
    SimulateKey(Form, VK_NEXT, {});
    EXPECT_EQ(Keys, (std::vector<TKeyPress>{{VK_NEXT, false, false, false}}));
    EXPECT_GT(Form->VertScrollBar()->Position(), 0);
}

TEST_F(KeyInputTest, ExceptionFromTheHandlerReachesApplication)
{
    Form->OnKeyDown = [](TObject*, WORD&, TShiftState) { throw EInvalidOperation("no key today"); };
    // The throw is caught and passed to Application->OnException, so SimulateKey returns normally
    // and the test can go on.
    SimulateKey(Form, VK_DOWN, {});
    EXPECT_EQ(Errors, std::vector<String>{"no key today"});
    EXPECT_EQ(Senders, std::vector<TObject*>{Form});
}

}  // namespace
