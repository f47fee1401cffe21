#pragma once

#include "base/Types.h"

class TBitmap;

// What a picture file's header tells: its size as stored and how the stored
// picture is turned against the upright one (an EXIF orientation, 1 to 8).
struct TPictureHeader {
    int Width = 0;
    int Height = 0;
    int Orientation = 1;
};

// Reads the pictures of one format, one file after another. A reader keeps
// what it needs between ReadHeader and Decode, and the memory of its own
// working bitmaps from one file to the next; it is used on one thread at a
// time. Errors are the class library's: EFOpenError for a file that cannot be
// opened, EInvalidGraphic for damaged or refused data.
class TPictureReader {
public:
    TPictureReader() = default;
    virtual ~TPictureReader() = default;
    TPictureReader(const TPictureReader&) = delete;
    TPictureReader& operator=(const TPictureReader&) = delete;

    // Opens the named file and reads its header; a format without a cheap
    // header may decode the whole picture here.
    virtual TPictureHeader ReadHeader(const String& fileName) = 0;
    // The picture of the file ReadHeader read, as stored (not turned),
    // decoded at the smallest size the format can give that still covers
    // width x height (at most its own size), or at its own size where the
    // format cannot decode smaller. It lands in `into`, or in a bitmap of the
    // reader's own, which is returned either way.
    virtual TBitmap* Decode(TBitmap& into, int width, int height) = 0;
};
