#include "catalogue/FolderScan.h"

#include "base/FileSystem.h"
#include "base/SysUtils.h"
#include "catalogue/ThumbCache.h"
#include "widgets/Forms.h"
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

// Local time with the offset in force at the file's own time, so that a
// change to or from summer time leaves earlier files' texts as they were.
TDateTime LocalModified(const FILETIME& lastWrite)
{
    FILETIME local;
    SYSTEMTIME fields;
    FileTimeToLocalFileTime(lastWrite, local);
    FileTimeToSystemTime(local, fields);
    return SystemTimeToDateTime(fields);
}

}  // namespace

void ScanFolder(const String& folder)
{
    FolderPath = folder;
    String searchFolder = folder;
    if (searchFolder.empty() || searchFolder.back() != '/') searchFolder += '/';
    FolderFiles->Clear();

    TSearchRec entry;
    if (FindFirst(searchFolder + "*.*", faAnyFile, entry) != 0) {
        CloseCacheStream(CacheStream);
        return;
    }
    DateLabels.clear();
    do {
        if ((entry.Attr & faDirectory) != 0 || !IsImageName(entry.Name)) continue;
        auto* label = new TLabel(Application);
        DateLabels.push_back(label);
        label->SetCaption(DateTimeToStr(LocalModified(entry.LastWriteTime)));
        FolderFiles->AddObject(entry.Name, label);
    } while (FindNext(entry) == 0);
    FindClose(entry);
    FolderFiles->Sort();
}

TDateTime ListedTime(int index)
{
    const auto* label = static_cast<const TLabel*>(FolderFiles->Objects(index));
    return TDateTime(label->GetText(), TDateTime::DateTime);
}
