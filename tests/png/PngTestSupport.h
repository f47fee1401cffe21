#pragma once

// Helpers of the PNG tests: the case table of the test data, PNG chunks made
// and taken apart by hand, colours of bitmap pixels read from their rows, and
// the reference decoding by Qt.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <vector>
#include <zlib.h>

#include <QImage>

#include <gtest/gtest.h>

#include "base/Streams.h"
#include "base/Types.h"
#include "graphics/Bitmap.h"
#include "tests/support/DataCases.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestData.h"

namespace PngTestSupport {

// A memory stream holding bytes, positioned at its start.
inline void Fill(TMemoryStream& stream, const String& bytes)
{
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
}

inline String Contents(TMemoryStream& stream)
{
    return String(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// ------------------------------------------------------------ the case table

// One PNG row of cases.tsv, with its IHDR facts when libpng read them.
struct TPngCase {
    String Path;
    String Expect;
    int Width = 0;
    int Height = 0;
    int Depth = 0;
    int ColorType = 0;
    int Interlace = 0;
};

inline void PrintTo(const TPngCase& c, std::ostream* os) { *os << c.Path; }

inline std::vector<TPngCase> PngCases()
{
    std::vector<TPngCase> cases;
    for (const TDataCase& row : DataCases("png")) {
        TPngCase c;
        c.Path = row.Path;
        c.Expect = row.Expect;
        std::sscanf(row.Facts.c_str(), "size=%dx%d depth=%d colortype=%d interlace=%d", &c.Width, &c.Height, &c.Depth,
                    &c.ColorType, &c.Interlace);
        cases.push_back(c);
    }
    return cases;
}

// ------------------------------------------------------------ chunks

struct Chunk {
    String Type;
    String Data;
};

inline uint32_t BigEndian(const String& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

inline String BigEndian(uint32_t value)
{
    return String{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

const String Signature("\x89PNG\r\n\x1a\n", 8);

// The chunks of a PNG, in order; a malformed one ends the list.
inline std::vector<Chunk> ParseChunks(const String& png)
{
    std::vector<Chunk> chunks;
    size_t at = Signature.size();
    while (at + 12 <= png.size()) {
        const uint32_t length = BigEndian(png, at);
        if (length > png.size() - at - 12) break;
        chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

inline std::optional<Chunk> FindChunk(const std::vector<Chunk>& chunks, const String& type)
{
    for (const Chunk& chunk : chunks)
        if (chunk.Type == type) return chunk;
    return std::nullopt;
}

inline String MakeChunk(const String& type, const String& data)
{
    const String body = type + data;
    const auto crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return BigEndian(static_cast<uint32_t>(data.size())) + body + BigEndian(crc);
}

inline String MakeIHDR(uint32_t width, uint32_t height, int depth, int colorType, int interlace = 0)
{
    return MakeChunk("IHDR", BigEndian(width) + BigEndian(height) +
                                 String{char(depth), char(colorType), 0, 0, char(interlace)});
}

// A non-interlaced PNG of the given filtered scan lines (a filter byte before
// each row).
inline String MakePng(uint32_t width, uint32_t height, int depth, int colorType, const String& rows)
{
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    String packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(size);
    return Signature + MakeIHDR(width, height, depth, colorType) + MakeChunk("IDAT", packed) + MakeChunk("IEND", "");
}

// ------------------------------------------------------------ colours

struct Rgb {
    int R = 0;
    int G = 0;
    int B = 0;
    bool operator==(const Rgb& o) const { return R == o.R && G == o.G && B == o.B; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.R << "," << c.G << "," << c.B << ")";
}

inline Rgb ToRgb(TColor colour) { return {GetRValue(colour), GetGValue(colour), GetBValue(colour)}; }

inline int BitsOf(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
    }
}

// The colour index of pixel x of an indexed row, highest bits first.
inline int IndexAt(const uint8_t* row, int x, int bits)
{
    const int bit = x * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
}

// Pixel (x, y) of a bitmap as its row and palette give it; entries past the
// palette's end are black, and a 1-bit bitmap without palette is black and
// white.
inline Rgb BitmapPixel(TBitmap& bitmap, int x, int y)
{
    const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(y));
    const int bits = BitsOf(bitmap.PixelFormat());
    if (bits == 24) return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    if (bits == 32) return {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    if (bits == 0) {
        ADD_FAILURE() << "unexpected pixel format " << bitmap.PixelFormat();
        return {};
    }
    const int index = IndexAt(row, x, bits);
    if (!bitmap.Palette()) {
        if (bits != 1) ADD_FAILURE() << "an indexed bitmap of " << bits << " bits without palette";
        return index ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    }
    PALETTEENTRY entry{0, 0, 0, 0};
    GetPaletteEntries(bitmap.Palette(), static_cast<unsigned>(index), 1, &entry);
    return {entry.peRed, entry.peGreen, entry.peBlue};
}

// The stored colours of an image decoded by Qt, alpha left out and 16-bit
// samples cut to their high byte; empty when Qt cannot read it. Qt keeps
// indexed images indexed; an index past the palette's end stands for black,
// and in a grey image the index is the sample itself (Qt's own table turns a
// grey that tRNS makes transparent into transparent black, losing the stored
// grey).
inline std::vector<Rgb> ReferencePixels(const QImage& decoded, bool grey = false)
{
    std::vector<Rgb> pixels;
    if (decoded.format() == QImage::Format_Indexed8) {
        const int count = decoded.colorCount();
        for (int y = 0; y < decoded.height(); ++y)
            for (int x = 0; x < decoded.width(); ++x) {
                const int index = decoded.pixelIndex(x, y);
                if (grey) {
                    const int v = index * 255 / (count - 1);
                    pixels.push_back({v, v, v});
                } else if (index < count) {
                    const QRgb colour = decoded.color(index);
                    pixels.push_back({qRed(colour), qGreen(colour), qBlue(colour)});
                } else {
                    pixels.push_back({0, 0, 0});
                }
            }
        return pixels;
    }
    if (decoded.isNull()) return pixels;
    const QImage image = decoded.convertToFormat(QImage::Format_RGBA64);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back({row[x].red() >> 8, row[x].green() >> 8, row[x].blue() >> 8});
    }
    return pixels;
}

inline std::vector<Rgb> ReferencePixels(const String& fileName)
{
    return ReferencePixels(QImage(QString::fromStdString(fileName)));
}

// The reference pixels of a file of the case table.
inline std::vector<Rgb> ReferencePixels(const TPngCase& c)
{
    return ReferencePixels(QImage(QString::fromStdString(TestData(c.Path))), c.ColorType == 0);
}

inline std::vector<Rgb> ReferencePixelsOfData(const String& png)
{
    return ReferencePixels(
        QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
}

inline std::vector<Rgb> BitmapPixels(TBitmap& bitmap)
{
    std::vector<Rgb> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(BitmapPixel(bitmap, x, y));
    return pixels;
}

// Palette indexes past the end of the palette (libpng reads them; the badpal
// files have them) have no colour of their own: the bitmap shows black, Qt
// turns them into index 0. Where the bitmap holds such an index, the
// reference must show entry 0, and black is expected instead.
inline void ExpectBlackForIndexesPastThePalette(TBitmap& bitmap, std::vector<Rgb>& expected)
{
    const int bits = BitsOf(bitmap.PixelFormat());
    if (bits == 0 || bits > 8 || !bitmap.Palette()) return;
    const int count = static_cast<int>(GetPaletteEntries(bitmap.Palette(), 0, 0, nullptr));
    PALETTEENTRY first{0, 0, 0, 0};
    GetPaletteEntries(bitmap.Palette(), 0, 1, &first);
    const Rgb firstColour{first.peRed, first.peGreen, first.peBlue};
    for (int y = 0; y < bitmap.Height(); ++y) {
        const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x) {
            const size_t i = static_cast<size_t>(y) * bitmap.Width() + x;
            if (IndexAt(row, x, bits) < count || i >= expected.size()) continue;
            EXPECT_EQ(expected[i], firstColour) << "pixel (" << x << "," << y << ")";
            expected[i] = {0, 0, 0};
        }
    }
}

// Compares pixel by pixel and names the first few that differ.
inline testing::AssertionResult SamePixels(const std::vector<Rgb>& actual, const std::vector<Rgb>& expected, int width)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.size() << " pixels where " << expected.size() << " were expected";
    int reported = 0;
    testing::AssertionResult result = testing::AssertionSuccess();
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] == expected[i]) continue;
        if (reported == 0) result = testing::AssertionFailure();
        if (reported++ < 5)
            result << "pixel (" << i % width << "," << i / width << ") is " << actual[i] << ", expected " << expected[i]
                   << "; ";
    }
    return result;
}

}  // namespace PngTestSupport
