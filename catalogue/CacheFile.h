#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Lists.h"
#include "base/Streams.h"
#include "base/Types.h"
#include "catalogue/CacheRecord.h"

// Thumbnail edge length in pixels, and the full path of cache.dat.
extern int ThumbSize;
// The edge length of the thumbnails made with each record for a screen of
// more pixels than points (TScreenCatalogue); 0 for none.
extern int ScreenThumbSize;
extern String CacheFileName;
// The one stream open on cache.dat, or null. Every open of the file is
// exclusive, so it is closed with CloseCacheStream before any other open.
extern TFileStream* CacheStream;
// The records of cache.dat in file order (TInfoList*); owns them.
extern TList* ThumbList;
// Asks a running load to stop.
extern bool AbortLoad;

// Replaces ThumbList with the records of cache.dat and leaves CacheStream
// open read-only at the end of the file. The records ThumbList held are
// retired. A damaged record ends the file: the records before it are kept,
// the file is cut back to their end, and LoadCache returns normally.
void LoadCache();

// LoadCache in two steps, so that the file can be read on another thread
// while the main thread lists the folder. CacheStream must be closed before
// the reading starts: every open of cache.dat is exclusive.
struct TCacheFileContents {
    std::unique_ptr<TFileStream> Stream;  // read-only, past the last record read
    std::vector<TInfoList*> Records;      // owned until taken
    int64_t End = 0;                      // of the last whole record
    int64_t Size = 0;                     // of the file
    TCacheFileContents() = default;
    TCacheFileContents(TCacheFileContents&&) = default;
    ~TCacheFileContents();
};
// Reads the whole records of a catalogue file; touches no shared state.
TCacheFileContents ReadCacheFile(const String& fileName);
// The same from a stream open on the file at its beginning, which the
// contents take over.
TCacheFileContents ReadCacheFile(std::unique_ptr<TFileStream> stream);
// Makes what was read the catalogue, as LoadCache does.
void TakeCacheFile(TCacheFileContents&& contents);
// Deletes the stream, if any, and sets the pointer to null; never throws.
void CloseCacheStream(TFileStream*& stream);
// Whether the record's thumbnail, once drawn, ends in the JPEG end-of-image
// marker, as every thumbnail written to cache.dat does, and decoded without
// a warning about damaged data. LoadCache reads only its header, and libjpeg
// draws a thumbnail cut short or with stray bytes without an error, the
// parts it could not read grey.
bool ThumbnailWhole(const TInfoList* record);
bool ThumbnailWhole(TJPEGImage* jpeg);

// Records dropped from ThumbList stay valid, retired, until no load that may
// still draw one is running; then FreeRetiredRecords releases them.
void RetireRecord(TInfoList* record);  // also takes it out of ThumbList
// Retires every record of ThumbList and gives its item array back.
void RetireAllRecords();
void FreeRetiredRecords();
int RetiredRecordCount();
