#pragma once

#include <cstdint>

#include "base/DateTime.h"
#include "base/Streams.h"
#include "base/Types.h"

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
    TDateTime Modified;  // local time
    // The picture's own size, upright, for a record made in this run; 0 for
    // one read from cache.dat, which does not keep it.
    int PictureWidth = 0;
    int PictureHeight = 0;
    // Its thumbnail for the screen catalogue, made with it in this run and
    // owned by it until that catalogue takes it; null otherwise.
    TJPEGImage* ScreenJpeg = nullptr;
};

// Deletes a record and its thumbnails.
void FreeRecord(TInfoList* record);

// The file's size in kilobytes, rounded up, at most the largest 32-bit value;
// 0 when the file cannot be queried.
int32_t FileSizeKB(const String& fileName);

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
void WriteCacheRecord(TFileStream* stream, int32_t& recordLength, const int32_t& nameLength, const String& fileName,
                      TJPEGImage* jpeg, const int32_t& sizeKB, const TDateTime& modified);
// Reads one record at the stream's position into the fields; jpeg must be
// an existing, empty image. Every length is checked before it is used: a
// negative one, or one that does not fit in the rest of the file or agree
// with the others, raises EReadError, and nothing is allocated for it.
// EInvalidGraphic when the stored thumbnail is no JPEG file.
void ReadCacheRecord(TFileStream* stream, int32_t& recordLength, int32_t& nameLength, String& fileName,
                     TJPEGImage* jpeg, int32_t& sizeKB, TDateTime& modified);

// Whether the record at the stream's position is whole: its name and JPEG
// lengths are not negative, they fit in the `left` bytes up to the end of the
// file, and its length field agrees with them. Reads only the three length
// fields, then returns to where it began.
bool CacheRecordFits(TFileStream& stream, int64_t left);
