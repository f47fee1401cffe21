#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Graphic.h"
#include "graphics/GraphicsObjects.h"
#include "graphics/Palette.h"
#include "graphics/PixelFormats.h"

class QImage;
class QPainter;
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

    // Nearest-pixel scaling of the whole bitmap into rect on the canvas; on a
    // canvas of more pixels than points, into the pixels that rect covers
    // at the bitmap's PixelRatio.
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

    // Device pixels per point for a screen of more pixels than points: at 2,
    // a bitmap of 200 x 180 pixels drawn into 100 x 90 points gives each of
    // its pixels a pixel of its own. 1 when new.
    double PixelRatio() const { return FPixelRatio; }
    void SetPixelRatio(double ratio) { FPixelRatio = ratio; }

private:
    friend class TBitmapCanvas;

    int Stride() const;
    void DrawAtPixelRatio(QPainter* painter, const TRect& rect);
    // The pixels at the given columns and rows, in Qt's form.
    QImage Picked(const std::vector<int>& columns, const std::vector<int>& rows) const;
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
    double FPixelRatio = 1;
};

// The BMP file format of TBitmap's LoadFromStream and SaveToStream
// (BitmapFile.cpp).
//
// Reading takes BITMAPCOREHEADER (OS/2 1.x), the OS/2 2.x header of 16 or 64
// bytes, BITMAPINFOHEADER and its V2 to V5 versions; 1, 2, 4, 8, 16, 24 and
// 32 bits a pixel; uncompressed, RLE4, RLE8, BITFIELDS and ALPHABITFIELDS
// data; rows bottom-up or top-down; colour tables shorter or longer than the
// bit count allows. What each kind becomes:
//   1, 4, 8 bits (RLE too)   pf1bit, pf4bit, pf8bit with the file's colour
//                            table as palette; pixels the RLE data skips
//                            are index 0
//   2 bits                   pf4bit, same indexes, the file's palette
//   16 bits 5-5-5            pf15bit (rows as stored)
//   16 bits 5-6-5 bitfields  pf16bit (rows as stored)
//   other 16-bit bitfields   pf24bit, each channel scaled to 8 bits
//   24 bits                  pf24bit
//   32 bits uncompressed     pf32bit, rows as stored
//   32-bit bitfields         pf32bit, channels scaled to 8 bits, fourth byte 0
// Alpha channels are dropped. Embedded JPEG or PNG data, OS/2 Huffman and
// RLE24 data and 64-bit pixels are refused. Every size and offset is checked
// against the bytes the stream holds before anything is read or allocated;
// what does not add up raises EInvalidGraphic and leaves the bitmap as it
// was. RLE data that ends early or runs off the picture stops there.
void ReadBmp(TStream* stream, TBitmap& bitmap);

// Writes a BITMAPFILEHEADER and BITMAPINFOHEADER BMP: 1, 4, 8 bits with the
// full colour table, pf15bit as 16 bits 5-5-5, pf16bit as 16-bit bitfields
// 5-6-5, 24 bits, and pf32bit and pfDevice as 32 bits. Rows bottom-up.
void WriteBmp(TStream* stream, const TBitmap& bitmap);
