/*
 * Keeps the table of readable image formats and the tests that match a file's first bytes to a
 * format. The built-in rows are made once, on first use. RegisterImageFormat adds rows at the end
 * under a lock and skips any description already in the table. FindImageFormat scans under the
 * same lock and returns the first row that lists the file's lowercased extension.
 * HasFormatSignature reads up to SignatureSize bytes and hands them to the row's test; a row with
 * no test always passes.
 */
#include "graphics/ImageFormats.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/Streams.h"
#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/FormatReaders.h"
#include "graphics/Graphic.h"
#include "graphics/Jpeg.h"
#include "graphics/Metafile.h"

namespace {

// Whether the head holds the literal's bytes at `at`, zero bytes within it
// included.
template <size_t N>
bool Begins(const uint8_t* head, size_t size, size_t at, const char (&bytes)[N])
{
    // N counts the literal's closing zero, so N - 1 bytes are compared. For example, "II*\0" gives
    // N = 5 and compares 4 bytes. The size check keeps the compare inside the bytes read.
    return size >= at + N - 1 && std::memcmp(head + at, bytes, N - 1) == 0;
}

bool HasWebpSignature(const uint8_t* head, size_t size)
{
    // Bytes 4 to 7, between the two tags, are not checked.
    return Begins(head, size, 0, "RIFF") && Begins(head, size, 8, "WEBP");
}

bool HasTiffSignature(const uint8_t* head, size_t size)
{
    return Begins(head, size, 0, "II*\0") || Begins(head, size, 0, "MM\0*") ||  // classic
           Begins(head, size, 0, "II+\0") || Begins(head, size, 0, "MM\0+");    // BigTIFF
}

bool HasGifSignature(const uint8_t* head, size_t size)
{
    return Begins(head, size, 0, "GIF87a") || Begins(head, size, 0, "GIF89a");
}

// HEIF and AVIF files are ISO media files: they begin with a file-type box.
bool HasIsoMediaSignature(const uint8_t* head, size_t size) { return Begins(head, size, 4, "ftyp"); }

// Most raw formats are TIFF files; Olympus, Panasonic, Fujifilm and Canon's
// newest have signatures of their own.
bool HasRawSignature(const uint8_t* head, size_t size)
{
    // Each TIFF signature counts too. The last test compares the 8 bytes at offsets 4 to 11.
    return HasTiffSignature(head, size) || Begins(head, size, 0, "IIRO") || Begins(head, size, 0, "IIRS") ||
           Begins(head, size, 0, "MMOR") || Begins(head, size, 0, "IIU\0") ||
           Begins(head, size, 0, "FUJIFILMCCD-RAW") || Begins(head, size, 4, "ftypcrx ");
}

// A bare codestream, or the container's signature box.
bool HasJxlSignature(const uint8_t* head, size_t size)
{
    static const uint8_t box[12] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', '\r', '\n', 0x87, '\n'};
    // A bare codestream needs only 2 bytes, while the container's box needs all 12.
    return (size >= 2 && head[0] == 0xFF && head[1] == 0x0A) || (size >= 12 && std::memcmp(head, box, 12) == 0);
}

std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}

// The rows of the class library's own formats are listed here rather than
// registering themselves, so that linking the static library never drops
// one. Rows are only ever added at the end, so a row found stays where it is.
std::deque<TImageFormat>& Table()
{
    // The lambda runs only once, on the first call, and the language makes that first
    // initialisation thread-safe.
    static std::deque<TImageFormat> table = [] {
        std::deque<TImageFormat> rows;
        rows.push_back({"Bitmaps",
                        {".bmp"},
                        nullptr,
                        false,
                        NewBmpReader,
                        []() -> TGraphic* { return new TBitmap; },
                        tsPickPixels,
                        true});
        rows.push_back({"JPEG Image File",
                        {".jpg", ".jpeg"},
                        nullptr,
                        false,
                        NewJpegReader,
                        []() -> TGraphic* { return new TJPEGImage; },
                        tsPickPixels,
                        true});
        // Metafiles are played with fonts.
        rows.push_back({"Enhanced Metafiles",
                        {".emf"},
                        nullptr,
                        false,
                        NewEmfReader,
                        []() -> TGraphic* { return new TMetafile; },
                        tsAverage,
                        false});
        rows.push_back({"WebP", {".webp"}, HasWebpSignature, false, NewWebpReader, nullptr, tsAverage, true});
        rows.push_back({"TIFF", {".tif", ".tiff"}, HasTiffSignature, false, NewTiffReader, nullptr, tsAverage, true});
        rows.push_back({"GIF", {".gif"}, HasGifSignature, false, NewGifReader, nullptr, tsAverage, true});
        // HEIF and AVIF share a reader and a signature test that never looks at the brand. So
        // either row accepts the other's files, and the extension alone picks the row.
        rows.push_back(
            {"HEIF", {".heic", ".heif", ".hif"}, HasIsoMediaSignature, false, NewHeifReader, nullptr, tsAverage, true});
        rows.push_back({"AVIF", {".avif"}, HasIsoMediaSignature, false, NewHeifReader, nullptr, tsAverage, true});
        rows.push_back({"Camera raw",
                        {".dng", ".nef", ".nrw", ".cr2", ".cr3", ".arw", ".orf", ".rw2", ".raf", ".pef", ".srw"},
                        HasRawSignature,
                        false,
                        NewRawReader,
                        nullptr,
                        tsAverage,
                        true});
        rows.push_back({"JPEG XL", {".jxl"}, HasJxlSignature, false, NewJxlReader, nullptr, tsAverage, true});
        return rows;
    }();
    return table;
}

}  // namespace

const std::deque<TImageFormat>& ImageFormats() { return Table(); }

const TImageFormat* FindImageFormat(const String& fileName)
{
    const String extension = LowerCase(ExtractFileExt(fileName));
    if (extension.empty()) return nullptr;
    // The lock is held because RegisterImageFormat may append during the scan. Appending to a
    // deque keeps references to existing rows valid, so the returned pointer stays usable after
    // the lock is released.
    std::lock_guard<std::mutex> guard(TableLock());
    for (const TImageFormat& format : Table())
        if (std::find(format.Extensions.begin(), format.Extensions.end(), extension) != format.Extensions.end())
            return &format;
    return nullptr;
}

void RegisterImageFormat(TImageFormat format)
{
    std::lock_guard<std::mutex> guard(TableLock());
    // Descriptions are the key: a second row with the same description is dropped, and the first
    // one stays.
    for (const TImageFormat& row : Table())
        if (row.Description == format.Description) return;
    Table().push_back(std::move(format));
}

bool HasFormatSignature(const TImageFormat& format, const String& fileName)
{
    // Without a test, the extension alone decides.
    if (!format.HasSignature) return true;
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    uint8_t head[SignatureSize] = {};
    const int64_t count = file.Read(head, sizeof head);
    // A failed or empty read passes a size of 0, so every test built on Begins reports no match.
    return format.HasSignature(head, count > 0 ? size_t(count) : 0);
}

void CheckFormatSignature(const TImageFormat& format, const String& fileName)
{
    // The message names the file and the format's description.
    if (!HasFormatSignature(format, fileName))
        throw EInvalidGraphic(ExtractFileName(fileName) + " is not a " + format.Description + " file");
}
