#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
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
    SimulateChooseMenuItem(Load);
    EXPECT_EQ(Log, (std::vector<String>{"File"}));
}

TEST_F(MenuTest, ExceptionFromAMenuHandlerReachesApplicationAndTheMenuGoesOn)
{
    Load->OnClick = [](TObject*) { throw EFCreateError("Cannot create file \"/x/cache.dat\""); };
    SimulateChooseMenuItem(Load);
    EXPECT_EQ(Errors, (std::vector<String>{"Cannot create file \"/x/cache.dat\""}));
    EXPECT_EQ(Senders, (std::vector<TObject*>{Load}));
    SimulateOpenMenu(File);
    EXPECT_EQ(Log, (std::vector<String>{"File", "File"}));
}

TEST_F(MenuTest, DestroyingItemsInAnyOrderLeavesTheMenuConsistent)
{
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
