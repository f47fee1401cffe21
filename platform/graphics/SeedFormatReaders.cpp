// The readers of BMP, JPEG and EMF files, as the thumbnail maker has always
// read them.
#include "graphics/FormatReaders.h"

#include <initializer_list>

#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/ExifOrientation.h"
#include "graphics/Jpeg.h"
#include "graphics/Metafile.h"

namespace {

// A bitmap file is read straight into the reader's bitmap: drawing it on
// white at its own size would change no pixel.
class TBmpPictureReader : public TPictureReader {
public:
    TPictureHeader ReadHeader(const String& fileName) override
    {
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        FPicture.SetSize(0, 0);
        ReadBmp(&file, FPicture);
        return {FPicture.Width(), FPicture.Height(), 1};
    }
    TBitmap* Decode(TBitmap&, int, int) override { return &FPicture; }

private:
    TBitmap FPicture;
};

class TJpegPictureReader : public TPictureReader {
public:
    TPictureHeader ReadHeader(const String& fileName) override
    {
        FSource.LoadFromFile(fileName);  // reads the header only
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        return {FSource.Width(), FSource.Height(), ExifOrientation(&file)};
    }
    TBitmap* Decode(TBitmap& into, int width, int height) override
    {
        FSource.SetScale(CoveringScale(FSource.Width(), FSource.Height(), width, height));
        FSource.DecodeInto(&into);
        return &into;
    }

private:
    TJPEGImage FSource;
};

// Metafiles paint only part of their frame: the rest stays white.
class TMetafileReader : public TPictureReader {
public:
    TPictureHeader ReadHeader(const String& fileName) override
    {
        FMetafile.LoadFromFile(fileName);
        return {FMetafile.Width(), FMetafile.Height(), 1};
    }
    TBitmap* Decode(TBitmap& into, int width, int height) override
    {
        const bool fits = width == FMetafile.Width() && height == FMetafile.Height();
        const int playedWidth = fits ? width : MetafileOversampling * width;
        const int playedHeight = fits ? height : MetafileOversampling * height;
        into.SetSize(0, 0);
        into.SetPixelFormat(pf24bit);
        into.Canvas()->Brush()->SetColor(clWhite);
        into.SetSize(playedWidth, playedHeight);
        into.Canvas()->StretchDraw(Rect(0, 0, playedWidth, playedHeight), &FMetafile);
        return &into;
    }

private:
    TMetafile FMetafile;
};

}  // namespace

std::unique_ptr<TPictureReader> NewBmpReader() { return std::make_unique<TBmpPictureReader>(); }

std::unique_ptr<TPictureReader> NewJpegReader() { return std::make_unique<TJpegPictureReader>(); }

std::unique_ptr<TPictureReader> NewEmfReader() { return std::make_unique<TMetafileReader>(); }
