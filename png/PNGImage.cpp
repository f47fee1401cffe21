/*
 * Implements TPNGImage as a handle on a reference-counted TPNGSharedImage that holds a bitmap made
 * on first need. Getters and Draw accept a missing bitmap and report zero, null or empty. Setters,
 * GetCanvas and Assign create the bitmap through Bitmap(). Files and streams go through ReadData
 * and WriteData; loading a file reads it whole into a memory stream first.
 */
#include "png/PNGImage.h"

#include <png.h>

#include "base/DesignRegistry.h"
#include "base/Streams.h"

// The shared image owns the bitmap, so it goes when the last image holding the share releases it.
TPNGSharedImage::~TPNGSharedImage() { delete FBitmap; }

// Each image takes one reference at construction and gives it back in the destructor; Assign moves
// it between shares.
TPNGImage::TPNGImage() : FImage(new TPNGSharedImage) { FImage->Reference(); }

TPNGImage::~TPNGImage() { FImage->Release(); }

TGraphic* TPNGImage::Create() const { return new TPNGImage; }

TPNGBitmap* TPNGImage::Bitmap()
{
    if (!FImage->FBitmap) FImage->FBitmap = new TPNGBitmap;
    return FImage->FBitmap;
}

TBitmap* TPNGImage::GetBitmap() const { return FImage->FBitmap; }

void TPNGImage::Assign(TPersistent* source)
{
    if (!source) {
        Bitmap()->SetWidth(1);
        Bitmap()->SetHeight(1);
    } else if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        Bitmap()->Assign(bitmap);
    } else if (auto* image = dynamic_cast<TPNGImage*>(source)) {
        // Taking before dropping keeps the picture alive when source is this.
        image->FImage->Reference();
        FImage->Release();
        FImage = image->FImage;
    } else {
        TGraphic::Assign(source);
    }
}

void TPNGImage::Draw(TCanvas* canvas, const TRect& rect)
{
    if (FImage->FBitmap) FImage->FBitmap->Draw(canvas, rect);
}

// Both a missing bitmap and a bitmap with no pixels count as empty.
bool TPNGImage::GetEmpty() const { return !FImage->FBitmap || FImage->FBitmap->Empty(); }

int TPNGImage::GetHeight() const { return FImage->FBitmap ? FImage->FBitmap->Height() : 0; }

int TPNGImage::GetWidth() const { return FImage->FBitmap ? FImage->FBitmap->Width() : 0; }

HPALETTE TPNGImage::GetPalette() const { return FImage->FBitmap ? FImage->FBitmap->Palette() : nullptr; }

void TPNGImage::SetHeight(int height) { Bitmap()->SetHeight(height); }

void TPNGImage::SetWidth(int width) { Bitmap()->SetWidth(width); }

void TPNGImage::SetPalette(HPALETTE palette) { Bitmap()->SetPalette(palette); }

TCanvas* TPNGImage::GetCanvas() { return Bitmap()->Canvas(); }

void TPNGImage::LoadFromFile(const String& fileName)
{
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    ReadData(&stream);
}

void TPNGImage::SaveToFile(const String& fileName)
{
    TFileStream stream(fileName, fmCreate);
    WriteData(&stream);
}

void TPNGImage::LoadFromStream(TStream* stream) { ReadData(stream); }

void TPNGImage::SaveToStream(TStream* stream) { WriteData(stream); }

void TPNGImage::LoadFromClipboardFormat(uint16_t, THandle, HPALETTE) {}

void TPNGImage::SaveToClipboardFormat(uint16_t&, THandle&, HPALETTE&) {}

bool TPNGImage::IsFileType(const String& fileName) const
{
    png_byte header[8];
    int64_t count;
    {
        TFileStream stream(fileName, fmOpenRead | fmShareCompat);
        count = stream.Read(header, sizeof header);
    }
    // Comparing count first means a file shorter than eight bytes is refused before png_sig_cmp
    // looks at bytes that were never read.
    return count == sizeof header && png_sig_cmp(header, 0, sizeof header) == 0;
}

namespace PNGImage {

void Register()
{
    // A graphic is not a component the designer can place on a form: the
    // palette lists it by name, with no way to make one.
    RegisterComponents("MyComp", {{"TPNGImage", nullptr, {}}});
}

}  // namespace PNGImage
