#include "base/Lists.h"

#include <utility>

#include "base/Exceptions.h"
#include "base/Parallel.h"
#include "base/SysUtils.h"

namespace {

[[noreturn]] void ListIndexError(int index)
{
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

// TList

void TList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count()) ListIndexError(index);
}

int TList::Add(void* item)
{
    FItems.push_back(item);
    return Count() - 1;
}

void TList::Insert(int index, void* item)
{
    if (index < 0 || index > Count()) ListIndexError(index);
    FItems.insert(FItems.begin() + index, item);
}

void TList::Delete(int index)
{
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
}

void* TList::Items(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)];
}

void TList::SetItem(int index, void* item)
{
    CheckIndex(index);
    FItems[static_cast<size_t>(index)] = item;
}

void TList::SetCapacity(int capacity)
{
    if (capacity < Count()) throw EListError("List capacity out of bounds (" + std::to_string(capacity) + ")");
    if (capacity == Capacity()) return;
    // A fresh array of exactly the asked size; the old one is given back.
    std::vector<void*> items;
    items.reserve(static_cast<size_t>(capacity));
    items.assign(FItems.begin(), FItems.end());
    FItems.swap(items);
}

void TList::Clear() { std::vector<void*>().swap(FItems); }

int TList::IndexOf(const void* item) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == item) return static_cast<int>(i);
    return -1;
}

int TList::Remove(const void* item)
{
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

// TStringList

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count()) ListIndexError(index);
}

int TStringList::Add(const String& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const String& s, TObject* object)
{
    FItems.push_back(Item{s, object});
    return Count() - 1;
}

void TStringList::Insert(int index, const String& s)
{
    if (index < 0 || index > Count()) ListIndexError(index);
    FItems.insert(FItems.begin() + index, Item{s, nullptr});
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
}

const String& TStringList::Strings(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].Text;
}

void TStringList::SetString(int index, const String& s)
{
    CheckIndex(index);
    FItems[static_cast<size_t>(index)].Text = s;
}

TObject* TStringList::Objects(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].Object;
}

void TStringList::SetObject(int index, TObject* object)
{
    CheckIndex(index);
    FItems[static_cast<size_t>(index)].Object = object;
}

void TStringList::Clear() { std::vector<Item>().swap(FItems); }

int TStringList::IndexOf(const String& s) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (AnsiCompareText(FItems[i].Text, s) == 0) return static_cast<int>(i);
    return -1;
}

void TStringList::Sort()
{
    if (Count() < 2) return;
    std::vector<TTextSortKey> keys(FItems.size());
    ForEachHalf(keys.size(), [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) keys[i] = AnsiTextSortKey(FItems[i].Text);
    });
    // The two sides of the first partition are sorted apart, so a long list
    // sorts them at once, in the same order as one after the other.
    constexpr int FewItems = 2048;
    if (Count() < FewItems) {
        QuickSort(0, Count() - 1, keys);
        return;
    }
    int i, j;
    Partition(0, Count() - 1, keys, i, j);
    RunBoth(
        [&] {
            if (0 < j) QuickSort(0, j, keys);
        },
        [&] {
            if (i < Count() - 1) QuickSort(i, Count() - 1, keys);
        });
}

// Hoare partition of [left, right] around the middle item: afterwards
// [left, j] holds no item after it and [i, right] none before it. P tracks
// where the pivot item itself is, so that the scans always compare against
// the same text and stop at it at the latest. The keys move with their items.
void TStringList::Partition(int left, int right, std::vector<TTextSortKey>& keys, int& i, int& j)
{
    i = left;
    j = right;
    int p = left + (right - left) / 2;
    do {
        while (keys[static_cast<size_t>(i)] < keys[static_cast<size_t>(p)]) ++i;
        while (keys[static_cast<size_t>(p)] < keys[static_cast<size_t>(j)]) --j;
        if (i <= j) {
            if (i != j) {
                std::swap(FItems[static_cast<size_t>(i)], FItems[static_cast<size_t>(j)]);
                std::swap(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(j)]);
            }
            if (p == i)
                p = j;
            else if (p == j)
                p = i;
            ++i;
            --j;
        }
    } while (i <= j);
}

void TStringList::QuickSort(int left, int right, std::vector<TTextSortKey>& keys)
{
    int i, j;
    do {
        Partition(left, right, keys, i, j);
        if (left < j) QuickSort(left, j, keys);
        left = i;
    } while (i < right);
}
