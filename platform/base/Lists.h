#pragma once

#include <vector>

#include "base/SysUtils.h"
#include "base/Types.h"

class TObject;

// A list of untyped pointers. It owns nothing; indexes out of range raise
// EListError.
class TList {
public:
    virtual ~TList() = default;

    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    void* Items(int index) const;
    void SetItem(int index, void* item);
    void* operator[](int index) const { return Items(index); }
    int Count() const { return static_cast<int>(FItems.size()); }
    int Capacity() const { return static_cast<int>(FItems.capacity()); }
    // A capacity below Count raises EListError; setting it to Count gives the
    // unused room back.
    void SetCapacity(int capacity);
    void Clear();
    int IndexOf(const void* item) const;
    int Remove(const void* item);  // index it had, or -1

private:
    void CheckIndex(int index) const;
    std::vector<void*> FItems;
};

// A list of texts, each with an associated object it does not own.
class TStringList {
public:
    TStringList() = default;
    virtual ~TStringList() = default;
    TStringList(const TStringList&) = default;
    TStringList& operator=(const TStringList&) = default;
    // A list moved from is empty; its items change hands without a copy.
    TStringList(TStringList&&) = default;
    TStringList& operator=(TStringList&&) = default;

    int Add(const String& s);
    int AddObject(const String& s, TObject* object);
    void Insert(int index, const String& s);
    void Delete(int index);
    const String& Strings(int index) const;
    void SetString(int index, const String& s);
    TObject* Objects(int index) const;
    void SetObject(int index, TObject* object);
    const String& operator[](int index) const { return Strings(index); }
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear();
    int IndexOf(const String& s) const;  // case-insensitive, as Sort orders
    // Ascending by AnsiCompareText, by quicksort with the middle item as
    // pivot; each object moves with its text. Not stable.
    void Sort();

private:
    struct Item {
        String Text;
        TObject* Object = nullptr;
    };
    void CheckIndex(int index) const;
    void Partition(int left, int right, std::vector<TTextSortKey>& keys, int& i, int& j);
    void QuickSort(int left, int right, std::vector<TTextSortKey>& keys);
    std::vector<Item> FItems;
};
