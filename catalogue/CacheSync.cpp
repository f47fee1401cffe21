#include "catalogue/CacheSync.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "base/SysUtils.h"
#include "catalogue/CacheFile.h"
#include "catalogue/FolderScan.h"
#include "catalogue/NewRecords.h"
#include "catalogue/ThumbnailPipeline.h"
#include "catalogue/Thumbnails.h"
#include "widgets/Application.h"
#include "widgets/ComCtrls.h"

namespace {

// Names with their times, so that matching a whole folder against a whole
// catalogue costs one lookup per file instead of a walk of the other list.
// It refers to the names it is given, which must outlive it.
class TMatchIndex {
public:
    explicit TMatchIndex(int expected) { FTimes.reserve(static_cast<size_t>(expected)); }
    void Add(const String& fileName, TDateTime modified) { FTimes.emplace(fileName, modified.Val); }
    bool Contains(const String& fileName, TDateTime modified) const
    {
        const auto range = FTimes.equal_range(fileName);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == modified.Val) return true;
        return false;
    }

private:
    std::unordered_multimap<std::string_view, double> FTimes;
};

TInfoList* Record(int index) { return static_cast<TInfoList*>(ThumbList->Items(index)); }

TMatchIndex CatalogueIndex()
{
    TMatchIndex index(ThumbList->Count() + FolderFiles->Count());
    for (int i = 0; i < ThumbList->Count(); ++i) index.Add(Record(i)->FileName, Record(i)->Modified);
    return index;
}

TMatchIndex FolderIndex()
{
    TMatchIndex index(FolderFiles->Count());
    for (int i = 0; i < FolderFiles->Count(); ++i) index.Add(FolderFiles->Strings(i), ListedTime(i));
    return index;
}

// The stretches of cache.dat that hold the records of ThumbList but those
// at the given ascending indexes, as {offset, length}; the last runs to the
// file's end.
struct TStretch {
    int64_t Offset;
    int64_t Length;
};

std::vector<TStretch> KeptStretches(const std::vector<int>& indexes, int64_t fileSize)
{
    std::vector<TStretch> kept;
    int next = 0;
    int64_t start = 0;   // of the stretch being gathered
    int64_t offset = 0;  // of record `next`
    for (int index : indexes) {
        for (; next < index; ++next) offset += Record(next)->RecordLength;
        if (offset > start) kept.push_back({start, offset - start});
        offset += Record(index)->RecordLength;
        ++next;
        start = offset;
    }
    if (fileSize > start) kept.push_back({start, fileSize - start});
    return kept;
}

void CopyStretches(TFileStream& source, TFileStream& target, const std::vector<TStretch>& stretches)
{
    for (const TStretch& stretch : stretches) {
        source.Seek(stretch.Offset, soBeginning);
        target.CopyFrom(&source, stretch.Length);
    }
    target.Flush();
}

// Copies the kept stretches of source to the work file, which then takes
// cache.dat's name. On any failure the work file goes and cache.dat stays as
// it was.
void ReplaceWithStretches(TFileStream& source, std::unique_ptr<TFileStream> target, const String& workFileName,
                          const std::vector<TStretch>& kept)
{
    try {
        CopyStretches(source, *target, kept);
    } catch (...) {
        target.reset();
        DeleteFile(workFileName);
        throw;
    }
    target.reset();
    if (!ReplaceFile(workFileName, CacheFileName)) {
        const String reason = SysErrorMessage(errno);
        DeleteFile(workFileName);
        throw EWriteError(FileErrorMessage("replace", CacheFileName, reason));
    }
}

// Rewrites cache.dat without the records at the given ascending indexes of
// ThumbList: one pass through tmp.dat, which then replaces cache.dat in one
// rename, so that cache.dat never goes missing. tmp.dat is on the disk
// before the rename, so that a power cut leaves the old catalogue or the new
// one. On any failure cache.dat stays as it was and tmp.dat goes. With
// whileWriting, the copy and the rename run on a worker.
void DeleteCacheRecords(TFileStream*& stream, const std::vector<int>& indexes,
                        const std::function<void()>& whileWriting = nullptr)
{
    CloseCacheStream(stream);
    const String workFileName = ExtractFilePath(CacheFileName) + "tmp.dat";
    TFileStream source(CacheFileName, fmOpenRead | fmShareCompat | fmNoFollow);
    const std::vector<TStretch> kept = KeptStretches(indexes, source.Size());
    // Whoever holds cache.dat owns tmp.dat: one left by a run that stopped,
    // or a link put in its place, goes, and the work file is made anew.
    DeleteFile(workFileName);
    auto target = std::make_unique<TFileStream>(workFileName, fmCreateNew);
    if (!whileWriting) {
        ReplaceWithStretches(source, std::move(target), workFileName, kept);
        return;
    }
    auto writing = std::async(std::launch::async, [&] {
        // Wakes the waiting loop however the writing ends.
        struct TWake {
            ~TWake() { Application->WakeMainThread(); }
        } wake;
        ReplaceWithStretches(source, std::move(target), workFileName, kept);
    });
    while (writing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) whileWriting();
    writing.get();
}

