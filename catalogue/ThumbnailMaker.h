#pragma once

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"

class TPNGImage;

// How many times its thumbnail's size, at most, a metafile is played at
// before it is averaged down: enough for thin lines and small text to come
// out as at the full frame, without memory for frames of hundreds of
// megapixels.
constexpr int MetafileOversampling = 8;

// A thumbnail as a catalogue record keeps it, made apart from the catalogue.
struct TThumbnail {
    std::vector<uint8_t> Jpeg;  // a JPEG file: baseline, colour, quality 90
    int32_t SizeKB = 0;         // of the image file
    // The picture's own size, as it stands upright.
    int PictureWidth = 0;
    int PictureHeight = 0;
};

// The size that shrinking a picture of width x height in passes of at most
// 4:1 until it fits a square of thumbSize gives (its own size when it fits).
// EZeroDivide when a side is or would become 0 pixels.
void ThumbnailSize(int width, int height, int thumbSize, int& thumbWidth, int& thumbHeight);

// Shrinks the picture in `bitmap` to exactly width x height (at most its own
// size), in passes that pick pixels as StretchDraw does: quarter passes while
// the thumbnail rule takes them, then one pass to that size. For a picture
// at its own size these are the rule's passes. The passes alternate between
// `bitmap` and `other`; returns the one that holds the result (`bitmap` when
// no pass was needed), which a pass leaves 24-bit.
TBitmap* ShrinkInPasses(TBitmap* bitmap, TBitmap* other, int thumbSize, int width, int height);

// Reads the named PNG file into png when it begins with the PNG signature and
// returns the picture; null, with png untouched, when it does not.
TBitmap* ReadPngFile(TPNGImage& png, const String& fileName);

// Whether a file's thumbnail must be made on the thread that runs the user
// interface: metafiles are played with fonts. Bitmaps, JPEG and PNG files
// can be made on any thread.
bool MadeOnMainThread(const String& fileName);

// Makes thumbnails of image files one after another, keeping the memory of
// its working bitmaps from one file to the next, so that a run over a folder
// does not take fresh image-sized memory for each file. It reads no global
// of the catalogue: makers on different threads may work at once. Create it
// on the main thread, where it takes the JPEG defaults.
class TThumbnailMaker {
public:
    explicit TThumbnailMaker(int thumbSize);
    TThumbnailMaker(const TThumbnailMaker&) = delete;
    TThumbnailMaker& operator=(const TThumbnailMaker&) = delete;

    // The named file's picture on white, shrunk to ThumbnailSize of its own
    // size, compressed. A JPEG file is decoded at the largest reduction of
    // 1/2, 1/4 or 1/8 that still covers the thumbnail, so most of its pixels
    // are never made, and its thumbnail stands upright as its EXIF
    // orientation says, with the size the rule gives the upright picture. A
    // metafile is played at no more than MetafileOversampling times the
    // thumbnail's size and averaged down to it, never at its full frame.
    // Errors are those of AddThumbnail's decoding: the platform's for files
    // that cannot be read or decoded, EZeroDivide for sides that shrink to
    // nothing.
    TThumbnail Make(const String& fileName);

private:
    // Each leaves the picture in FPicture. DecodeJpeg gives the thumbnail's
    // size as stored and the file's EXIF orientation.
    void DecodeJpeg(const String& fileName, int& width, int& height, int& orientation);
    void DecodeBmp(const String& fileName);
    // Leaves the thumbnail itself in FPass.
    void PlayMetafile(const String& fileName, int& width, int& height, int& pictureWidth, int& pictureHeight);

    int FThumbSize;
    TBitmap FPicture;
    TBitmap FPass;
    TJPEGImage FSource;     // the JPEG file being decoded
    TJPEGImage FThumbnail;  // compresses the result
};
