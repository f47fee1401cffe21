/*
 * Tests the component registry and TProgressBar. Classes registered to the same page in separate
 * calls are read back in registration order, with their property defaults, and a stored factory
 * creates an instance under the given owner. A page that was never registered gives an empty list.
 * For the progress bar, parameterised cases check that StepIt wraps past Max, and a plain test
 * checks that the position is clamped to Min..Max.
 */
#include <gtest/gtest.h>
#include <ostream>

#include "base/DesignRegistry.h"
#include "widgets/ComCtrls.h"
#include "widgets/ExtCtrls.h"

namespace {

TEST(DesignRegistryTest, PagesKeepTheirClassesInRegistrationOrder)
{
    // A property default may be given as a String or left empty as std::nullopt. The second call
    // to the same page appends to the first.
    RegisterComponents("TestPage",
                       {{"TPanel",
                         [](TComponent* owner) { return new TPanel(owner); },
                         {{"BevelOuter", "TBevelCut", String("bvRaised")}, {"Caption", "String", std::nullopt}}}});
    RegisterComponents("TestPage", {{"TProgressBar", [](TComponent* owner) { return new TProgressBar(owner); }, {}}});
    const std::vector<TComponentClass> page = RegisteredComponents("TestPage");
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].ClassName, "TPanel");
    EXPECT_EQ(page[1].ClassName, "TProgressBar");
    ASSERT_EQ(page[0].Properties.size(), 2u);
    EXPECT_EQ(page[0].Properties[0].Default, String("bvRaised"));
    EXPECT_FALSE(page[0].Properties[1].Default.has_value());
    EXPECT_TRUE(RegisteredComponents("NoSuchPage").empty());

    TComponent owner(nullptr);
    // The factory receives the owner, and the created component reports it back through Owner().
    TComponent* made = page[0].Create(&owner);
    EXPECT_NE(dynamic_cast<TPanel*>(made), nullptr);
    EXPECT_EQ(made->Owner(), &owner);
}

struct TStepCase {
    int Min, Max, Step, Start;
    int AfterStep;
};

void PrintTo(const TStepCase& c, std::ostream* os)
{
    *os << c.Min << ".." << c.Max << " step " << c.Step << " from " << c.Start;
}

class ProgressStepTest : public ::testing::TestWithParam<TStepCase> {};

TEST_P(ProgressStepTest, StepItAdvancesAndStartsOverPastMax)
{
    const TStepCase& c = GetParam();
    TProgressBar bar(nullptr);
    bar.SetMax(c.Max);
    bar.SetMin(c.Min);
    bar.SetStep(c.Step);
    bar.SetPosition(c.Start);
    bar.StepIt();
    EXPECT_EQ(bar.Position(), c.AfterStep);
}

// Overshooting Max wraps the position: 95+10=105 gives 5 on 0..100, and 20+1=21 gives 11 on
// 10..20. 90+10 lands exactly on 100 and stays there.
INSTANTIATE_TEST_SUITE_P(Steps, ProgressStepTest,
                         ::testing::Values(TStepCase{0, 100, 10, 0, 10}, TStepCase{0, 100, 10, 95, 5},
                                           TStepCase{0, 100, 10, 90, 100}, TStepCase{10, 20, 1, 20, 11}));

TEST(ProgressBarTest, PositionStaysWithinMinAndMax)
{
    TProgressBar bar(nullptr);
    // The default range is 0..100, so 150 is clamped to 100 and -5 to 0. Raising Min to 40 then
    // pulls the position up to 40.
    bar.SetPosition(150);
    EXPECT_EQ(bar.Position(), 100);
    bar.SetPosition(-5);
    EXPECT_EQ(bar.Position(), 0);
    bar.SetMin(40);
    EXPECT_EQ(bar.Position(), 40);
}

}  // namespace
