// TIFF through libtiff: the first page, or a reduced-resolution page of it
// that still covers the asked size, averaged down to that size as it is read. libtiff's RGBA interface reads every
// layout a photo or scan comes in (8- and 16-bit samples, palettes, grey,
// YCbCr, CMYK); it refuses the rest with a message, which becomes ours.
#include "graphics/FormatReaders.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/Streams.h"
#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/DecodedPixels.h"
#include "graphics/Graphic.h"
#include "graphics/Limits.h"
#include "graphics/RowAverager.h"

namespace {

// Pages past this many are not looked at for a reduced one.
constexpr tdir_t MaxPagesLookedAt = 16;

// libtiff reads through our file stream, which refuses files that are not
// regular without waiting on them.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size)
{
    try {
        return static_cast<tmsize_t>(static_cast<TFileStream*>(handle)->Read(buffer, size));
    } catch (const Exception&) {
        return -1;
    }
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }
toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    const TSeekOrigin origin = whence == SEEK_SET ? soBeginning : whence == SEEK_CUR ? soCurrent : soEnd;
    try {
        return static_cast<toff_t>(static_cast<TFileStream*>(handle)->Seek(int64_t(offset), origin));
    } catch (const Exception&) {
        return toff_t(-1);
    }
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<toff_t>(static_cast<TFileStream*>(handle)->Size()); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps libtiff's first error of a file for the exception.
int KeepError(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    auto* error = static_cast<String*>(userData);
    if (error->empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        *error = String(module ? module : "libtiff") + ": " + text;
    }
    return 1;
}
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// value * a / 255 + 255 - a for colours libtiff gives with alpha already
// multiplied in: the pixel over white.
uint8_t OverWhite(uint32_t premultiplied, uint32_t alpha)
{
    const uint32_t value = premultiplied + 255 - alpha;
    return static_cast<uint8_t>(value > 255 ? 255 : value);
}

class TTiffReader : public TPictureReader {
public:
    ~TTiffReader() override { Close(); }

    TPictureHeader ReadHeader(const String& fileName) override
    {
        Close();
        FFileName = ExtractFileName(fileName);
        FFile = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
        FError.clear();
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        // No single block libtiff takes for a strip, a tile or a tag may pass
        // the picture limit.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(MaxImageBytes));
        TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &FError);
        TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
        FTiff = TIFFClientOpenExt(FFileName.c_str(), "rm", FFile.get(), ReadProc, WriteProc, SeekProc, CloseProc,
                                  SizeProc, MapProc, UnmapProc, options);
        TIFFOpenOptionsFree(options);
        if (!FTiff) Refuse();
        TPictureHeader header;
        PageSize(header.Width, header.Height);
        uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(FTiff, TIFFTAG_ORIENTATION, &orientation);
        header.Orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
        FWidth = header.Width;
        FHeight = header.Height;
        return header;
    }

