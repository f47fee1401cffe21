#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/DateTime.h"
#include "base/FileSystem.h"
#include "base/Lists.h"
#include "base/Types.h"
#include "catalogue/ListedFiles.h"

class TLabel;

// The folder of the latest scan, exactly as it was passed.
extern String FolderPath;
// The image files of the latest scan: bare names sorted case-insensitively,
// each with its date label as object. Created and released by the main window.
extern TStringList* FolderFiles;
// The date labels of the latest scan in the order of FolderFiles.
// Application owns the labels, so those of earlier scans live on until the
// program ends.
extern std::vector<TLabel*> DateLabels;

// Lists the image files of one folder, those whose extension has a row in the
// table of image formats (ViewerFormats.h) (any case,
// hidden ones included, no subfolders; regular files and links to them only)
// into FolderFiles, each with a date label whose caption is its last-write
// time as DateTimeToStr text; any time gives one. A folder that cannot be
// listed leaves FolderFiles empty and CacheStream closed.
void ScanFolder(const String& folder);
// ScanFolder without touching CacheStream: false when the folder cannot be
// listed.
bool ListFolder(const String& folder);

// Whether a scan lists a file of this name (its extension has a row in the
// table of image formats), and whether it lists the entry: a regular file or
// a link to one, of such a name.
bool IsListedName(const String& name);
bool IsListedImage(const TSearchRec& entry);
// The time a scan gives a file last written at `lastWrite`: the caption of
// its date label, read back.
TDateTime ListedTimeOf(const FILETIME& lastWrite);

// The modification time of item `index` of FolderFiles, read back from the
// caption of its date label; EConvertError when the text is not a date. The
// labels of a listing are read back once, as they are made; an item added
// to FolderFiles since the listing ended is read at each call.
TDateTime ListedTime(int index);

// ListFolder in two steps, for a load that shows the folder's first files
// before the whole folder is described. Making it starts a scan: FolderPath
// is the folder, FolderFiles is empty, and the names are read and sorted as
// FolderFiles will hold them. The files are then described and given their
// date labels in list order: the list's first few hundred at once, the
// others on threads of their own, which give way to the program's other
// threads. Complete() ends the scan as ListFolder would have; a file found
// gone or no longer a regular file meanwhile is left out of it.
class TFolderListing : public TListedFiles {
public:
    // A given onDescribed is called on a describing thread each time more
    // files are described.
    explicit TFolderListing(const String& folder, std::function<void()> onDescribed = nullptr);
    // Stops the descriptions; the labels not handed to Application go.
    ~TFolderListing() override;
    TFolderListing(const TFolderListing&) = delete;
    TFolderListing& operator=(const TFolderListing&) = delete;

    // False when the folder cannot be listed; it then lists no file.
    bool Listed() const { return FListed; }
    const String& Folder() const override { return FFolder; }
    size_t Count() const override { return FNames.size(); }
    const String& Name(size_t index) const override { return FNames[index]; }
    size_t Described() const override { return FDescribed.load(std::memory_order_acquire); }
    // Of a described file: whether it is still a regular file (or a link to
    // one), and its listed time, as ListedTime will give it.
    bool Present(size_t index) const override { return FFiles[index].Label != nullptr; }
    TDateTime Time(size_t index) const override;
    // Every file is described, and Complete() will not wait.
    bool Ready() const { return FReady.load(std::memory_order_acquire); }
    // Waits for the descriptions, then, unless a later scan has begun, puts
    // the files in FolderFiles with their labels, which go to Application.
    // Call it on the main thread; a second call does nothing. An error of
    // the descriptions is raised here.
    void Complete();

private:
    struct TFile {
        TLabel* Label = nullptr;  // none when gone
        TDateTime Time;
        bool TimeReadsBack = false;
    };
    struct TScan;  // the files as FolderFiles will hold them

    void Describe();
    void DescribeChunk(size_t chunk);
    void DescribeFile(size_t index);
    void MakeScan();

    String FFolder;
    int FScan;
    TOpenFolder FOpen;
    bool FListed = false;
    std::vector<String> FNames;
    std::vector<TFile> FFiles;
    std::function<void()> FOnDescribed;
    std::atomic<size_t> FNextChunk{0};
    std::atomic<size_t> FDescribed{0};
    std::atomic<bool> FReady{false};
    std::atomic<bool> FStopping{false};
    std::mutex FLock;
    std::vector<char> FChunkDone;  // under FLock
    size_t FChunksDone = 0;        // from the first, under FLock
    std::exception_ptr FError;     // under FLock
    std::unique_ptr<TScan> FScanMade;
    bool FCompleted = false;
    bool FHandedOver = false;
    std::vector<std::thread> FThreads;
};
