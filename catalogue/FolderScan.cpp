#include "catalogue/FolderScan.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/FileSystem.h"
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
    times.assign(static_cast<size_t>(FolderFiles->Count()), TListedTime{});
    ForEachHalf(times.size(), [&times](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            const auto* label = static_cast<const TLabel*>(FolderFiles->Objects(static_cast<int>(i)));
            try {
                times[i] = {label, TDateTime(label->GetText(), TDateTime::DateTime)};
            } catch (const EConvertError&) {
                times[i] = {nullptr, TDateTime()};  // read, and refused, when asked for
            }
        }
    });
}

}  // namespace

void ScanFolder(const String& folder)
{
    if (!ListFolder(folder)) CloseCacheStream(CacheStream);
}

bool ListFolder(const String& folder)
{
    FolderPath = folder;
    FolderFiles->Clear();
    ListedTimes().clear();

    std::vector<TSearchRec> entries;
    if (!FindFiles(
            folder, [](const String& name) { return ViewerFormat(name) != nullptr; }, entries))
        return false;
    // Only regular files are images: a folder, pipe, socket, device or broken
    // link of that name is left out.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const TSearchRec& entry) { return (entry.Attr & (faDirectory | faSysFile)) != 0; }),
                  entries.end());
    // A label with neither owner nor parent is plain data, so the labels are
    // made on two threads and handed to Application here.
    std::vector<TLabel*> labels(entries.size());
    ForEachHalf(entries.size(), [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            labels[i] = new TLabel(nullptr);
            labels[i]->SetCaption(DateTimeToStr(FileTimeToLocalDateTime(entries[i].LastWriteTime)));
        }
    });
    DateLabels = labels;
    for (size_t i = 0; i < entries.size(); ++i) {
        Application->InsertComponent(labels[i]);
        FolderFiles->AddObject(entries[i].Name, labels[i]);
    }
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

bool IsListedName(const String& name) { return ViewerFormat(name) != nullptr; }

bool IsListedImage(const TSearchRec& entry)
{
    return (entry.Attr & (faDirectory | faSysFile)) == 0 && IsListedName(entry.Name);
}

TDateTime ListedTimeOf(const FILETIME& lastWrite)
{
    return TDateTime(DateTimeToStr(FileTimeToLocalDateTime(lastWrite)), TDateTime::DateTime);
}
