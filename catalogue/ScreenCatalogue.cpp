/*
 * Reads the records of a file of cache.dat's format on a worker thread started by the constructor,
 * then serves them to the main thread. Each public method first calls WaitForRecords, which takes
 * the read in once. A read failure is kept: Count and Find then see no records, while Take and
 * KeepFor rethrow it. Take appends one record at the stream's end. KeepFor decides which records
 * stay, and Rewrite copies those into a work file that replaces the file, then reopens it and
 * rebuilds the name index.
 */
#include "catalogue/ScreenCatalogue.h"

#include <cerrno>
#include <unordered_set>

#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "base/Lists.h"
#include "base/SysUtils.h"
#include "catalogue/CacheFile.h"
#include "catalogue/CacheRecord.h"
#include "graphics/Jpeg.h"

namespace {

// Both the name and the raw time value must match exactly, so a file dated anew no longer finds
// its old screen record.
bool SameRecord(const TInfoList& a, const TInfoList& b)
{
    return a.FileName == b.FileName && a.Modified.Val == b.Modified.Val;
}

}  // namespace

TScreenCatalogue::TScreenCatalogue(const String& fileName) : FFileName(fileName)
{
    // Made new, never through a link in its place.
    if (!FileExists(FFileName)) TFileStream(FFileName, fmCreateNew);
    // Opened here, so that what cannot be opened is refused at once.
    auto file = std::make_unique<TBufferedFileStream>(FFileName, fmOpenReadWrite | fmShareCompat);
    FReading =
        std::async(std::launch::async, [file = std::move(file)]() mutable { return ReadCacheFile(std::move(file)); });
}

TScreenCatalogue::~TScreenCatalogue()
{
    for (TInfoList* record : FRecords) FreeRecord(record);
}

bool TScreenCatalogue::WaitForRecords()
{
    // valid() holds only until get() has run, whether it returned or threw, so the read is taken
    // in at most once; later calls only report FReadError.
    if (FReading.valid()) {
        try {
            TCacheFileContents contents = FReading.get();
            // Cutting the file back to End drops what follows the last record read, so later
            // appends follow that record directly.
            if (contents.End < contents.Size) contents.Stream->SetSize(contents.End);
            contents.Stream->Seek(0, soEnd);
            FStream = std::move(contents.Stream);
            FRecords.swap(contents.Records);
            IndexByName();
        } catch (...) {
            FReadError = std::current_exception();
        }
    }
    return !FReadError;
}

void TScreenCatalogue::RaiseReadError()
{
    if (!WaitForRecords()) std::rethrow_exception(FReadError);
}

int TScreenCatalogue::Count()
{
    WaitForRecords();
    return static_cast<int>(FRecords.size());
}

void TScreenCatalogue::IndexByName()
{
    FByName.clear();
    // A multimap keeps every record of a name; its keys view the records' own names, so it is
    // rebuilt whenever records are freed.
    for (TInfoList* record : FRecords) FByName.emplace(record->FileName, record);
}

TJPEGImage* TScreenCatalogue::Find(const TInfoList& record)
{
    WaitForRecords();
    const auto range = FByName.equal_range(record.FileName);
    for (auto it = range.first; it != range.second; ++it)
        if (SameRecord(*it->second, record)) return it->second->Jpeg;
    return nullptr;
}

void TScreenCatalogue::Take(TInfoList& record)
{
    // Owned from here on, so the JPEG is freed even when a read error or a failed write throws
    // below.
    std::unique_ptr<TJPEGImage> jpeg(record.ScreenJpeg);
    record.ScreenJpeg = nullptr;
    if (!jpeg) return;
    RaiseReadError();
    auto screen = std::make_unique<TInfoList>();
    screen->FileName = record.FileName;
    screen->NameLength = record.NameLength;
    screen->SizeKB = record.SizeKB;
    screen->Modified = record.Modified;
    FStream->Seek(0, soEnd);
    WriteCacheRecord(FStream.get(), screen->RecordLength, screen->NameLength, screen->FileName, jpeg.get(),
                     screen->SizeKB, screen->Modified);
    // The record joins FRecords and FByName only after the write returns, and the unique_ptr lets
    // go only once FRecords holds it.
    screen->Jpeg = jpeg.release();
    FRecords.push_back(screen.get());
    FByName.emplace(screen->FileName, screen.get());
    screen.release();
}

