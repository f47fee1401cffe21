#include "catalogue/NewRecords.h"

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "catalogue/CacheFile.h"
#include "catalogue/CacheRecord.h"
#include "catalogue/ThumbnailPipeline.h"
#include "catalogue/Thumbnails.h"

namespace {

// Records made ahead of the list's order wait for those before them; past
// this many, only the files next in order are made. A record's thumbnail is
// a few kilobytes.
constexpr size_t MaxHeldRecords = 4096;

std::vector<String> InFolder(const String& folder, const std::vector<String>& names)
{
    const String prefix = IncludeTrailingPathDelimiter(folder);
    std::vector<String> paths;
    paths.reserve(names.size());
    for (const String& name : names) paths.push_back(prefix + name);
    return paths;
}

}  // namespace

TNewRecords::TNewRecords(const String& folder, std::vector<String> names, std::vector<TDateTime> times,
                         std::function<void()> onMade)
    : FNames(std::move(names)), FTimes(std::move(times)), FRecords(FNames.size()), FMade(FNames.size())
{
    FPipeline = std::make_unique<TThumbnailPipeline>(InFolder(folder, FNames), ThumbSize, std::move(onMade));
}

TNewRecords::~TNewRecords()
{
    FPipeline.reset();
    for (size_t i = FNext; i < FRecords.size(); ++i)
        if (FRecords[i] != nullptr) FreeRecord(FRecords[i]);
}

void TNewRecords::Prefer(size_t first, size_t last)
{
    if (FHeld >= MaxHeldRecords) first = last;
    FPipeline->Prefer(first, last);
}

std::vector<size_t> TNewRecords::TakeMade()
{
    std::vector<size_t> made;
    while (const std::optional<size_t> index = FPipeline->Made()) {
        try {
            const TThumbnail thumbnail = FPipeline->Take(*index);
            FRecords[*index] = NewRecord(FNames[*index], FTimes[*index], thumbnail);
        } catch (const Exception&) {
            // This file gets no record; the others still do.
        }
        FMade[*index] = true;
        ++FHeld;
        made.push_back(*index);
    }
    return made;
}

void TNewRecords::AppendMade()
{
    while (FNext < Count() && FMade[FNext]) {
        TInfoList* record = FRecords[FNext];
        ++FNext;
        --FHeld;
        if (record == nullptr) continue;
        // A failed write ends it: the disk, not the image, so no later
        // record would fare better.
        CacheStream->Seek(0, soEnd);
        AppendRecord(record);
    }
}
