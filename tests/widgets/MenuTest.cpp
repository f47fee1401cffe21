/*
 * Tests a main menu holding File with Load under it, with OnClick handlers that check the sender
 * and log the item's name. Opening File's drop-down fires File's click, and choosing Load opens
 * the drop-down first. Shortcuts are checked both by key and by the text Qt shows in the open
 * QMenu. Handler exceptions go to FormTest's lists, and deleting items in any order keeps the
 * parent's count and the form's menu up to date.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>

#include "WidgetTestSupport.h"
#include "widgets/Keys.h"
#include "widgets/Menus.h"
#include "widgets/Simulate.h"

namespace {

class MenuTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        Menu = new TMainMenu(Form);
        File = new TMenuItem(Form);
        File->SetCaption("File");
        Load = new TMenuItem(Form);
        Load->SetCaption("Load");
        Menu->Items()->Add(File);
        File->Add(Load);
        Form->SetMenu(Menu);
        File->OnClick = [this](TObject* sender) {
            EXPECT_EQ(sender, File);
            Log.push_back("File");
        };
        Load->OnClick = [this](TObject* sender) {
            EXPECT_EQ(sender, Load);
            Log.push_back("Load");
        };
        Application->ProcessMessages();
    }

    // Closes any drop-down before the form is deleted, including one left open when an ASSERT
    // inside a loop ends a test early.
    void TearDown() override
    {
        SimulateCloseMenus();
        FormTest::TearDown();
    }

    TMainMenu* Menu = nullptr;
    TMenuItem* File = nullptr;
    TMenuItem* Load = nullptr;
    std::vector<String> Log;
};

TEST_F(MenuTest, TopLevelItemClicksWhenItsDropDownOpens)
{
    // Each opening of the drop-down logs File again, so opening twice gives two entries.
    SimulateOpenMenu(File);
    EXPECT_EQ(Log, (std::vector<String>{"File"}));
    SimulateCloseMenus();
    SimulateOpenMenu(File);
    EXPECT_EQ(Log, (std::vector<String>{"File", "File"}));
}

TEST_F(MenuTest, ChoosingAnItemOpensItsDropDownThenClicksIt)
{
    SimulateChooseMenuItem(Load);
    EXPECT_EQ(Log, (std::vector<String>{"File", "Load"}));
}

TEST_F(MenuTest, DisabledItemCannotBeChosen)
{
    Load->SetEnabled(false);
    EXPECT_FALSE(Load->Enabled());
    // Choosing still opens File's drop-down, which logs File, but the disabled Load does not run.
    SimulateChooseMenuItem(Load);
    EXPECT_EQ(Log, (std::vector<String>{"File"}));
}

TEST_F(MenuTest, ExceptionFromAMenuHandlerReachesApplicationAndTheMenuGoesOn)
{
    // After the exception is reported with Load as the sender, opening File again still works. Log
    // holds one File from choosing Load and one from the reopening.
    Load->OnClick = [](TObject*) { throw EFCreateError("Cannot create file \"/x/cache.dat\""); };
    SimulateChooseMenuItem(Load);
    EXPECT_EQ(Errors, (std::vector<String>{"Cannot create file \"/x/cache.dat\""}));
    EXPECT_EQ(Senders, (std::vector<TObject*>{Load}));
    SimulateOpenMenu(File);
    EXPECT_EQ(Log, (std::vector<String>{"File", "File"}));
}

// The key runs the command without opening the drop-down; other keys, or
// the key of a disabled command, run nothing.
TEST_F(MenuTest, ShortCutRunsTheCommand)
{
    // Only the exact set Ctrl with L matches. The cases with an extra Shift, without Ctrl, or with
    // a different letter do not match.
    Load->SetShortCut(ShortCut('L', {ssCtrl}));
    const struct {
        const char* Keys;
        WORD Key;
        TShiftState Shift;
        bool Enabled;
        std::vector<String> Log;
    } cases[] = {
        {"Ctrl+L", 'L', {ssCtrl}, true, {"Load"}},          {"L alone", 'L', {}, true, {}},
        {"Ctrl+Shift+L", 'L', {ssCtrl, ssShift}, true, {}}, {"Ctrl+K", 'K', {ssCtrl}, true, {}},
        {"Ctrl+L, disabled", 'L', {ssCtrl}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        // Log is cleared and Enabled is reset for each case, because the last case leaves Load
        // disabled.
        Log.clear();
        Load->SetEnabled(c.Enabled);
        SimulateKey(Form, c.Key, c.Shift);
        EXPECT_EQ(Log, c.Log);
    }
}

TEST_F(MenuTest, ShortCutIsShownBesideTheCaption)
{
    const struct {
        TShortCut Keys;
        const char* Shown;
    } cases[] = {
        {ShortCut(VK_RETURN, {}), "Return"},
        {ShortCut(VK_DELETE, {}), "Del"},
        {ShortCut('C', {ssCtrl}), "Ctrl+C"},
        {ShortCut('A', {ssCtrl, ssShift}), "Ctrl+Shift+A"},
        {0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        Load->SetShortCut(c.Keys);
        EXPECT_EQ(Load->ShortCut(), c.Keys);
        SimulateOpenMenu(File);
        // The drop-down is found as Qt's active popup so that the shortcut text Qt displays can be
        // read. A zero shortcut shows as empty text.
        auto* dropDown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(dropDown, nullptr);
        // Load is File's only item, so the drop-down should hold exactly one action.
        ASSERT_EQ(dropDown->actions().size(), 1);
        EXPECT_EQ(dropDown->actions()[0]->shortcut().toString().toStdString(), c.Shown);
        SimulateCloseMenus();
    }
}

TEST_F(MenuTest, DestroyingItemsInAnyOrderLeavesTheMenuConsistent)
{
    // Deleting a child takes it out of its parent's list. In the same way, deleting File empties
    // Menu's items and deleting Menu clears Form->Menu().
    delete Load;
    EXPECT_EQ(File->Count(), 0);
    auto* extra = new TMenuItem(nullptr);
    File->Add(extra);
    delete File;
    EXPECT_EQ(Menu->Items()->Count(), 0);
    delete Menu;
    EXPECT_EQ(Form->Menu(), nullptr);
}

}  // namespace
