/*
 * Tests TList and TStringList: bounds errors with their message, removal, capacity limits, lookup
 * that ignores case, and sorting that orders case-insensitively while keeping each object paired
 * with its text. Items are addresses inside static arrays, handed out by P and Obj. Distinct
 * indexes therefore give distinct pointers that can be compared without allocating anything.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Lists.h"
#include "base/SysUtils.h"

namespace {

// i must lie in 0..15; the addresses are only compared, never dereferenced.
void* P(int i)
{
    static char items[16];
    return &items[i];
}

TEST(List, IndexesOutOfRangeRaise)
{
    TList list;
    list.Add(P(0));
    list.Add(P(1));
    try {
        // With two items, index 2 is the first one past the end, and the message carries that
        // index.
        list.Items(2);
        FAIL() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (2)");
    }
    EXPECT_THROW(list.Items(-1), EListError);
    EXPECT_THROW(list.SetItem(2, P(3)), EListError);
    EXPECT_THROW(list.Delete(2), EListError);
    // Insert accepts an index up to Count, as the next line shows, so 3 on a two-item list is one
    // too far.
    EXPECT_THROW(list.Insert(3, P(3)), EListError);
    list.Insert(2, P(2));  // at the end is allowed
    list.Insert(0, P(3));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0], P(3));
    EXPECT_EQ(list[3], P(2));
}

TEST(List, RemoveAndIndexOf)
{
    TList list;
    for (int i = 0; i < 4; ++i) list.Add(P(i));
    list.Add(P(1));
    EXPECT_EQ(list.IndexOf(P(1)), 1);
    // Remove returns the index of the first match it takes out; an absent pointer gives -1 and
    // leaves Count unchanged.
    EXPECT_EQ(list.Remove(P(1)), 1);
    // After the removal the list is P(0), P(2), P(3), P(1).
    EXPECT_EQ(list.IndexOf(P(1)), 3);  // the second one is left
    EXPECT_EQ(list.Remove(P(9)), -1);
    EXPECT_EQ(list.Count(), 4);
}

TEST(List, CapacityGivesRoomBack)
{
    TList list;
    list.SetCapacity(100);
    EXPECT_EQ(list.Capacity(), 100);
    // i % 16 keeps P inside its 16-byte array.
    for (int i = 0; i < 10; ++i) list.Add(P(i % 16));
    // A capacity below the 10 items held raises; a capacity equal to the count is accepted and
    // trims the list.
    EXPECT_THROW(list.SetCapacity(9), EListError);
    list.SetCapacity(10);
    EXPECT_EQ(list.Capacity(), 10);
    EXPECT_EQ(list[9], P(9));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear gives back the room as well as the items.
    EXPECT_EQ(list.Capacity(), 0);
    list.SetCapacity(list.Count());
    EXPECT_EQ(list.Capacity(), 0);
}

TObject* Obj(int i)
{
    // 6000 covers the longest list in SortOrdersAnyInput, which is at most 2000 + 3999 items.
    static TObject objects[6000];
    return &objects[i];
}

TEST(StringList, SortMovesObjectsWithTheirTexts)
{
    TStringList list;
    const char* names[] = {"b.png", "A.bmp", "c.JPG", "a.BMP", "e.emf", "B.PNG", "d.jpg"};
    // Records which text each object was added with, so that each sorted slot can be checked for
    // an object that still belongs to its text.
    std::map<TObject*, String> owner;
    for (int i = 0; i < 7; ++i) {
        list.AddObject(names[i], Obj(i));
        owner[Obj(i)] = names[i];
    }
    list.Sort();
    ASSERT_EQ(list.Count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(owner[list.Objects(i)], list[i]);
    // "A.bmp" and "a.BMP" compare equal, so only the folded texts are checked, not which of the
    // two comes first.
    const std::vector<String> folded = {"a.bmp", "a.bmp", "b.png", "b.png", "c.jpg", "d.jpg", "e.emf"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(LowerCase(list[i]), folded[static_cast<size_t>(i)]);
}

// Many texts with repeats and case variants, in several shuffles, short
// lists and lists long enough to be sorted on two threads: the result is
// ordered and holds exactly the items it was given.
TEST(StringList, SortOrdersAnyInput)
{
    // A fixed seed makes every round repeatable.
    std::mt19937 random(7);
    for (int round = 0; round < 24; ++round) {
        TStringList list;
        std::multiset<std::pair<String, TObject*>> given;
        // Rounds 0 to 19 use 1 to 60 items; the last four use 2000 to 5999 items.
        const int count = round < 20 ? 1 + static_cast<int>(random() % 60) : 2000 + static_cast<int>(random() % 4000);
        for (int i = 0; i < count; ++i) {
            String text;
            // n in 0..2 gives texts of 1 to 3 characters, drawn from a, A, b, B and the byte 0xFF,
            // so there are many exact repeats and many variants that differ only in case.
            for (int n = static_cast<int>(random() % 3); n >= 0; --n) text += "aAbB\xff"[random() % 5];
            list.AddObject(text, Obj(i));
            given.emplace(text, Obj(i));
        }
        list.Sort();
        std::multiset<std::pair<String, TObject*>> sorted;
        for (int i = 0; i < list.Count(); ++i) {
            sorted.emplace(list[i], list.Objects(i));
            if (i > 0) {
                // Adjacent items may tie but must not be out of order under the case-insensitive
                // comparison.
                EXPECT_LE(AnsiCompareText(list[i - 1], list[i]), 0) << list[i - 1] << " / " << list[i];
            }
        }
        // Comparing multisets of (text, object) pairs catches any item that was lost, duplicated
        // or re-paired with another text.
        EXPECT_EQ(sorted, given);
    }
}

TEST(StringList, SortLeavesShortListsAlone)
{
    TStringList list;
    // Sorting an empty list must not raise.
    list.Sort();
    list.AddObject("Z", Obj(1));
    list.Sort();
    EXPECT_EQ(list[0], "Z");
    EXPECT_EQ(list.Objects(0), Obj(1));
}

TEST(StringList, EditingAndLookup)
{
    TStringList list;
    list.Add("one");
    list.Insert(0, "zero");
    list.AddObject("Two", Obj(2));
    // IndexOf matches "TWO" to "Two", so lookup ignores case.
    EXPECT_EQ(list.IndexOf("TWO"), 2);
    EXPECT_EQ(list.IndexOf("three"), -1);
    list.SetString(1, "uno");
    list.SetObject(1, Obj(1));
    // Deleting index 0 shifts each text together with its object.
    list.Delete(0);
    EXPECT_EQ(list[0], "uno");
    EXPECT_EQ(list.Objects(0), Obj(1));
    EXPECT_EQ(list.Objects(1), Obj(2));
    EXPECT_THROW(list.Strings(2), EListError);
    EXPECT_THROW(list.Insert(3, "x"), EListError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
