#include "catalogue/FolderScan.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/Parallel.h"
#include "base/SysUtils.h"
#include "catalogue/CacheFile.h"
#include "catalogue/ViewerFormats.h"
#include "widgets/Application.h"
#include "widgets/StdCtrls.h"

String FolderPath;
TStringList* FolderFiles = nullptr;
std::vector<TLabel*> DateLabels;

namespace {

// The times of the listed files, read back from their date labels once: the
// synchronisation asks for each of them twice, and a large folder's labels
// lie all over memory.
struct TListedTime {
    const TLabel* Label;  // none when its text is not a date
    TDateTime Time;
};

std::vector<TListedTime>& ListedTimes()
{
    static std::vector<TListedTime> times;
    return times;
}

// The number of the latest scan begun: an earlier one that completes after
// it leaves FolderFiles alone.
int LatestScan = 0;

// Files are described in chunks of this many, each by one thread; the list's
// start is described once its chunks are.
constexpr size_t ChunkSize = 256;
// Below this many files, a second describing thread costs about what it
// saves.
constexpr size_t FewFiles = 2048;

}  // namespace

struct TFolderListing::TScan {
    TStringList Files;
    std::vector<TLabel*> Labels;
    std::vector<TListedTime> Times;
};

TFolderListing::TFolderListing(const String& folder, std::function<void()> onDescribed)
    : FFolder(folder), FScan(++LatestScan), FOpen(folder), FOnDescribed(std::move(onDescribed))
{
    FolderPath = folder;
    FolderFiles->Clear();
    ListedTimes().clear();

    std::vector<TFolderEntry> entries;
    FListed = FOpen.ReadEntries(IsListedName, entries);
    // Only regular files are images: a folder, pipe, socket or device of
    // that name is left out, and so is a link unless it leads to a regular
    // file.
    std::vector<size_t> unknown;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Kind == TEntryKind::Unknown) unknown.push_back(i);
    ForEachHalf(unknown.size(), [&](size_t first, size_t last) {
        for (size_t k = first; k < last; ++k) {
            TFolderEntry& entry = entries[unknown[k]];
            TSearchRec rec;
            const bool file = FOpen.Describe(entry.Name, rec) && IsListedImage(rec);
            entry.Kind = file ? TEntryKind::RegularFile : TEntryKind::Other;
        }
    });
    TStringList sorted;
    for (const TFolderEntry& entry : entries)
        if (entry.Kind == TEntryKind::RegularFile) sorted.Add(entry.Name);
    sorted.Sort();
    FNames.reserve(static_cast<size_t>(sorted.Count()));
    for (int i = 0; i < sorted.Count(); ++i) FNames.push_back(sorted.Strings(i));
    FFiles.resize(FNames.size());

    const size_t chunks = (FNames.size() + ChunkSize - 1) / ChunkSize;
    FChunkDone.assign(chunks, 0);
    if (chunks == 0) {
        MakeScan();
        FReady = true;
        return;
    }
    try {
        // The list's start here, for the first screen: the describing
        // threads give way to the others.
        DescribeChunk(FNextChunk++);
        const int threads = chunks == 1 ? 0 : FNames.size() < FewFiles ? 1 : 2;
        for (int i = 0; i < threads; ++i) FThreads.emplace_back([this] { Describe(); });
    } catch (...) {
        FStopping = true;
        for (std::thread& thread : FThreads) thread.join();
        for (const TFile& file : FFiles) delete file.Label;
        throw;
    }
}

TFolderListing::~TFolderListing()
{
    FStopping = true;
    for (std::thread& thread : FThreads) thread.join();
    if (!FHandedOver)
        for (const TFile& file : FFiles) delete file.Label;
}

TDateTime TFolderListing::Time(size_t index) const
{
    const TFile& file = FFiles[index];
    // Read again, to raise the error the text gives.
    if (!file.TimeReadsBack) return TDateTime(file.Label->GetText(), TDateTime::DateTime);
    return file.Time;
}