void TScreenCatalogue::KeepFor(const TList& records, const std::vector<TJPEGImage*>& damaged)
{
    RaiseReadError();
    std::unordered_multimap<std::string_view, const TInfoList*> wanted;
    wanted.reserve(static_cast<size_t>(records.Count()));
    for (int i = 0; i < records.Count(); ++i) {
        const auto* record = static_cast<const TInfoList*>(records.Items(i));
        wanted.emplace(record->FileName, record);
    }
    const std::unordered_set<const TJPEGImage*> cut(damaged.begin(), damaged.end());
    // Each catalogue record is stood for at most once: of two screen records with the same name
    // and time, the first in file order is kept and the second finds its record already in this
    // set.
    std::unordered_set<const TInfoList*> standsFor;
    std::vector<bool> keep(FRecords.size(), false);
    bool anyCut = false;
    for (size_t i = 0; i < FRecords.size(); ++i) {
        const TInfoList& screen = *FRecords[i];
        if (cut.count(screen.Jpeg) == 0) {
            const auto range = wanted.equal_range(screen.FileName);
            for (auto it = range.first; it != range.second && !keep[i]; ++it)
                if (SameRecord(*it->second, screen) && standsFor.insert(it->second).second) keep[i] = true;
        }
        // A record is cut when it is damaged, has no match, or matches one already stood for; the
        // rewrite runs only if at least one goes.
        anyCut = anyCut || !keep[i];
    }
    if (anyCut) Rewrite(keep);
}

// One pass through the work file beside it, which then takes its name in one
// rename, on the disk before that; on any failure the file stays as it was.
void TScreenCatalogue::Rewrite(const std::vector<bool>& keep)
{
    const String workFileName = FFileName + ".new";
    // A work file left by a run that stopped, or a link in its place, goes.
    DeleteFile(workFileName);
    try {
        // fmCreateNew makes a new file, so nothing put in the work file's place since the delete
        // is written through.
        TFileStream target(workFileName, fmCreateNew);
        int64_t offset = 0;
        for (size_t i = 0; i < FRecords.size(); ++i) {
            if (keep[i]) {
                // offset sums RecordLength in file order, so each kept record is read from its own
                // start whatever the previous copy left.
                FStream->Seek(offset, soBeginning);
                target.CopyFrom(FStream.get(), FRecords[i]->RecordLength);
            }
            offset += FRecords[i]->RecordLength;
        }
        target.Flush();
    } catch (...) {
        DeleteFile(workFileName);
        throw;
    }
    // errno is read before DeleteFile, which could change it.
    if (!ReplaceFile(workFileName, FFileName)) {
        const String reason = SysErrorMessage(errno);
        DeleteFile(workFileName);
        throw EWriteError(FileErrorMessage("replace", FFileName, reason));
    }
    // Records are freed only after the rename succeeds, so on any earlier throw the records in
    // memory still match the file.
    std::vector<TInfoList*> kept;
    for (size_t i = 0; i < FRecords.size(); ++i) {
        if (keep[i])
            kept.push_back(FRecords[i]);
        else
            FreeRecord(FRecords[i]);
    }
    FRecords.swap(kept);
    IndexByName();
    // The old stream still refers to the replaced file, so it is opened again by name.
    FStream = std::make_unique<TBufferedFileStream>(FFileName, fmOpenReadWrite | fmShareCompat);
    FStream->Seek(0, soEnd);
}
