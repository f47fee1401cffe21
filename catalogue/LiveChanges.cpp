/*
 * Compares ThumbList's records with the folder's current entries, for given names or the whole
 * folder, and reports the records that no longer match as Stale and the listed images lacking a
 * matching record as Names with Times. A record matches when its name and listed time agree
 * exactly and its name is not among those written. ChangesAmong gives no changes when the named
 * files cannot be found; ChangesInFolder then returns false and leaves changes alone.
 */
#include "catalogue/LiveChanges.h"

#include <unordered_map>
#include <unordered_set>

#include "base/FileSystem.h"
#include "base/Lists.h"
#include "catalogue/CacheFile.h"
#include "catalogue/FolderScan.h"

namespace {

TInfoList* Record(int index) { return static_cast<TInfoList*>(ThumbList->Items(index)); }

// The listed images among the entries, by name with their listed times.
std::unordered_map<String, TDateTime> ListedImages(const std::vector<TSearchRec>& entries)
{
    std::unordered_map<String, TDateTime> images;
    for (const TSearchRec& entry : entries)
        if (IsListedImage(entry)) images.emplace(entry.Name, ListedTimeOf(entry.LastWriteTime));
    return images;
}

// Compares the records of the given names (all of them when every entry of
// the folder was listed) with the images listed under those names.
TCatalogueChanges Compare(const std::unordered_map<String, TDateTime>& images, const std::unordered_set<String>* names,
                          const std::unordered_set<String>& written)
{
    TCatalogueChanges changes;
    std::unordered_set<String> matched;
    for (int i = 0; i < ThumbList->Count(); ++i) {
        TInfoList* record = Record(i);
        if (names != nullptr && names->count(record->FileName) == 0) continue;
        const auto image = images.find(record->FileName);
        // A name in written goes stale even with equal times, so its image is reported again as
        // added.
        if (image != images.end() && image->second.Val == record->Modified.Val && written.count(record->FileName) == 0)
            matched.insert(record->FileName);
        else
            changes.Stale.push_back(record);
    }
    TStringList added;
    // Every image with no matching record is added, so a changed file shows in both lists.
    for (const auto& [name, time] : images)
        if (matched.count(name) == 0) added.Add(name);
    added.Sort();
    // Times stay in step with Names by looking each sorted name up again.
    for (int i = 0; i < added.Count(); ++i) {
        changes.Names.push_back(added[i]);
        changes.Times.push_back(images.at(added[i]));
    }
    return changes;
}

}  // namespace

TCatalogueChanges ChangesAmong(const std::vector<String>& names, const std::unordered_set<String>& written)
{
    std::vector<TSearchRec> entries;
    if (!FindNamedFiles(FolderPath, names, entries)) return {};
    const std::unordered_set<String> asked(names.begin(), names.end());
    return Compare(ListedImages(entries), &asked, written);
}

bool ChangesInFolder(TCatalogueChanges& changes)
{
    std::vector<TSearchRec> entries;
    if (!FindFiles(
            FolderPath, [](const String& name) { return IsListedName(name); }, entries))
        return false;
    // With no names, every record is compared; an empty written set forces none stale.
    changes = Compare(ListedImages(entries), nullptr, {});
    return true;
}
