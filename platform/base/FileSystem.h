#pragma once

#include <functional>
#include <vector>

#include "base/DateTime.h"
#include "base/Types.h"

// Files, folders, listings and file times.

bool FileExists(const String& fileName);  // a file, not a folder
bool DirectoryExists(const String& dirName);
bool SetCurrentDir(const String& dirName);
String GetCurrentDir();
bool DeleteFile(const String& fileName);
// Moves a file to a new name; fails when newName already exists.
bool RenameFile(const String& oldName, const String& newName);
// Moves a file over newName in one atomic step, replacing it if it exists
// (a link there is replaced, never written through), then syncs the folder
// so that the new entry survives a power cut. False, with errno set and
// nothing changed, when the move failed; a folder that cannot be synced
// afterwards leaves the move done, and the system writes the entry later.
bool ReplaceFile(const String& oldName, const String& newName);

// Size in bytes of the named file as the file system reports it, or -1 when
// the file cannot be queried.
int64_t FileSizeByName(const String& fileName);

// 100-nanosecond intervals since 1601-01-01.
struct FILETIME {
    uint64_t Value = 0;
};

// UTC to local file time, with the time-zone offset in force at that instant.
bool FileTimeToLocalFileTime(const FILETIME& utc, FILETIME& local);
// Splits a file time into calendar fields without any zone conversion.
bool FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime);
// A file time as local TDateTime, with the offset in force at that instant.
// Every file time gives one whose text reads back: a local time past
// 9999-12-31 23:59:59, the last a date text holds, is held there, and one
// before 1601-01-01 00:00:00, the first a file time holds, is held there.
TDateTime FileTimeToLocalDateTime(const FILETIME& utc);

// File attribute bits of a listing entry.
enum : int {
    faReadOnly = 0x01,
    faHidden = 0x02,    // names that start with a dot
    faSysFile = 0x04,   // not a regular file or folder (device, socket, pipe)
    faVolumeID = 0x08,  // never set on this system
    faDirectory = 0x10,
    faArchive = 0x20,  // every regular file
    faAnyFile = 0x3F,
};

struct TSearchRec {
    String Name;  // bare name
    int Attr = 0;
    int64_t Size = 0;
    FILETIME LastWriteTime;  // UTC
    // Listing state.
    void* FindHandle = nullptr;
    String Folder;
    String Mask;
    int ExcludeAttr = 0;
};

// Lists a folder: path is the folder followed by a name mask ("*.*" or "*"
// match every name). Entries whose hidden, system or directory bits are not
// asked for in attr are left out. Each call returns 0 when it delivered an
// entry and non-zero when there is none; FindClose ends a listing that
// FindFirst started successfully.
int FindFirst(const String& path, int attr, TSearchRec& rec);
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

// What a folder's listing tells of an entry without looking at the entry
// itself: a regular file; something else (a folder, pipe, socket or device);
// or unknown (a link, or a file system that does not say).
enum class TEntryKind { RegularFile, Other, Unknown };

struct TFolderEntry {
    String Name;  // bare name
    TEntryKind Kind = TEntryKind::Unknown;
};

// A folder held open, so that its entries are described relative to it: its
// path is not looked up again for each, and a change of the current
// directory or of the path's meaning afterwards does not matter.
class TOpenFolder {
public:
    // IsOpen() tells whether it could be opened ("" is the current directory).
    explicit TOpenFolder(const String& folder);
    ~TOpenFolder();
    TOpenFolder(const TOpenFolder&) = delete;
    TOpenFolder& operator=(const TOpenFolder&) = delete;

    bool IsOpen() const { return FHandle >= 0; }
    // The entries, but . and .., whose bare name `wanted` accepts, in the
    // order the folder lists them. False when the folder cannot be read.
    bool ReadEntries(const std::function<bool(const String& name)>& wanted, std::vector<TFolderEntry>& entries) const;
    // Describes entry `name` as FindNext does (a link by its target, a
    // broken one by itself); false when it is gone. Safe on several threads
    // at once.
    bool Describe(const String& name, TSearchRec& rec) const;

private:
    int FHandle;
};

// The entries of a folder, but . and .., whose bare name `wanted` accepts,
// described as FindNext describes them, in the order the folder lists
// them; an entry gone before it is described is left out. The names are
// read first, then described on two threads: in a large folder the
// descriptions take most of the time. False when the folder cannot be listed.
bool FindFiles(const String& folder, const std::function<bool(const String& name)>& wanted,
               std::vector<TSearchRec>& found);
// The named entries of a folder, described as FindNext describes them, in
// the order given; a name that is not there is left out. False when the
// folder cannot be opened.
bool FindNamedFiles(const String& folder, const std::vector<String>& names, std::vector<TSearchRec>& found);

// The full last-write time of an open file, as FileTimeToLocalDateTime gives
// it; EStreamError when the handle cannot be queried.
TDateTime FileGetDateTime(int handle);
