#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/DateTime.h"
#include "base/Lists.h"
#include "base/Streams.h"
#include "base/Types.h"

// The unit's other parts: the folder scan, thumbnail making and the
// synchronisation of cache.dat with the folder.
#include "catalogue/CacheSync.h"
#include "catalogue/FolderScan.h"
#include "catalogue/Thumbnails.h"

class TJPEGImage;

// One catalogue record: an image file's thumbnail with its name, size and
// modification time. A plain record: deleting it does not delete Jpeg (use
// FreeRecord).
struct TInfoList {
    int32_t RecordLength = 0;  // bytes of its entry in cache.dat; 0 until written
    int32_t NameLength = 0;    // bytes of FileName
    String FileName;           // bare name
    TJPEGImage* Jpeg = nullptr;
    int32_t SizeKB = 0;
    TDateTime Modified;        // local time
    // The picture's own size, upright, for a record made in this run; 0 for
    // one read from cache.dat, which does not keep it.
    int PictureWidth = 0;
    int PictureHeight = 0;
};

// Thumbnail edge length in pixels, and the full path of cache.dat.
extern int ThumbSize;
extern String CacheFileName;
// The one stream open on cache.dat, or null. Every open of the file is
// exclusive, so it is closed with CloseCacheStream before any other open.
extern TFileStream* CacheStream;
// The records of cache.dat in file order (TInfoList*); owns them.
extern TList* ThumbList;
// Asks a running load to stop.
extern bool AbortLoad;

// cache.dat is a headerless sequence of records, integers 32-bit signed
// little-endian:
//   RecordLength (25 + n + J), NameLength n, n name bytes, a 0 byte,
//   JpegLength J, J bytes of JPEG file, SizeKB, Modified (a little-endian
//   IEEE double).

// Writes one record at the stream's position and stores its length in
// recordLength. The record is assembled in memory and reaches the stream in
// two writes; when they fail, the stream is cut back to where the record
// began and EWriteError is raised. EJPEG when the thumbnail cannot be
// compressed (nothing written then).
void WriteCacheRecord(TFileStream* stream, int32_t& recordLength, const int32_t& nameLength,
                      const String& fileName, TJPEGImage* jpeg, const int32_t& sizeKB,
                      const TDateTime& modified);
// Reads one record at the stream's position into the fields; jpeg must be
// an existing, empty image. The lengths are taken as they stand: LoadCache
// checks them against the file first.
void ReadCacheRecord(TFileStream* stream, int32_t& recordLength, int32_t& nameLength,
                     String& fileName, TJPEGImage* jpeg, int32_t& sizeKB, TDateTime& modified);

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

// Records dropped from ThumbList stay valid, retired, until no load that may
// still draw one is running; then FreeRetiredRecords releases them.
void RetireRecord(TInfoList* record);  // also takes it out of ThumbList
// Retires every record of ThumbList and gives its item array back.
void RetireAllRecords();
void FreeRetiredRecords();
int RetiredRecordCount();
// Deletes a record and its thumbnail.
void FreeRecord(TInfoList* record);
