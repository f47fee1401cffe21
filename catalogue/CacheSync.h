#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/DateTime.h"
#include "base/Streams.h"
#include "base/Types.h"

class TFolderListing;
class TNewRecords;
class TProgressBar;
struct TInfoList;

// A catalogue record stands for a listed file when their names are equal
// byte for byte and their times exactly.

// LoadCache and ScanFolder with the same outcome, but at once: cache.dat is
// read on a worker thread while this thread lists the folder, which take
// about as long each for a large folder. An error of either is raised after
// both have ended.
void LoadCacheWhileScanning(const String& folder);

// Builds the catalogue anew from the listed files.
//
// Makes cache.dat and ThumbList anew from every file of FolderFiles, with
// FolderPath as the current directory; the records ThumbList held are
// retired. A file whose thumbnail cannot be made gets no record. Returns
// false when AbortLoad stopped it right after a file's record (CacheStream
// then stays open read/write), else true with CacheStream closed. A given
// progress bar counts the files, pumping messages at each. The thumbnails
// are made on ThumbnailWorkers threads a few files ahead; the records are
// appended and written here, in list order, so cache.dat does not depend on
// the number of workers.
bool BuildCache(TProgressBar* progressBar = nullptr);

// BuildCache's start for a caller that makes the records as it goes: makes
// cache.dat anew (CacheStream open read/write on it) and retires the records
// of ThumbList, and returns the new records of every file of the listing,
// which must outlive them.
std::unique_ptr<TNewRecords> StartCatalogueAnew(const TFolderListing& listing, std::function<void()> onMade = nullptr);

// Whether a record of ThumbList matches; false for an empty ThumbList.
bool IsCached(const String& fileName, TDateTime modified);

// Cuts the records that no file of FolderFiles matches out of cache.dat in
// one rewrite and returns true (CacheStream closed); ThumbList is left as it
// was, so the caller reloads the catalogue. False when every record matches
// or there are none: nothing touched.
bool RemoveStaleEntries();

// Cuts the given records out of cache.dat in one rewrite, as
// RemoveStaleEntries does, and retires them (CacheStream closed). Records
// that ThumbList no longer holds, because a load run in between reloaded
// it, are passed over; so are none at all. With whileWriting, the copy is
// written on a worker thread, and whileWriting is called over and over on
// this one until it is done (a large catalogue takes a while to copy and
// sync); it must leave ThumbList and cache.dat alone.
void RemoveCacheRecords(const std::vector<TInfoList*>& records, const std::function<void()>& whileWriting = nullptr);

// Closes the stream (the caller passes CacheStream) and cuts record `index`
// out of cache.dat, found by the RecordLength values of ThumbList. The copy
// is written to tmp.dat beside it and renamed over it in one step.
void DeleteCacheRecord(TFileStream*& stream, int index);

// Appends a record to ThumbList and cache.dat for each file of FolderFiles
// that the catalogue lacks, in list order, with FolderPath as the current
// directory. A file whose thumbnail cannot be made is skipped; a failed
// write to cache.dat (EWriteError) ends it, leaving CacheStream open
// read/write. Otherwise CacheStream is closed afterwards. The thumbnails are
// made as BuildCache makes them.
void AppendNewFiles();