// A label with neither owner nor parent is plain data, so the labels are
// made here and handed to Application as the listing completes.
void TFolderListing::DescribeFile(size_t index)
{
    TSearchRec rec;
    if (!FOpen.Describe(FNames[index], rec) || !IsListedImage(rec)) return;
    TFile& file = FFiles[index];
    file.Label = new TLabel(nullptr);
    file.Label->SetCaption(DateTimeToStr(FileTimeToLocalDateTime(rec.LastWriteTime)));
    try {
        file.Time = TDateTime(file.Label->GetText(), TDateTime::DateTime);
        file.TimeReadsBack = true;
    } catch (const EConvertError&) {
        // read, and refused, when asked for
    }
}

// The thread whose chunk completes the list makes the scan.
void TFolderListing::DescribeChunk(size_t chunk)
{
    const size_t chunks = FChunkDone.size();
    const size_t last = std::min(FNames.size(), (chunk + 1) * ChunkSize);
    for (size_t i = chunk * ChunkSize; i < last; ++i) DescribeFile(i);
    bool all;
    {
        std::lock_guard<std::mutex> lock(FLock);
        FChunkDone[chunk] = 1;
        const size_t before = FChunksDone;
        while (FChunksDone < chunks && FChunkDone[FChunksDone]) ++FChunksDone;
        FDescribed.store(std::min(FNames.size(), FChunksDone * ChunkSize), std::memory_order_release);
        all = before < chunks && FChunksDone == chunks && FError == nullptr;
    }
    if (all) {
        MakeScan();
        FReady.store(true, std::memory_order_release);
    }
}

// Takes the next chunk not begun until none is left.
void TFolderListing::Describe()
{
    // The files of the first screen are made meanwhile, and wait more.
    YieldToOtherThreads();
    try {
        while (!FStopping) {
            const size_t chunk = FNextChunk.fetch_add(1);
            if (chunk >= FChunkDone.size()) return;
            DescribeChunk(chunk);
            if (FOnDescribed) FOnDescribed();
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(FLock);
            if (!FError) FError = std::current_exception();
        }
        FStopping = true;
        FReady.store(true, std::memory_order_release);
        if (FOnDescribed) FOnDescribed();
    }
}

void TFolderListing::MakeScan()
{
    auto scan = std::make_unique<TScan>();
    scan->Labels.reserve(FFiles.size());
    scan->Times.reserve(FFiles.size());
    for (size_t i = 0; i < FFiles.size(); ++i) {
        const TFile& file = FFiles[i];
        if (file.Label == nullptr) continue;
        scan->Files.AddObject(FNames[i], file.Label);
        scan->Labels.push_back(file.Label);
        scan->Times.push_back({file.TimeReadsBack ? file.Label : nullptr, file.Time});
    }
    FScanMade = std::move(scan);
}

void TFolderListing::Complete()
{
    if (FCompleted) return;
    FCompleted = true;
    for (std::thread& thread : FThreads) thread.join();
    FThreads.clear();
    if (FError) std::rethrow_exception(FError);
    if (!FListed || FScan != LatestScan) return;
    *FolderFiles = std::move(FScanMade->Files);
    ListedTimes() = std::move(FScanMade->Times);
    DateLabels = std::move(FScanMade->Labels);
    FHandedOver = true;
    for (TLabel* label : DateLabels) Application->InsertComponent(label);
}

void ScanFolder(const String& folder)
{
    if (!ListFolder(folder)) CloseCacheStream(CacheStream);
}

bool ListFolder(const String& folder)
{
    TFolderListing listing(folder);
    listing.Complete();
    return listing.Listed();
}

TDateTime ListedTime(int index)
{
    const auto* label = static_cast<const TLabel*>(FolderFiles->Objects(index));
    if (static_cast<size_t>(index) < ListedTimes().size() && ListedTimes()[static_cast<size_t>(index)].Label == label)
        return ListedTimes()[static_cast<size_t>(index)].Time;
    return TDateTime(label->GetText(), TDateTime::DateTime);
}

bool IsListedName(const String& name) { return ViewerFormat(name) != nullptr; }

bool IsListedImage(const TSearchRec& entry)
{
    return (entry.Attr & (faDirectory | faSysFile)) == 0 && IsListedName(entry.Name);
}

TDateTime ListedTimeOf(const FILETIME& lastWrite)
{
    return TDateTime(DateTimeToStr(FileTimeToLocalDateTime(lastWrite)), TDateTime::DateTime);
}