    // Rows are decoded a strip or a tile's height at a time and averaged down
    // to the asked size as they arrive, so that no picture-sized buffer is
    // held; the result is what averaging the whole page would give.
    TBitmap* Decode(TBitmap& into, int width, int height) override
    {
        ChooseReducedPage(width, height);
        int pageWidth = 0, pageHeight = 0;
        PageSize(pageWidth, pageHeight);
        CheckedImageSize(width, height, 24);
        if (pageWidth == 0 || pageHeight == 0) {  // nothing to average
            PrepareBitmap(into, pageWidth, pageHeight);
            return &into;
        }
        const bool plain = HasPlainRows();
        TRowAverager rows(pageWidth, pageHeight, into, std::clamp(width, 1, pageWidth),
                          std::clamp(height, 1, pageHeight), plain ? TRowOrder::Rgb : TRowOrder::Bgr);
        if (plain)
            ReadPlainRows(rows, pageWidth, pageHeight);
        else
            ReadRgbaBands(rows, pageWidth, pageHeight);
        return &into;
    }

private:
    // 8-bit RGB or grey in strips, the layout of most scans and exported
    // photos: read without the RGBA interface's conversion.
    bool HasPlainRows()
    {
        uint16_t bits = 0, samples = 0, photometric = 0, planar = 0;
        TIFFGetFieldDefaulted(FTiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(FTiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(FTiff, TIFFTAG_PLANARCONFIG, &planar);
        if (!TIFFGetField(FTiff, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
        return !TIFFIsTiled(FTiff) && bits == 8 && planar == PLANARCONFIG_CONTIG &&
               ((photometric == PHOTOMETRIC_RGB && samples == 3) ||
                (photometric == PHOTOMETRIC_MINISBLACK && samples == 1));
    }

    // A strip at a time, RGB rows as they are: libtiff decodes a deflated strip read whole with
    // libdeflate, several times faster than row by row with zlib.
    void ReadPlainRows(TRowAverager& rows, int width, int height)
    {
        uint16_t samples = 0;
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(FTiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(FTiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, uint32_t(height));
        const tmsize_t rowSize = TIFFScanlineSize(FTiff);
        if (rowSize < tmsize_t(width) * samples) Refuse();
        CheckedBufferSize(width, rowsPerStrip, 8 * samples);
        std::vector<uint8_t> strip(size_t(rowSize) * rowsPerStrip), grey(samples == 3 ? 0 : 3 * size_t(width));
        for (uint32_t top = 0; top < uint32_t(height); top += rowsPerStrip) {
            const uint32_t count = std::min(rowsPerStrip, uint32_t(height) - top);
            const tmsize_t read =
                TIFFReadEncodedStrip(FTiff, TIFFComputeStrip(FTiff, top, 0), strip.data(), tmsize_t(strip.size()));
            if (read < rowSize * tmsize_t(count)) Refuse();
            for (uint32_t r = 0; r < count; ++r) {
                const uint8_t* row = &strip[size_t(rowSize) * r];
                if (samples == 3) {
                    rows.AddRow(row);
                } else {
                    for (int x = 0; x < width; ++x) grey[3 * x] = grey[3 * x + 1] = grey[3 * x + 2] = row[x];
                    rows.AddRow(grey.data());
                }
            }
        }
    }

    // Every other layout through libtiff's RGBA interface, a band of a
    // strip's or a tile's rows at a time, each strip or tile read once.
    void ReadRgbaBands(TRowAverager& rows, int width, int height)
    {
        char message[1024] = "";
        if (!TIFFRGBAImageOK(FTiff, message)) Refuse(message);
        uint32_t band = 0;
        if (TIFFIsTiled(FTiff))
            TIFFGetField(FTiff, TIFFTAG_TILELENGTH, &band);
        else
            TIFFGetFieldDefaulted(FTiff, TIFFTAG_ROWSPERSTRIP, &band);
        band = std::clamp<uint32_t>(band, 1, uint32_t(height));
        std::vector<uint32_t> raster(CheckedBufferSize(width, band, 32) / 4);
        std::vector<uint8_t> bgr(3 * size_t(width));
        TIFFRGBAImage image;
        if (!TIFFRGBAImageBegin(&image, FTiff, 0, message)) Refuse(message);
        // Rows as stored: the orientation is applied after shrinking.
        image.req_orientation = image.orientation;
        for (uint32_t top = 0; top < uint32_t(height); top += band) {
            const uint32_t count = std::min(band, uint32_t(height) - top);
            image.row_offset = int(top);
            if (!TIFFRGBAImageGet(&image, raster.data(), uint32_t(width), count)) {
                TIFFRGBAImageEnd(&image);
                Refuse();
            }
            for (uint32_t r = 0; r < count; ++r) {
                const uint32_t* source = &raster[size_t(width) * r];
                uint8_t* target = bgr.data();
                for (int x = 0; x < width; ++x, target += 3) {
                    const uint32_t pixel = source[x], alpha = TIFFGetA(pixel);
                    target[0] = OverWhite(TIFFGetB(pixel), alpha);
                    target[1] = OverWhite(TIFFGetG(pixel), alpha);
                    target[2] = OverWhite(TIFFGetR(pixel), alpha);
                }
                rows.AddRow(bgr.data());
            }
        }
        TIFFRGBAImageEnd(&image);
    }

    void PageSize(int& width, int& height)
    {
        uint32_t w = 0, h = 0;
        if (!TIFFGetField(FTiff, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(FTiff, TIFFTAG_IMAGELENGTH, &h))
            Refuse("the page has no size");
        CheckedImageSize(w, h, 24);
        width = int(w);
        height = int(h);
    }

    // The smallest page marked as a reduced version of the first that still
    // covers width x height and has the first page's shape, else the first.
    void ChooseReducedPage(int width, int height)
    {
        tdir_t best = 0;
        int64_t bestPixels = int64_t(FWidth) * FHeight;
        for (tdir_t page = 1; page < MaxPagesLookedAt && TIFFSetDirectory(FTiff, page); ++page) {
            uint32_t kind = 0, w = 0, h = 0;
            TIFFGetFieldDefaulted(FTiff, TIFFTAG_SUBFILETYPE, &kind);
            if (!(kind & FILETYPE_REDUCEDIMAGE) || !TIFFGetField(FTiff, TIFFTAG_IMAGEWIDTH, &w) ||
                !TIFFGetField(FTiff, TIFFTAG_IMAGELENGTH, &h))
                continue;
            const bool covers = int64_t(w) >= width && int64_t(h) >= height;
            const bool sameShape = std::abs(double(w) / h - double(FWidth) / FHeight) < 0.02 * FWidth / FHeight;
            if (covers && sameShape && int64_t(w) * h < bestPixels) {
                best = page;
                bestPixels = int64_t(w) * h;
            }
        }
        FError.clear();  // a page past the last is no error
        if (!TIFFSetDirectory(FTiff, best)) Refuse();
    }

    [[noreturn]] void Refuse(const String& why = String()) const
    {
        const String reason = !why.empty() ? why : !FError.empty() ? FError : String("it is damaged");
        throw EInvalidGraphic("TIFF image " + FFileName + " cannot be read: " + reason);
    }

    void Close()
    {
        if (FTiff) TIFFClose(FTiff);
        FTiff = nullptr;
        FFile.reset();
    }

    String FFileName;
    std::unique_ptr<TFileStream> FFile;
    TIFF* FTiff = nullptr;
    String FError;
    int FWidth = 0, FHeight = 0;
};

}  // namespace

std::unique_ptr<TPictureReader> NewTiffReader() { return std::make_unique<TTiffReader>(); }
