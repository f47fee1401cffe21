#pragma once

#include <cstdint>

#include "base/Types.h"
#include "graphics/Bitmap.h"
#include "graphics/Graphic.h"

class TCanvas;
class TStream;

// The bitmap a PNG image keeps its picture in.
class TPNGBitmap : public TBitmap {};

// The picture shared by every TPNGImage assigned from one another; the last
// one to let go destroys it and the bitmap with it.
class TPNGSharedImage : public TSharedImage {
public:
    TPNGSharedImage() = default;
    ~TPNGSharedImage() override;
    TPNGSharedImage(const TPNGSharedImage&) = delete;
    TPNGSharedImage& operator=(const TPNGSharedImage&) = delete;

protected:
    void FreeHandle() override {}

private:
    friend class TPNGImage;

    TPNGBitmap* FBitmap = nullptr;  // null until the first read or bitmap assignment
};

// A PNG picture, read and written through libpng. The picture is a bitmap in
// a shared image: assigning one TPNGImage to another shares it, and a change
// through either shows in both.
class TPNGImage : public TGraphic {
public:
    TPNGImage();
    ~TPNGImage() override;

    // Null sets the picture to 1 x 1; a bitmap is copied into this image's
    // bitmap; another TPNGImage shares its picture with this one.
    void Assign(TPersistent* source) override;
    TGraphic* Create() const override;

    void Draw(TCanvas* canvas, const TRect& rect) override;
    bool GetEmpty() const override;
    int GetHeight() const override;
    HPALETTE GetPalette() const override;
    int GetWidth() const override;
    void SetHeight(int height) override;
    void SetPalette(HPALETTE palette) override;
    void SetWidth(int width) override;

    // Decodes the PNG at the stream's position into a new bitmap, which
    // replaces the one held; writes the bitmap as PNG. EInvalidGraphic for
    // damaged data, a layout this class does not read, or a picture beyond
    // the size limits; EOutOfMemory when libpng cannot make its structures.
    // A refused read leaves the image and its bitmap exactly as they were.
    void ReadData(TStream* stream) override;
    void WriteData(TStream* stream) override;

    // The whole file is read into memory and decoded from there.
    void LoadFromFile(const String& fileName) override;
    void SaveToFile(const String& fileName) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    // The clipboard is not supported: both do nothing.
    void LoadFromClipboardFormat(uint16_t format, THandle data, HPALETTE palette) override;
    void SaveToClipboardFormat(uint16_t& format, THandle& data, HPALETTE& palette) override;

    // Whether the named file begins with the PNG signature; EFOpenError when
    // it cannot be opened.
    bool IsFileType(const String& fileName) const;
    TCanvas* GetCanvas();
    // The picture, or null before the first read or bitmap assignment. The
    // image keeps it.
    TBitmap* GetBitmap() const;

    // The pixel format a PNG of that bit depth and colour type is read into
    // (pfCustom when it is not read) and whether it is plain grey.
    static void GetPixelFormat(TPixelFormat& pixelFormat, bool& grey, int bitDepth, int colorType);
    // The bit depth and colour type a bitmap of that format is written as.
    static void GetDepthColorType(TPixelFormat pixelFormat, bool monochrome, int& bitDepth, int& colorType);

private:
    // The bitmap, made on first need by the operations that change it.
    TPNGBitmap* Bitmap();

    TPNGSharedImage* FImage;
    bool FInterlaced = false;  // of the last PNG read; used again when writing
};

namespace PNGImage {
// Registers TPNGImage on the component palette page "MyComp".
void Register();
}  // namespace PNGImage