// The files to make thumbnails of, by their full paths: the workers open
// them while the current directory may change.
std::vector<String> InCurrentDir(const std::vector<String>& names)
{
    const String folder = GetCurrentDir() + "/";
    std::vector<String> paths;
    paths.reserve(names.size());
    for (const String& name : names) paths.push_back(folder + name);
    return paths;
}

}  // namespace

void LoadCacheWhileScanning(const String& folder)
{
    CloseCacheStream(CacheStream);
    auto reading = std::async(std::launch::async, [fileName = CacheFileName] { return ReadCacheFile(fileName); });
    // Should the listing fail, the future waits for the reading as it goes.
    const bool listed = ListFolder(folder);
    TakeCacheFile(reading.get());
    if (!listed) CloseCacheStream(CacheStream);
}

bool BuildCache(TProgressBar* progressBar)
{
    SetCurrentDir(FolderPath);
    CloseCacheStream(CacheStream);
    CacheStream = new TFileStream(CacheFileName, fmCreate);
    RetireAllRecords();
    if (progressBar) {
        progressBar->SetMax(FolderFiles->Count());
        progressBar->SetPosition(0);
        progressBar->Show();
    }
    std::vector<String> names;
    for (int i = 0; i < FolderFiles->Count(); ++i) names.push_back(FolderFiles->Strings(i));
    // Stopping leaves the thumbnails made ahead untaken.
    TThumbnailPipeline thumbnails(InCurrentDir(names), ThumbSize, ScreenThumbSize);
    for (size_t i = 0; i < names.size(); ++i) {
        if (progressBar) {
            progressBar->StepIt();
            Application->ProcessMessages();
        }
        const TDateTime modified = ListedTime(static_cast<int>(i));
        try {
            AppendThumbnail(names[i], modified, thumbnails.Next());
            if (AbortLoad) return false;
        } catch (const Exception&) {
            // This file gets no record; the others still do.
        }
    }
    if (progressBar) progressBar->Hide();
    CloseCacheStream(CacheStream);
    return true;
}

std::unique_ptr<TNewRecords> StartCatalogueAnew(const TFolderListing& listing, std::function<void()> onMade)
{
    CloseCacheStream(CacheStream);
    CacheStream = new TFileStream(CacheFileName, fmCreate);
    RetireAllRecords();
    return std::make_unique<TNewRecords>(listing, std::move(onMade));
}

bool IsCached(const String& fileName, TDateTime modified)
{
    for (int i = 0; i < ThumbList->Count(); ++i)
        if (Record(i)->FileName == fileName && Record(i)->Modified.Val == modified.Val) return true;
    return false;
}

bool RemoveStaleEntries()
{
    if (ThumbList->Count() == 0) return false;
    const TMatchIndex listed = FolderIndex();
    std::vector<int> stale;
    for (int i = 0; i < ThumbList->Count(); ++i)
        if (!listed.Contains(Record(i)->FileName, Record(i)->Modified)) stale.push_back(i);
    if (stale.empty()) return false;
    DeleteCacheRecords(CacheStream, stale);
    return true;
}

void RemoveCacheRecords(const std::vector<TInfoList*>& records, const std::function<void()>& whileWriting)
{
    std::vector<int> indexes;
    for (TInfoList* record : records) {
        const int index = ThumbList->IndexOf(record);
        if (index >= 0) indexes.push_back(index);
    }
    if (indexes.empty()) return;
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    DeleteCacheRecords(CacheStream, indexes, whileWriting);
    // From the back, so that the indexes still hold.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) RetireRecord(Record(*it));
}

void DeleteCacheRecord(TFileStream*& stream, int index) { DeleteCacheRecords(stream, {index}); }

void AppendNewFiles()
{
    CloseCacheStream(CacheStream);
    CacheStream = new TFileStream(CacheFileName, fmOpenReadWrite | fmShareCompat);
    TMatchIndex cached = CatalogueIndex();
    std::vector<String> names;
    std::vector<TDateTime> times;
    // A date that does not convert ends the append after the files before it.
    std::exception_ptr listError;
    try {
        for (int i = 0; i < FolderFiles->Count(); ++i) {
            const String& fileName = FolderFiles->Strings(i);
            const TDateTime modified = ListedTime(i);
            if (cached.Contains(fileName, modified)) continue;
            cached.Add(fileName, modified);
            names.push_back(fileName);
            times.push_back(modified);
        }
    } catch (const Exception&) {
        listError = std::current_exception();
    }
    if (!names.empty()) {
        SetCurrentDir(FolderPath);
        TThumbnailPipeline thumbnails(InCurrentDir(names), ThumbSize, ScreenThumbSize);
        for (size_t i = 0; i < names.size(); ++i) {
            TThumbnail thumbnail;
            try {
                thumbnail = thumbnails.Next();
            } catch (const Exception&) {
                continue;  // one damaged image must not stop the load
            }
            // A failed write ends it: the disk, not the image, so no later
            // record would fare better.
            CacheStream->Seek(0, soEnd);
            AppendThumbnail(names[i], times[i], thumbnail);
        }
    }
    if (listError) std::rethrow_exception(listError);
    CloseCacheStream(CacheStream);
}
