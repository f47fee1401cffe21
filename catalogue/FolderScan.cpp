#include "catalogue/FolderScan.h"

#include "base/FileSystem.h"
#include "base/SysUtils.h"
#include "catalogue/CacheFile.h"
#include "widgets/Application.h"
#include "widgets/StdCtrls.h"

String FolderPath;
TStringList* FolderFiles = nullptr;
std::vector<TLabel*> DateLabels;

namespace {

bool IsImageName(const String& name)
{
    const String key = "*" + UpperCase(ExtractFileExt(name)) + ";";
    return String("*.BMP;*.JPG;*.JPEG;*.PNG;*.EMF;").find(key) != String::npos;
}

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

    TSearchRec entry;
    if (FindFirst(searchFolder + "*.*", faAnyFile, entry) != 0) return false;
    TListingCloser closer(entry);
    DateLabels.clear();
    do {
        // Only regular files are images: a folder, pipe, socket, device or
        // broken link of that name is left out.
        if ((entry.Attr & (faDirectory | faSysFile)) != 0 || !IsImageName(entry.Name)) continue;
        auto* label = new TLabel(Application);
        DateLabels.push_back(label);
        label->SetCaption(DateTimeToStr(FileTimeToLocalDateTime(entry.LastWriteTime)));
        FolderFiles->AddObject(entry.Name, label);
    } while (FindNext(entry) == 0);
    FolderFiles->Sort();
    return true;
}

TDateTime ListedTime(int index)
{
    const auto* label = static_cast<const TLabel*>(FolderFiles->Objects(index));
    return TDateTime(label->GetText(), TDateTime::DateTime);
}
