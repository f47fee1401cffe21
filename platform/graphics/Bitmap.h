#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/Graphic.h"
#include "graphics/GraphicsObjects.h"
#include "graphics/Palette.h"
#include "graphics/PixelFormats.h"

class TCanvas;

// A device-independent bitmap that keeps its pixels in its own memory.
//
// Rows (ScanLine) are 4-byte aligned, top row first. Pixels:
//   pf1bit, pf4bit, pf8bit  colour-table indexes, highest bits first;
//   pf15bit                 16-bit little-endian words 0RRRRRGGGGGBBBBB;
//   pf16bit                 16-bit little-endian words RRRRRGGGGGGBBBBB;
//   pf24bit                 blue, green, red;
//   pf32bit and pfDevice    blue, green, red and a fourth byte that is not
//                           shown (0 where the bitmap itself writes pixels).
// The colour table of an indexed format is the palette, when one is set
// (entries past its end are black), and otherwise a default table:
// pf1bit black, white; pf4bit the 16 VGA colours (black, maroon, green, olive,
// navy, purple, teal, silver, grey, red, lime, yellow, blue, fuchsia, aqua,
// white); pf8bit a linear grey ramp (entry i is i, i, i).
//
// A new bitmap is empty (0 x 0) and pfDevice. Pixels that a size change adds
// are filled with the canvas's brush colour (white unless changed); the
// overlapping top-left part keeps its pixels. A changed pixel format converts
// the pixels (to the nearest colour of the table for indexed formats).
// Sizes beyond the limits of graphics/Limits.h raise EInvalidGraphic before
// any memory is taken; the memory is reused when a new size needs no more.
//
// Drawing on the canvas works on 24- and 32-bit (and pfDevice) bitmaps in
// place; a bitmap of another format is converted to pf24bit by the first
// drawing operation (its palette is dropped). Reading Pixels converts nothing.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;

    TGraphic* Create() const override;
    // From a bitmap: size, pixel format, pixels and a copy of the palette;
    // null empties the bitmap; other graphics are asked to assign themselves.
    void Assign(TPersistent* source) override;

    // Nearest-pixel scaling of the whole bitmap into rect on the canvas.
    void Draw(TCanvas* canvas, const TRect& rect) override;
    bool GetEmpty() const override;  // width or height is 0
    int GetHeight() const override { return FHeight; }
    int GetWidth() const override { return FWidth; }
    HPALETTE GetPalette() const override { return FPalette; }
    // Takes the palette over and frees the one it had; pixels keep their
    // indexes, so only the colours change.
    void SetPalette(HPALETTE palette) override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetSize(int width, int height);

    // BMP: reads any common BMP at the stream's position (see Bmp.h for the
    // pixel format each kind loads as) and writes a BITMAPINFOHEADER BMP.
    // An empty stream gives an empty bitmap, and an empty bitmap writes
    // nothing. Damaged data raises EInvalidGraphic and leaves the bitmap
    // unchanged. Defined with the format, in Bmp.cpp.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    // The clipboard is not supported: both do nothing.
    void LoadFromClipboardFormat(uint16_t format, THandle data, HPALETTE palette) override;
    void SaveToClipboardFormat(uint16_t& format, THandle& data, HPALETTE& palette) override;

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    // Every format but pfCustom, which raises EInvalidGraphic. The palette
    // stays for 1, 4 and 8 bits and is freed for the others.
    void SetPixelFormat(TPixelFormat format);
    // True for pf1bit. Setting true makes the bitmap pf1bit black and white
    // (palette dropped); setting false makes a pf1bit bitmap pfDevice.
    bool Monochrome() const { return FPixelFormat == pf1bit; }
    void SetMonochrome(bool monochrome);

    // Row `row` (0 = top); EInvalidGraphic out of range.
    void* ScanLine(int row);
    const void* ScanLine(int row) const;
    // The colour of one pixel, as the table or the pixel's bits give it;
    // clNone outside the bitmap.
    TColor PixelColor(int x, int y) const;

    // A TBitmapCanvas, created on first use; owned by the bitmap.
    TCanvas* Canvas();

private:
    friend class TBitmapCanvas;

    int Stride() const;
    TColor FillColor() const;
    void Relayout(int width, int height);
    void ConvertTo(TPixelFormat format, bool keepPalette);
    void ReleaseCanvasHandle();
    void ReplaceWith(TBitmap& other);
    void Clear();

    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = pfDevice;
    HPALETTE FPalette = nullptr;
    std::unique_ptr<uint8_t[]> FBits;
    size_t FCapacity = 0;
    TCanvas* FCanvas = nullptr;
};
