/*
 * Table tests of the grid's selection and of key movement, run without a window. A selection case
 * sets the number of places, runs its steps on a fresh TGridSelection, and compares the selected
 * places and the current place. A key case asks KeyTarget where one key takes the current place;
 * -1 means the key moves nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/GridKeys.h"
#include "app/Selection.h"
#include "base/Types.h"

namespace {

struct TSelectionCase {
    const char* Name;
    int Count;
    std::function<void(TGridSelection&)> Steps;
    std::vector<int> Selected;
    int Current;
};

class SelectionCases : public ::testing::TestWithParam<TSelectionCase> {};

TEST_P(SelectionCases, SelectsAsAListOfFilesDoes)
{
    const TSelectionCase& c = GetParam();
    TGridSelection selection;
    selection.SetCount(c.Count);
    c.Steps(selection);
    // The vectors must match element for element, and every expected list in the table is
    // ascending.
    EXPECT_EQ(selection.SelectedPlaces(), c.Selected);
    EXPECT_EQ(selection.Current(), c.Current);
}

const TSelectionCase SelectionTable[] = {
    {"NothingAtFirst", 5, [](TGridSelection&) {}, {}, -1},
    {"ClickSelectsOne", 5, [](TGridSelection& s) { s.Click(2); }, {2}, 2},
    {"ClickReplaces",
     5,
     [](TGridSelection& s) {
         s.Click(2);
         s.Click(4);
     },
     {4},
     4},
    {"CtrlClickAdds",
     5,
     [](TGridSelection& s) {
         s.Click(1);
         s.ToggleClick(3);
     },
     {1, 3},
     3},
    {"CtrlClickRemoves",
     5,
     [](TGridSelection& s) {
         s.Click(1);
         s.ToggleClick(3);
         // Place 1 is deselected but stays current, so being current does not depend on being
         // selected.
         s.ToggleClick(1);
     },
     {3},
     1},
    {"ShiftClickForward",
     7,
     [](TGridSelection& s) {
         s.Click(1);
         s.RangeClick(4);
     },
     {1, 2, 3, 4},
     4},
    {"ShiftClickBackward",
     7,
     [](TGridSelection& s) {
         s.Click(5);
         s.RangeClick(2);
     },
     {2, 3, 4, 5},
     2},
    {"ShiftClickFromTheLastCtrlClick",
     7,
     [](TGridSelection& s) {
         s.Click(0);
         // The Ctrl+click on 4 moves the anchor there, and the range then replaces the selection.
         // Place 0 goes, leaving 4 to 6.
         s.ToggleClick(4);
         s.RangeClick(6);
     },
     {4, 5, 6},
     6},
    {"SecondShiftClickKeepsTheAnchor",
     7,
     [](TGridSelection& s) {
         s.Click(3);
         s.RangeClick(6);
         // The anchor stays at 3, so the second range runs from 1 to 3 and drops 4 to 6.
         s.RangeClick(1);
     },
     {1, 2, 3},
     1},
    {"ShiftClickWithoutAnchorSelectsOne", 5, [](TGridSelection& s) { s.RangeClick(3); }, {3}, 3},
    {"MoveSelectsAlone",
     5,
     [](TGridSelection& s) {
         s.SelectAll();
         // A move without extending drops the whole selection for the one place.
         s.MoveTo(2, false);
     },
     {2},
     2},
    {"MoveExtendsFromTheAnchor",
     9,
     [](TGridSelection& s) {
         s.MoveTo(4, false);
         s.MoveTo(5, true);
         // Both extensions count from the anchor 4 that the plain move set, not from 5.
         s.MoveTo(8, true);
     },
     {4, 5, 6, 7, 8},
     8},
    {"MoveStaysInTheGrid", 4, [](TGridSelection& s) { s.MoveTo(9, false); }, {3}, 3},
    {"SelectAllKeepsCurrent",
     4,
     [](TGridSelection& s) {
         s.Click(2);
         s.SelectAll();
     },
     {0, 1, 2, 3},
     2},
    {"ClearKeepsCurrent",
     4,
     [](TGridSelection& s) {
         s.Click(2);
         s.Clear();
     },
     {},
     2},
    {"ClickOutsideDoesNothing", 3, [](TGridSelection& s) { s.Click(3); }, {}, -1},
    {"FewerPlacesForgetThoseBeyond",
     6,
     [](TGridSelection& s) {
         s.Click(2);
         s.RangeClick(5);
         // Places 4 and 5 no longer exist. 2 and 3 stay selected, and the current 5 falls back to
         // 3, the new last place.
         s.SetCount(4);
     },
     {2, 3},
     3},
    {"RemoveClosesUp",
     6,
     [](TGridSelection& s) {
         s.Click(1);
         s.ToggleClick(4);
         s.ToggleClick(5);
         // Removing 0 and 4 moves the later places up: 1 becomes 0, 5 becomes 3, and the current 5
         // becomes 3.
         s.Remove({0, 4});
     },
     {0, 3},
     3},
    {"RemovedCurrentPassesToTheNext",
     6,
     [](TGridSelection& s) {
         s.Click(2);
         s.ToggleClick(3);
         // Both selected places go, and the current 3 passes to the old place 4, which is now 2.
         s.Remove({2, 3});
     },
     {},
     2},
    {"RemovedLastCurrentPassesToTheNewLast",
     4,
     [](TGridSelection& s) {
         s.Click(3);
         // Nothing follows the removed place, so the current goes to the new last place, 2.
         s.Remove({3});
     },
     {},
     2},
    {"RemoveEverything",
     2,
     [](TGridSelection& s) {
         s.SelectAll();
         s.Click(1);
         // With no places left, no place is current.
         s.Remove({0, 1});
     },
     {},
     -1},
    {"RangeAfterRemoveFromTheMovedAnchor",
     8,
     [](TGridSelection& s) {
         s.Click(5);
         s.Remove({0, 1});
         // The removal moved the anchor from 5 up to 3, so the range is 1 to 3.
         s.RangeClick(1);
     },
     {1, 2, 3},
     1},
};

// gtest uses the case names as test names, so each must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, SelectionCases, ::testing::ValuesIn(SelectionTable),
                         [](const auto& info) { return String(info.param.Name); });

struct TKeyCase {
    const char* Name;
    WORD Key;
    int Current;
    int Count;
    int PageRows;
    int Target;
};

class KeyCases : public ::testing::TestWithParam<TKeyCase> {};

// A grid of three columns: place 4 is the middle of the second row.
TEST_P(KeyCases, MovesThroughTheGridOfThreeColumns)
{
    const TKeyCase& c = GetParam();
    // With three places a row, Down from 8 would be 11, past the last of 10, so it stops at 9.
    // Page Down moves PageRows rows: 1 + 2 × 3 = 7. A PageRows of 0 still moves one row, from 0 to
    // 3.
    EXPECT_EQ(KeyTarget(c.Key, c.Current, c.Count, c.PageRows), c.Target);
}

const TKeyCase KeyTable[] = {
    {"RightByOne", VK_RIGHT, 4, 10, 2, 5},
    {"RightIntoTheNextRow", VK_RIGHT, 2, 10, 2, 3},
    {"RightStopsAtTheLast", VK_RIGHT, 9, 10, 2, 9},
    {"LeftByOne", VK_LEFT, 4, 10, 2, 3},
    {"LeftStopsAtTheFirst", VK_LEFT, 0, 10, 2, 0},
    {"DownByARow", VK_DOWN, 4, 10, 2, 7},
    {"DownToAShortLastRow", VK_DOWN, 8, 10, 2, 9},
    {"DownStaysInTheLastRow", VK_DOWN, 9, 10, 2, 9},
    {"UpByARow", VK_UP, 7, 10, 2, 4},
    {"UpStaysInTheFirstRow", VK_UP, 2, 10, 2, 2},
    {"HomeToTheFirst", VK_HOME, 7, 10, 2, 0},
    {"EndToTheLast", VK_END, 1, 10, 2, 9},
    {"PageDownByAScreen", VK_NEXT, 1, 30, 2, 7},
    {"PageDownStopsAtTheLast", VK_NEXT, 25, 30, 2, 29},
    {"PageUpByAScreen", VK_PRIOR, 22, 30, 3, 13},
    {"PageUpStopsAtTheFirst", VK_PRIOR, 4, 30, 3, 0},
    {"PageOfAtLeastARow", VK_NEXT, 0, 30, 0, 3},
    {"OtherKeysMoveNothing", VK_RETURN, 4, 10, 2, -1},
    {"LetterMovesNothing", 'A', 4, 10, 2, -1},
};

INSTANTIATE_TEST_SUITE_P(Table, KeyCases, ::testing::ValuesIn(KeyTable),
                         [](const auto& info) { return String(info.param.Name); });

}  // namespace
