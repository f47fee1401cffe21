#include "catalogue/FolderScan.h"

#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "base/SysUtils.h"
#include "catalogue/CacheFile.h"
#include "catalogue/ViewerFormats.h"
#include "widgets/Application.h"
#include "widgets/StdCtrls.h"

String FolderPath;
TStringList* FolderFiles = nullptr;
std::vector<TLabel*> DateLabels;

namespace {

// Ends a listing on every way out of the scan.
class TListingCloser {
public:
    explicit TListingCloser(TSearchRec& entry) : FEntry(entry) {}
    ~TListingCloser() { FindClose(FEntry); }
    TListingCloser(const TListingCloser&) = delete;
    TListingCloser& operator=(const TListingCloser&) = delete;

private:
    TSearchRec& FEntry;
};

// The times of the listed files, read back from their date labels once: the
// synchronisation asks for each of them twice, and a large folder's labels
// lie all over memory.
struct TListedTime {
    const TLabel* Label;
    TDateTime Time;
};

std::vector<TListedTime>& ListedTimes()
{
    static std::vector<TListedTime> times;
    return times;
}

void ReadBackListedTimes()
{
    std::vector<TListedTime>& times = ListedTimes();
    times.clear();
    times.reserve(static_cast<size_t>(FolderFiles->Count()));
    for (int i = 0; i < FolderFiles->Count(); ++i) {
        const auto* label = static_cast<const TLabel*>(FolderFiles->Objects(i));
        try {
            times.push_back({label, TDateTime(label->GetText(), TDateTime::DateTime)});
        } catch (const EConvertError&) {
            times.push_back({nullptr, TDateTime()});  // read, and refused, when asked for
        }
    }
}

}  // namespace

void ScanFolder(const String& folder)
{
    if (!ListFolder(folder)) CloseCacheStream(CacheStream);
}

bool ListFolder(const String& folder)
{
    FolderPath = folder;
    String searchFolder = folder;
    if (searchFolder.empty() || searchFolder.back() != '/') searchFolder += '/';
    FolderFiles->Clear();
    ListedTimes().clear();

    TSearchRec entry;
    if (FindFirst(searchFolder + "*.*", faAnyFile, entry) != 0) return false;
    TListingCloser closer(entry);
    DateLabels.clear();
    do {
        // Only regular files are images: a folder, pipe, socket, device or
        // broken link of that name is left out.
        if ((entry.Attr & (faDirectory | faSysFile)) != 0 || !ViewerFormat(entry.Name)) continue;
        auto* label = new TLabel(Application);
        DateLabels.push_back(label);
        label->SetCaption(DateTimeToStr(FileTimeToLocalDateTime(entry.LastWriteTime)));
        FolderFiles->AddObject(entry.Name, label);
    } while (FindNext(entry) == 0);
    FolderFiles->Sort();
    ReadBackListedTimes();
    return true;
}

TDateTime ListedTime(int index)
{
    const auto* label = static_cast<const TLabel*>(FolderFiles->Objects(index));
    if (static_cast<size_t>(index) < ListedTimes().size() && ListedTimes()[static_cast<size_t>(index)].Label == label)
        return ListedTimes()[static_cast<size_t>(index)].Time;
    return TDateTime(label->GetText(), TDateTime::DateTime);
}
