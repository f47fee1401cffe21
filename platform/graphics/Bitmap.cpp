#include "graphics/Bitmap.h"

#include "graphics/Bmp.h"

class TBitmapCanvas : public TCanvas {};

int PixelFormatBits(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit:
    case pfDevice: return 32;
    case pfCustom: break;
    }
    return 0;
}

TBitmap::TBitmap() = default;
TBitmap::~TBitmap()
{
    delete FCanvas;
    DeleteObject(FPalette);
}
TGraphic* TBitmap::Create() const { return new TBitmap; }
void TBitmap::Assign(TPersistent* source) { TGraphic::Assign(source); }
void TBitmap::Draw(TCanvas*, const TRect&) {}
bool TBitmap::GetEmpty() const { return FWidth == 0 || FHeight == 0; }
void TBitmap::SetPalette(HPALETTE palette)
{
    if (palette == FPalette) return;
    DeleteObject(FPalette);
    FPalette = palette;
}
void TBitmap::SetWidth(int width) { FWidth = width; }
void TBitmap::SetHeight(int height) { FHeight = height; }
void TBitmap::SetSize(int width, int height) { FWidth = width; FHeight = height; }
void TBitmap::LoadFromStream(TStream* stream) { ReadBmp(stream, *this); }
void TBitmap::SaveToStream(TStream* stream) { WriteBmp(stream, *this); }
void TBitmap::LoadFromClipboardFormat(uint16_t, THandle, HPALETTE) {}
void TBitmap::SaveToClipboardFormat(uint16_t&, THandle&, HPALETTE&) {}
void TBitmap::SetPixelFormat(TPixelFormat format) { FPixelFormat = format; }
void TBitmap::SetMonochrome(bool monochrome) { if (monochrome) FPixelFormat = pf1bit; }
void* TBitmap::ScanLine(int) { return nullptr; }
const void* TBitmap::ScanLine(int) const { return nullptr; }
TColor TBitmap::PixelColor(int, int) const { return clNone; }
TCanvas* TBitmap::Canvas()
{
    if (!FCanvas) FCanvas = new TBitmapCanvas;
    return FCanvas;
}
