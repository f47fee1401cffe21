#include <algorithm>
#include <memory>
#include <vector>

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "graphics/Graphic.h"
#include "graphics/Limits.h"
#include "png/PNGImage.h"
#include "png/PNGSession.h"

namespace {

struct TFormatRow {
    int BitDepth;
    int ColorType;
    TPixelFormat PixelFormat;
};

// Which PNGs are read, into what bitmap, and what PNG a bitmap becomes. Both
// lookups take the first matching row, so the order decides: 8-bit RGB reads
// as 24 bits, and a 32-bit bitmap writes as 8-bit RGB.
const TFormatRow FormatTable[] = {
    {4, PNG_COLOR_TYPE_PALETTE, pf4bit},
    {8, PNG_COLOR_TYPE_PALETTE, pf8bit},
    {8, PNG_COLOR_TYPE_RGB, pf24bit},
    {8, PNG_COLOR_TYPE_RGB, pf16bit},
    {8, PNG_COLOR_TYPE_RGB, pf15bit},
    {8, PNG_COLOR_TYPE_RGB, pf32bit},
    {1, PNG_COLOR_TYPE_GRAY, pf1bit},
    {4, PNG_COLOR_TYPE_GRAY, pf4bit},
    {8, PNG_COLOR_TYPE_GRAY, pf8bit},
    {16, PNG_COLOR_TYPE_GRAY, pf32bit},
    {-1, -1, pfCustom},
};

bool IsEnd(const TFormatRow& row) { return row.BitDepth == -1 && row.ColorType == -1; }

int SamplesPerPixel(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// A palette handle of `count` colours, entry i being colourOf(i).
template <typename ColourOf>
HPALETTE MakePalette(int count, ColourOf colourOf)
{
    std::vector<uint8_t> memory(sizeof(LOGPALETTE) + std::max(count - 1, 0) * sizeof(PALETTEENTRY));
    auto* description = reinterpret_cast<LOGPALETTE*>(memory.data());
    description->palVersion = 0x300;
    description->palNumEntries = static_cast<uint16_t>(count);
    PALETTEENTRY* entries = description->palPalEntry;
    for (int i = 0; i < count; ++i) entries[i] = colourOf(i);
    return CreatePalette(description);
}

HPALETTE GreyPalette(int levels)
{
    return MakePalette(levels, [levels](int i) {
        const auto v = static_cast<uint8_t>(i * 255 / (levels - 1));
        return PALETTEENTRY{v, v, v, 0};
    });
}

// libpng leaves 16-bit grey samples as two bytes a pixel, high byte first,
// at the start of each 32-bit row; going from the right end, no sample is
// overwritten before it is read.
void SpreadGrey16(TBitmap& bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
        for (int x = bitmap.Width() - 1; x >= 0; --x) {
            const uint8_t v = row[2 * x];
            row[4 * x] = v;
            row[4 * x + 1] = v;
            row[4 * x + 2] = v;
            row[4 * x + 3] = 0;
        }
    }
}

// The first `count` colours of an indexed bitmap's table: its palette's, or
// without one the table its pixel format has, read off a probe bitmap whose
// pixel i holds index i.
void ColourTable(const TBitmap& bitmap, int count, png_color* table)
{
    if (HPALETTE palette = bitmap.Palette()) {
        PALETTEENTRY entries[256] = {};
        GetPaletteEntries(palette, 0, static_cast<unsigned>(count), entries);
        for (int i = 0; i < count; ++i) table[i] = png_color{entries[i].peRed, entries[i].peGreen, entries[i].peBlue};
        return;
    }
    const int bits = PixelFormatBits(bitmap.PixelFormat());
    TBitmap probe;
    probe.SetPixelFormat(bitmap.PixelFormat());
    probe.SetSize(count, 1);
    auto* row = static_cast<uint8_t*>(probe.ScanLine(0));
    const int perByte = 8 / bits;
    std::fill(row, row + (count + perByte - 1) / perByte, 0);
    for (int i = 0; i < count; ++i) row[i / perByte] |= static_cast<uint8_t>(i << (8 - bits - (i % perByte) * bits));
    for (int i = 0; i < count; ++i) {
        const TColor colour = probe.PixelColor(i, 0);
        table[i] = png_color{GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    }
}

struct THeader {
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    int BitDepth = 0;
    int ColorType = 0;
    int Interlace = 0;
};

void ReadHeader(png_structp png, png_infop info, void* data)
{
    auto* header = static_cast<THeader*>(data);
    png_read_info(png, info);
    png_get_IHDR(png, info, &header->Width, &header->Height, &header->BitDepth, &header->ColorType, &header->Interlace,
                 nullptr, nullptr);
}

struct TImageRead {
    png_bytepp Rows;
    int ColorType;
};

void ReadImage(png_structp png, png_infop info, void* data)
{
    auto* job = static_cast<TImageRead*>(data);
    png_set_bgr(png);
    if (job->ColorType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    png_read_image(png, job->Rows);
    png_read_end(png, info);
}

struct TImageWrite {
    png_uint_32 Width;
    png_uint_32 Height;
    int BitDepth;
    int ColorType;
    int Interlace;
    png_color Palette[256];
    int PaletteCount;
    png_bytepp Rows;
};

void WriteImage(png_structp png, png_infop info, void* data)
{
    auto* job = static_cast<TImageWrite*>(data);
    png_set_IHDR(png, info, job->Width, job->Height, job->BitDepth, job->ColorType, job->Interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job->ColorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, job->Palette, job->PaletteCount);
    png_write_info(png, info);
    png_set_bgr(png);
    png_write_image(png, job->Rows);
    png_write_end(png, info);
}

}  // namespace

void TPNGImage::GetPixelFormat(TPixelFormat& pixelFormat, bool& grey, int bitDepth, int colorType)
{
    pixelFormat = pfCustom;
    grey = colorType == PNG_COLOR_TYPE_GRAY;
    // Alpha is stripped when reading, so such an image has the layout of the
    // one without.
    if (colorType == PNG_COLOR_TYPE_RGB_ALPHA)
        colorType = PNG_COLOR_TYPE_RGB;
    else if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        colorType = PNG_COLOR_TYPE_GRAY;
    for (const TFormatRow& row : FormatTable) {
        if (IsEnd(row)) break;
        if (row.BitDepth == bitDepth && row.ColorType == colorType) {
            pixelFormat = row.PixelFormat;
            break;
        }
    }
}

void TPNGImage::GetDepthColorType(TPixelFormat pixelFormat, bool monochrome, int& bitDepth, int& colorType)
{
    bitDepth = 8;
    colorType = PNG_COLOR_TYPE_RGB;
    for (const TFormatRow& row : FormatTable) {
        if (IsEnd(row)) break;
        if (row.PixelFormat == pixelFormat && (!monochrome || row.ColorType == PNG_COLOR_TYPE_GRAY)) {
            bitDepth = row.BitDepth;
            colorType = row.ColorType;
            break;
        }
    }
}

void TPNGImage::ReadData(TStream* stream)
{
    TPngSession session(TPngSession::Reading, stream);
    THeader header;
    session.Run(ReadHeader, &header);
    const auto width = static_cast<int>(header.Width);
    const auto height = static_cast<int>(header.Height);

    // Layouts the table does not read and pictures past the limits are
    // refused from the header, before any bitmap memory is taken.
    TPixelFormat format;
    bool grey;
    GetPixelFormat(format, grey, header.BitDepth, header.ColorType);
    if (format == pfCustom)
        throw EInvalidGraphic("PNG images of bit depth " + IntToStr(header.BitDepth) + " and colour type " +
                              IntToStr(header.ColorType) + " are not supported");
    CheckedImageSize(width, height, PixelFormatBits(format));

    // The picture is decoded into a bitmap of its own, which replaces the one
    // held only once it is complete: a refused load leaves the image, and
    // every image sharing its picture, exactly as it was. Meanwhile both
    // pictures are held.
    auto bitmap = std::make_unique<TPNGBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    if (format == pf1bit && grey) bitmap->SetMonochrome(true);

    if (header.ColorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(session.Png(), session.Info(), &colours, &count);
        bitmap->SetPalette(MakePalette(count, [colours](int i) {
            return PALETTEENTRY{colours[i].red, colours[i].green, colours[i].blue, 0};
        }));
    } else if (format == pf4bit || format == pf8bit) {
        bitmap->SetPalette(GreyPalette(1 << PixelFormatBits(format)));
    }

    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = static_cast<png_bytep>(bitmap->ScanLine(y));
    TImageRead job{rows.data(), header.ColorType};
    session.Run(ReadImage, &job);
    if (header.BitDepth == 16) SpreadGrey16(*bitmap);

    delete FImage->FBitmap;
    FImage->FBitmap = bitmap.release();
    FInterlaced = header.Interlace != PNG_INTERLACE_NONE;
}

void TPNGImage::WriteData(TStream* stream)
{
    TPNGBitmap* bitmap = FImage->FBitmap;
    if (!bitmap) return;
    int bitDepth;
    int colorType;
    GetDepthColorType(bitmap->PixelFormat(), bitmap->Monochrome(), bitDepth, colorType);
    if (bitmap->Palette()) colorType = PNG_COLOR_TYPE_PALETTE;

    // Rows that are not laid out as the PNG's pixels are written from an
    // 8-bit RGB copy.
    TBitmap* source = bitmap;
    std::unique_ptr<TBitmap> converted;
    if (PixelFormatBits(bitmap->PixelFormat()) != bitDepth * SamplesPerPixel(colorType)) {
        converted = std::make_unique<TBitmap>();
        converted->Assign(bitmap);
        converted->SetPixelFormat(pf24bit);
        source = converted.get();
        bitDepth = 8;
        colorType = PNG_COLOR_TYPE_RGB;
    }

    TPngSession session(TPngSession::Writing, stream);
    TImageWrite job{};
    job.Width = static_cast<png_uint_32>(source->Width());
    job.Height = static_cast<png_uint_32>(source->Height());
    job.BitDepth = bitDepth;
    job.ColorType = colorType;
    job.Interlace = FInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    // libpng takes no more entries than the bit depth can index.
    job.PaletteCount = std::min(256, 1 << bitDepth);
    if (colorType == PNG_COLOR_TYPE_PALETTE) ColourTable(*source, job.PaletteCount, job.Palette);
    std::vector<png_bytep> rows(source->Height());
    for (int y = 0; y < source->Height(); ++y) rows[y] = static_cast<png_bytep>(source->ScanLine(y));
    job.Rows = rows.data();
    session.Run(WriteImage, &job);
}
