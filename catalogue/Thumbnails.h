#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/DateTime.h"
#include "base/Types.h"

class TBitmap;
class TJPEGImage;
struct TInfoList;
struct TThumbnail;

// Makes the catalogue record of one image file, named as the folder scan
// gives it (relative to the current directory): the picture on white, shrunk
// to fit ThumbSize x ThumbSize and kept as a JPEG image. The record is
// appended to ThumbList and written at CacheStream's position. Errors of any
// step reach the caller; when the record cannot be written, it leaves
// ThumbList again (retired) and cache.dat holds no part of it.
void AddThumbnail(const String& fileName, TDateTime modified);

// The second half of AddThumbnail, for a thumbnail made beforehand (by a
// TThumbnailMaker, on any thread): the record is appended to ThumbList and
// written at CacheStream's position. When it cannot be written (EWriteError),
// it leaves ThumbList again (retired) and cache.dat holds no part of it.
void AppendThumbnail(const String& fileName, TDateTime modified, const TThumbnail& thumbnail);
// AppendThumbnail in two steps: the record, owned by the caller (FreeRecord)
// until it is appended, and its appending, which takes it over.
TInfoList* NewRecord(const String& fileName, TDateTime modified, const TThumbnail& thumbnail);
// A JPEG image of a JPEG file's bytes, as a record keeps its thumbnail.
std::unique_ptr<TJPEGImage> JpegOfBytes(const std::vector<uint8_t>& file);
void AppendRecord(TInfoList* record);

// Shrinks the bitmap in place, in passes of at most 4:1, until it fits
// ThumbSize x ThumbSize; a bitmap that fits is left alone. EZeroDivide when
// a side is or would become 0 pixels; the bitmap is then left as it was.
void ShrinkBitmap(TBitmap* bitmap);
