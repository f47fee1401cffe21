#pragma once

#include <vector>

#include "base/DateTime.h"
#include "base/FileSystem.h"
#include "base/Lists.h"
#include "base/Types.h"

class TLabel;

// The folder of the latest scan, exactly as it was passed.
extern String FolderPath;
// The image files of the latest scan: bare names sorted case-insensitively,
// each with its date label as object. Created and released by the main window.
extern TStringList* FolderFiles;
// The date labels of the latest scan in listing order. Application owns the
// labels, so those of earlier scans live on until the program ends.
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
// labels of a listing are read back once, as it ends; an item added to
// FolderFiles since is read at each call.
TDateTime ListedTime(int index);
