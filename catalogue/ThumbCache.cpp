/*
 * Holds the catalogue's shared globals and a list of retired records. RetireRecord and
 * RetireAllRecords take records out of ThumbList without freeing them, and FreeRetiredRecords
 * later frees them all at once.
 */
#include "catalogue/ThumbCache.h"

#include <vector>

#include "graphics/Jpeg.h"

int ThumbSize = 0;
String CacheFileName;
TFileStream* CacheStream = nullptr;
TList* ThumbList = nullptr;
bool AbortLoad = false;

namespace {

std::vector<TInfoList*>& Retired()
{
    static std::vector<TInfoList*> records;
    return records;
}

}  // namespace

void FreeRecord(TInfoList* record)
{
    if (!record) return;
    delete record->Jpeg;
    delete record;
}

void RetireRecord(TInfoList* record)
{
    if (ThumbList) ThumbList->Remove(record);
    Retired().push_back(record);
}

void RetireAllRecords()
{
    for (int i = 0; i < ThumbList->Count(); ++i)
        Retired().push_back(static_cast<TInfoList*>(ThumbList->Items(i)));
    ThumbList->Clear();
    // After Clear the count is 0, so this gives the list's storage back.
    ThumbList->SetCapacity(ThumbList->Count());
}

void FreeRetiredRecords()
{
    std::vector<TInfoList*> records;
    // Swapped out first, so the retired list is empty before any record is freed.
    records.swap(Retired());
    for (TInfoList* record : records) FreeRecord(record);
}

int RetiredRecordCount() { return static_cast<int>(Retired().size()); }
