#include "catalogue/NewRecords.h"

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "catalogue/CacheFile.h"
#include "catalogue/CacheRecord.h"
#include "catalogue/ListedFiles.h"
#include "catalogue/ThumbnailPipeline.h"
#include "catalogue/Thumbnails.h"

namespace {

// Records made ahead of the list's order wait for those before them; past
// this many, only the files next in order are made. A record's thumbnail is
// a few kilobytes.
constexpr size_t MaxHeldRecords = 4096;

std::vector<String> InFolder(const TListedFiles& listing)
{
    const String prefix = IncludeTrailingPathDelimiter(listing.Folder());
    std::vector<String> paths;
    paths.reserve(listing.Count());
    for (size_t i = 0; i < listing.Count(); ++i) paths.push_back(prefix + listing.Name(i));
    return paths;
}

}  // namespace

TNewRecords::TNewRecords(const TListedFiles& listing, std::function<void()> onMade)
    : FListing(listing), FRecords(listing.Count()), FMade(listing.Count())
{
    FPipeline = std::make_unique<TThumbnailPipeline>(InFolder(listing), ThumbSize, ScreenThumbSize, std::move(onMade));
}

TNewRecords::~TNewRecords()
{
    FPipeline.reset();
    for (size_t i = FNext; i < FRecords.size(); ++i)
        if (FRecords[i] != nullptr) FreeRecord(FRecords[i]);
}

const String& TNewRecords::Name(size_t index) const { return FListing.Name(index); }

void TNewRecords::Prefer(size_t first, size_t last)
{
    if (FHeld >= MaxHeldRecords) first = last;
    FPipeline->Prefer(first, last);
}

void TNewRecords::MakeRecord(size_t index, const TThumbnail* thumbnail)
{
    try {
        if (thumbnail != nullptr && FListing.Present(index))
            FRecords[index] = NewRecord(FListing.Name(index), FListing.Time(index), *thumbnail);
    } catch (const Exception&) {
        // This file gets no record; the others still do.
    }
    FMade[index] = true;
}

std::vector<size_t> TNewRecords::TakeMade()
{
    std::vector<size_t> made;
    while (const std::optional<size_t> index = FPipeline->Made()) {
        std::optional<TThumbnail> thumbnail;
        try {
            thumbnail = FPipeline->Take(*index);
        } catch (const Exception&) {
            // This file gets no record, whatever its description says.
        }
        ++FHeld;
        if (thumbnail && *index >= FListing.Described()) {
            FUndescribed.emplace(*index, std::move(*thumbnail));
            continue;
        }
        MakeRecord(*index, thumbnail ? &*thumbnail : nullptr);
        made.push_back(*index);
    }
    const size_t described = FListing.Described();
    while (!FUndescribed.empty() && FUndescribed.begin()->first < described) {
        const auto first = FUndescribed.begin();
        MakeRecord(first->first, &first->second);
        made.push_back(first->first);
        FUndescribed.erase(first);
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
