#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/Types.h"
#include "graphics/Bitmap.h"
#include "graphics/FormatReaders.h"
#include "graphics/ImageFormats.h"
#include "graphics/Jpeg.h"

// A thumbnail as a catalogue record keeps it, made apart from the catalogue.
struct TThumbnail {
    std::vector<uint8_t> Jpeg;  // a JPEG file: baseline, colour, quality 90
    // The same picture fitted to the maker's screen size, shrunk by area;
    // empty when the maker has none.
    std::vector<uint8_t> ScreenJpeg;
    int32_t SizeKB = 0;  // of the image file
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

// Whether a file's thumbnail must be made on the thread that runs the user
// interface: that of a format its row keeps off the workers (metafiles are
// played with fonts), or of a name no row has (its refusal is made there).
bool MadeOnMainThread(const String& fileName);

// Makes thumbnails of image files one after another, keeping the memory of
// its working bitmaps from one file to the next, so that a run over a folder
// does not take fresh image-sized memory for each file. It reads no global
// of the catalogue: makers on different threads may work at once. Create it
// on the main thread, where it takes the JPEG defaults.
//
// With a screen size, each file also gets a thumbnail fitted to that square
// for a screen of more pixels than points, made from the same decode when
// that covers it; its thumbnail of thumbSize is the same either way.
class TThumbnailMaker {
public:
    explicit TThumbnailMaker(int thumbSize, int screenSize = 0);
    TThumbnailMaker(const TThumbnailMaker&) = delete;
    TThumbnailMaker& operator=(const TThumbnailMaker&) = delete;

    // The named file's picture on white, shrunk to ThumbnailSize of its own
    // size as stored, compressed. Its format's reader (the row of its
    // extension) decodes it at the smallest size that still covers the
    // thumbnail where the format allows: a JPEG file at the largest DCT
    // reduction, a metafile played at no more than MetafileOversampling
    // times the thumbnail's size, never at its full frame. The picture is
    // then shrunk as its row says and stood upright as its orientation says,
    // with the size the rule gives the upright picture. Errors are those of
    // AddThumbnail's decoding: the platform's for files that cannot be read
    // or decoded or have no row, EZeroDivide for sides that shrink to
    // nothing.
    TThumbnail Make(const String& fileName);

private:
    TPictureReader& ReaderOf(const TImageFormat& format);
    // The screen thumbnail of a decoded picture that covers width x height:
    // shrunk by area, stood upright, compressed.
    std::vector<uint8_t> ScreenThumbnail(TBitmap& picture, int width, int height, int orientation);
    std::vector<uint8_t> Compressed(TBitmap* picture);

    int FThumbSize;
    int FScreenSize;
    TBitmap FPicture;
    TBitmap FPass;
    TBitmap FScreen;
    TBitmap FScreenPass;
    // One reader per format met, kept with its memory from file to file.
    std::map<const TImageFormat*, std::unique_ptr<TPictureReader>> FReaders;
    TJPEGImage FThumbnail;  // compresses the result
};
